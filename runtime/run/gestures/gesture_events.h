// Gesture events (event type 13): each thing a gesture does is queued with a
// ds_map and the instance ids it goes to, then dispatched in queue order as the
// instance event (numbers 0..12) on those instances and as the global event
// (numbers + 64) on every instance that has it, with event_data reading the
// map. A map lives until the next gesture step clears the queue.
#pragma once

#include <cstdint>
#include <vector>

enum GestureEventNumber : int32_t {
  kGestureEventTap = 0,
  kGestureEventDoubleTap = 1,
  kGestureEventDragStart = 2,
  kGestureEventDragging = 3,
  kGestureEventDragEnd = 4,
  kGestureEventFlick = 5,
  kGestureEventPinchStart = 6,
  kGestureEventPinchIn = 7,
  kGestureEventPinchOut = 8,
  kGestureEventPinchEnd = 9,
  kGestureEventRotateStart = 10,
  kGestureEventRotating = 11,
  kGestureEventRotateEnd = 12,
  kGestureEventGlobalOffset = 64,
};

struct GestureEvent {
  int32_t number;
  int32_t map;
  std::vector<int32_t> targets;  // a copy: each event keeps what it was queued with
};

// The queue, in queueing order.
const std::vector<GestureEvent>& GestureEvents();
void Gesture_QueueEvent(int32_t number, int32_t map, const std::vector<int32_t>& targets);
// Empties the queue, destroying its maps.
void GestureEventQueue_Clear();

// Whether any object has any of the 26 gesture events; counted at the first
// call and kept until the gestures shut down.
bool Gesture_AnyObjectListens();
// The instances at a window point that have the event, into `targets`
// (replacing it, or appending ids not already there).
void Gesture_FindTargets(int32_t number, int32_t windowX, int32_t windowY, std::vector<int32_t>* targets,
                         bool append);
void Gesture_DispatchEvents();

// The map's positions: room (through the view, or the view under the point
// when view is -1, whole numbers) and GUI.
void Gesture_RoomPoint(int32_t view, int32_t x, int32_t y, int32_t* outX, int32_t* outY);
void Gesture_GuiPoint(int32_t x, int32_t y, float* outX, float* outY);

// Forgets the listening count (a new game has other objects).
void GestureEvents_Reset();
