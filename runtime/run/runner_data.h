// The runner's process-wide data (score, lives, health, captions, show flags,
// cursor sprite, transition kind) and the room-flow requests as the script
// runtime's builtin variables use them. Rooms themselves are in room.h (included
// here for the callers).
#pragma once

#include <cstdint>

#include "runtime/value/ref_string.h"

#include "runtime/run/room.h"

// The view being drawn (Room_Draw), and the frames counted in the last second.
extern int32_t g_RoomViewCurrent;
extern int32_t g_RunFramesLastSecond;

// Runner data (Run_InitScoreCaptions sets the start values).
extern int32_t g_RunScore;
extern int32_t g_RunLives;
extern double g_RunHealth;
extern bool g_RunShowScore;
extern bool g_RunShowScoreSaved;  // score-display set: the game has written show_score (kept by snapshots)
extern bool g_RunShowLives;
extern bool g_RunShowHealth;
extern int32_t g_RunCursorSprite;
extern int32_t g_RunTransitionKind;
extern RefString* g_RunCaptionScore;
extern RefString* g_RunCaptionLives;
extern RefString* g_RunCaptionHealth;
void Run_InitScoreCaptions();
// The remembered saved-game file name that the pending load code (-300) loads;
// no request of this system sets it (a restored snapshot header can carry the
// code). Memory-manager text or null; freed after each pass.
extern char* g_RunSavedGameName;
