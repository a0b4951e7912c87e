// Where an error report says it happened: the current event and object, the
// running room and the pending one. The run loop keeps them; run/event.h and
// run/room_flow.h declare them through this header.
#pragma once

#include <cstdint>

// The current event (builtin variables event_object, event_type, event_number).
extern int32_t g_CurrentEventType;
extern int32_t g_CurrentEventNumber;
extern int32_t g_CurrentObjectIndex;
// The room to change to at the end of the frame (-1 none).
extern int32_t g_NewRoom;
// The running room's index (-1 before the first room).
extern int32_t g_CurrentRoomIndex;

// Names for the report (kept by run/event, world/timeline and run/room; an event's
// name is valid until the next call).
const char* EventName_Get(int32_t type, int32_t number);
const char* TimeLine_GetName(int32_t index);
const char* Room_Name(int32_t index);
