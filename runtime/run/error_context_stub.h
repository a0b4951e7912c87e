// Event context that error reports read, and the pending-room code. Stub until
// the event dispatcher, time lines and rooms land.
#pragma once

#include <cstdint>

// Event type of the running event (100000 while a time-line moment runs, -2 while
// a room's creation code runs), its subtype (the moment's step), the running
// object (the time line's index for a moment) and the current room.
extern int32_t g_CurrentEventType;
extern int32_t g_CurrentEventNumber;
extern int32_t g_CurrentObjectIndex;
extern int32_t g_CurrentRoomIndex;
// The room to change to at the end of the frame; -400 ends the game.
extern int32_t g_NewRoom;

// Display text of an event type and subtype (e.g. "Step Event").
const char* EventName_Get(int32_t type, int32_t number);
const char* TimeLine_GetName(int32_t index);
const char* Room_Name(int32_t index);
