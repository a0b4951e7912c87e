// Rollback multiplayer state that the variable access, collisions, placement
// and the builtin-variable registry read; the rollback game sets it.
#pragma once

#include <cstdint>

// On while a rollback game runs (create/join set it, leave clears it).
extern bool g_RollbackManagedChecks;
// Above 0 while managed objects must not change, with the reason shown.
extern int32_t g_RollbackReadOnly;
extern const char* g_RollbackReadOnlyReason;
// The session's current frame (stamped on managed instances whose destruction waits).
extern int64_t g_RollbackCurrentFrame;
// Set while the session replays game code on its own generator state:
// reseeding the random generator is refused.
extern bool g_RandomSeedReadOnly;

// Registers rollback_current_frame, rollback_confirmed_frame, rollback_event_id,
// rollback_event_param, rollback_game_running and rollback_api_server (read-only).
void Rollback_RegisterVariables();
