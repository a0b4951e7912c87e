// The runner's process-wide data (score, lives, health, captions, show flags,
// cursor sprite, transition kind) and the room-flow requests as the script
// runtime's builtin variables use them. Rooms themselves are in room.h (included
// here for the callers); room changes and room-wide events are only recorded
// until room flow lands (stub).
#pragma once

#include <cstdint>

#include "runtime/value/ref_string.h"

#include "runtime/run/room.h"

// Requests a change to the room (stub: records the request).
void Room_Goto(int32_t room);
extern int32_t g_RoomStubLastGoto;
// Runs an event for every instance (stub: counts the calls and keeps the last).
void Room_PerformEventAll(int32_t type, int32_t number);
extern int32_t g_RoomStubEventCount;
extern int32_t g_RoomStubLastEventType;
extern int32_t g_RoomStubLastEventNumber;
// The view being drawn (Room_Draw), and the frames counted in the last second.
extern int32_t g_RoomViewCurrent;
extern int32_t g_RunFramesLastSecond;

// Runner data (Run_InitScoreCaptions sets the start values).
extern int32_t g_RunScore;
extern int32_t g_RunLives;
extern double g_RunHealth;
extern bool g_RunShowScore;
extern bool g_RunShowScoreSaved;  // the copy the saved-game snapshot keeps
extern bool g_RunShowLives;
extern bool g_RunShowHealth;
extern int32_t g_RunCursorSprite;
extern int32_t g_RunTransitionKind;
extern RefString* g_RunCaptionScore;
extern RefString* g_RunCaptionLives;
extern RefString* g_RunCaptionHealth;
void Run_InitScoreCaptions();
