// Object events (numbering and record in value/object_event.h): the one entry
// every event runs through (PerformEvent), the gates that
// decide whether an instance receives an event, the room-wide dispatch, time-line
// moments and the display names of events and keys. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/script/code_link.h"
#include "runtime/script/error_context.h"
#include "runtime/value/object_event.h"

class CCode;
class CInstance;

// The event numbering and CEvent: value/object_event.h.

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
