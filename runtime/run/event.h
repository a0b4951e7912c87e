// Object events: the event numbering, the event record of an object's event
// table, the one entry every event runs through (PerformEvent), the gates that
// decide whether an instance receives an event, the room-wide dispatch, time-line
// moments and the display names of events and keys. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/script/code_link.h"
#include "runtime/script/error_context.h"

class CCode;
class CInstance;

// Event types.
enum EventType : int32_t {
  EVENT_CREATE = 0,
  EVENT_DESTROY = 1,
  EVENT_ALARM = 2,
  EVENT_STEP = 3,
  EVENT_COLLISION = 4,
  EVENT_KEYBOARD = 5,
  EVENT_MOUSE = 6,
  EVENT_OTHER = 7,
  EVENT_DRAW = 8,
  EVENT_KEYPRESS = 9,
  EVENT_KEYRELEASE = 10,
  EVENT_CLEANUP = 12,
  EVENT_GESTURE = 13,
  EVENT_PRECREATE = 14,
  EVENT_TIMELINE = 100000,  // a time-line moment runs with this type
};

// Step numbers and the Other numbers the run loop dispatches itself.
enum : int32_t {
  STEP_NORMAL = 0,
  STEP_BEGIN = 1,
  STEP_END = 2,
  OTHER_OUTSIDE_ROOM = 0,
  OTHER_INTERSECT_BOUNDARY = 1,
  OTHER_GAME_START = 2,
  OTHER_GAME_END = 3,
  OTHER_ROOM_START = 4,
  OTHER_ROOM_END = 5,
  OTHER_ANIMATION_END = 7,
  OTHER_END_OF_PATH = 8,
  OTHER_OUTSIDE_VIEW0 = 40,
  OTHER_BOUNDARY_VIEW0 = 50,
  OTHER_ASYNC_FIRST = 60,
  OTHER_ASYNC_HTTP = 62,
  OTHER_ASYNC_LAST = 80,
};

// One event of an object. The object's event table owns it; it owns its code unit.
struct CEvent {
  CCode* code = nullptr;     // null when the event has no code
  int32_t objectIndex = -1;  // object whose table defined it (event_object when inherited)
  int32_t codeIndex = -1;    // code index of the first action, -1 none

  CEvent() = default;
  ~CEvent();
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  // Reads the event's action list (the record after its event number; offsets are
  // from `base`, which spans `baseSize` bytes) and makes its code unit when compiled
  // code is installed. False when the list lies outside the data.
  bool LoadFromChunk(const uint8_t* record, const uint8_t* base, size_t baseSize);
  // Runs the code with argument_relative cleared for the duration.
  void Execute(CInstance* self, CInstance* other);
};

// The current event: g_CurrentEventType, g_CurrentEventNumber, g_CurrentObjectIndex
// (script/error_context.h).
// PerformEvent calls in progress; at most kEventMaxDepth nest.
extern int32_t g_EventDepth;
constexpr int32_t kEventMaxDepth = 32;

// Runs the (type, number) event of an object's table for self and other.
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);
// The event of the instance's own object, behind the dispatch gates; true when dispatched.
bool Instance_PerformEvent(CInstance* self, CInstance* other, int32_t type, int32_t number);
// The same with an explicit object's table; force skips the room-change gate.
bool Instance_PerformEventObject(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type,
                                 int32_t number, bool force);
// Instance_PerformEvent(self, self, type, number) for an instance met in the own
// instance list of `object`, whose (type, number) event the caller found once for
// the whole list. An instance whose object changed since it was listed
// (instance_change during the pass) takes the full path.
class CObjectDef;
struct CEvent;
bool Instance_PerformListedEvent(CInstance* self, const CObjectDef* object, CEvent* event, int32_t type,
                                 int32_t number);
// A listed event prepared once per object for a walk: its compiled event
// function when it is one the walk may call directly (compiled event code with
// its script-table row), else null.
struct ListedEventCall {
  CEvent* event = nullptr;
  const ScriptTableRow* row = nullptr;
  CompiledEventFn fn = nullptr;
};
ListedEventCall Event_PrepareListedCall(CEvent* event, int32_t type);
// Instance_PerformListedEvent with the event prepared: the same gates, event
// variables, depth limit and exception handling in one call; anything out of
// the ordinary (changed object, room change pending, code off, tracing) takes
// the full path.
bool Instance_PerformListedCall(CInstance* self, const CObjectDef* object, const ListedEventCall& call,
                                int32_t type, int32_t number);
// The event on every active instance of the running room.
void Room_PerformEventAll(int32_t type, int32_t number);
// Observer of every room-wide request, dispatched or not (tracing, tests).
using RoomEventObserver = void (*)(int32_t type, int32_t number);
extern RoomEventObserver g_RoomPerformEventAllObserver;
// Runs one moment of a time line for self and other.
void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);

// Display names (each result is valid until the next call of the same function;
// EventName_Get is in script/error_context.h).
const char* EventName_Key(int32_t key);
const char* EventName_StepKind(int32_t number);
const char* EventName_Mouse(int32_t number);
const char* EventName_Other(int32_t number);
const char* EventName_Async(int32_t number);
