// The current room, its views and the runner's process-wide data (score, lives,
// health, captions, show flags, cursor sprite, transition kind) as the script
// runtime's builtin variables read and write them. Stub until the run loop and
// rooms land: a room is whatever a caller installs in g_RunRoom, room changes
// and events are only recorded.
#pragma once

#include <cstdint>

#include "runtime/value/ref_string.h"

class CInstance;

struct CView {
  bool visible = false;
  float xview = 0, yview = 0, wview = 0, hview = 0;
  int32_t xport = 0, yport = 0, wport = 0, hport = 0;
  float angle = 0;
  int32_t hborder = 0, vborder = 0;
  int32_t hspeed = 0, vspeed = 0;
  int32_t object = -1;
  int32_t surfaceId = -1;
  int32_t cameraId = -1;
};

struct CRoom {
  int32_t width = 0;
  int32_t height = 0;
  char* caption = nullptr;  // owned by the room (memory manager), freed when replaced
  bool persistent = false;
  bool viewsEnabled = false;
  CView* views[8] = {};
  int32_t instanceCount = 0;
};

// The current room, or null when no room is current.
extern CRoom* g_RunRoom;
// The room order's first and last room.
int32_t Room_First();
int32_t Room_Last();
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
