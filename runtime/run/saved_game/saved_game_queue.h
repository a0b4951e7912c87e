// Saved-game loads wait for the start of the next tick, never running in the
// middle of an event: one load at a time, from a script's buffer or from a file
// read whole into a buffer of its own. Main thread only.
#pragma once

#include <cstdint>

// A script's buffer to load from; false (with a warning) when a file load waits
// already or the buffer does not exist.
bool GameLoad_QueueBuffer(int32_t bufferIndex);
// A file of the save area (else the bundle) to load from; false (with a
// warning) when there is no name, no such file, or a file load waits already.
bool GameLoad_QueueFile(const char* name);
// Runs the waiting load (nothing when none waits). True when a snapshot
// replaced the running game; a damaged or foreign one is refused with a
// warning and changes nothing.
bool GameLoad_RunQueued();
// Whether a load waits (tests).
bool GameLoad_Pending();
// Drops a waiting load (between games).
void GameLoad_Reset();
// The snapshot written to a file of the save area, replacing it whole; false
// (with a warning) when it cannot be written.
bool GameSave_ToFile(const char* name);
