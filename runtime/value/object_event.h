// The event numbering and the record of one event in an object's event table:
// object definitions, object lists and time lines hold them; the run loop's
// dispatch (run/event.h) runs them, and the record's bodies are there too.
#pragma once

#include <cstddef>
#include <cstdint>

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
