/*
 * Queues gesture events with their data maps and target instances, finds the instances under a
 * point, and later runs the events on them. Targets are kept as instance ids and looked up again
 * at dispatch, so one that has gone is skipped. Dispatch leaves the queue as it is;
 * GestureEventQueue_Clear must follow to free the maps, or the same events would run again.
 */
#include "runtime/run/gestures/gesture_events.h"

#include <algorithm>

#include "runtime/data/ds_event_maps.h"
#include "runtime/io/gui_display.h"
#include "runtime/platform/async_requests.h"
#include "runtime/platform/views.h"
#include "runtime/run/event.h"
#include "runtime/run/step.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"
#include "runtime/world/object_lists.h"

namespace {

std::vector<GestureEvent> s_queue;
int32_t s_listeners = -1;  // -1: not counted yet

// The test point of an instance: room, GUI or view space.
bool Holds(CInstance* instance, int32_t x, int32_t y, int32_t roomX, int32_t roomY) {
  // The room point is the default; an instance in GUI or view space has it replaced by the window
  // point converted to its own space. The GUI flag wins when both are set.
  float px = float(roomX), py = float(roomY);
  if ((instance->i_flags & INSTANCE_FLAG_GUI_SPACE) != 0) {
    Display_WindowToGui(&px, &py, float(x), float(y));
  } else if ((instance->i_flags & INSTANCE_FLAG_UI_SPACE) != 0) {
    // Relative to the view under the point, as the mouse is for such instances.
    Run_ToViewSpace(x, y, &px, &py);
  }
  return instance->CollisionPoint(px, py, true);
}

}  // namespace

const std::vector<GestureEvent>& GestureEvents() { return s_queue; }

void Gesture_QueueEvent(int32_t number, int32_t map, const std::vector<int32_t>& targets) {
  s_queue.push_back(GestureEvent{number, map, targets});
}

void GestureEventQueue_Clear() {
  for (const GestureEvent& e : s_queue) {
    // The queue owns the maps of its events, so they must stay alive until here; -1 means an event
    // without one.
    if (e.map != -1) DestroyDsMap(e.map, true);
  }
  s_queue.clear();
}

bool Gesture_AnyObjectListens() {
  // Counted once and cached, for the instance events and their global twins alike. Listeners added
  // later show only after GestureEvents_Reset.
  if (s_listeners < 0) {
    s_listeners = 0;
    for (int32_t n = 0; n <= kGestureEventRotateEnd; ++n) {
      s_listeners += ObjectLists_Count(EVENT_GESTURE, n);
      s_listeners += ObjectLists_Count(EVENT_GESTURE, n + kGestureEventGlobalOffset);
    }
  }
  return s_listeners > 0;
}

void GestureEvents_Reset() {
  GestureEventQueue_Clear();
  s_listeners = -1;
}

void Gesture_RoomPoint(int32_t view, int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  *outX = x;
  *outY = y;
  if (view < 0) {
    Window_ScreenToRoom(x, y, outX, outY, true);
  } else {
    Window_ViewToRoom(view, x, y, outX, outY, true);
  }
}

void Gesture_GuiPoint(int32_t x, int32_t y, float* outX, float* outY) {
  Display_WindowToGui(outX, outY, float(x), float(y));
}

void Gesture_FindTargets(int32_t number, int32_t windowX, int32_t windowY, std::vector<int32_t>* targets,
                         bool append) {
  if (!append) targets->clear();
  int32_t roomX = windowX, roomY = windowY;
  Window_ScreenToRoom(windowX, windowY, &roomX, &roomY, true);
  // The walk's pass leaves out instances made from now on.
  Run_WalkEvent(EVENT_GESTURE, number, 0, [&](CInstance* instance) {
    if (!Holds(instance, windowX, windowY, roomX, roomY)) return;
    const int32_t id = instance->i_id;
    // When appending, an instance already listed is not added again, so it gets the event once.
    if (append && std::find(targets->begin(), targets->end(), id) != targets->end()) return;
    targets->push_back(id);
  });
}

void Gesture_DispatchEvents() {
  // An event's handler may queue nothing, but a copy keeps the walk safe.
  const std::vector<GestureEvent> events = s_queue;
  for (const GestureEvent& e : events) {
    g_EventDataMap = e.map;
    // With the counter at 7, pass is 7 and the counter becomes 8; an instance stamped 8 by a
    // handler is then newer than the pass and skipped.
    const uint64_t pass = g_EventPassCounter++;
    for (int32_t id : e.targets) {
      if (id < 0) continue;
      CInstance* instance = CInstance_Find(id);
      // Checked for each target right before its event, since an earlier handler may have
      // destroyed or deactivated it.
      if (instance == nullptr || (instance->i_flags & kWalkSkipFlags) != 0 || instance->i_eventstamp > pass) continue;
      if (instance->i_object != nullptr && instance->i_object->HasEvent(EVENT_GESTURE, e.number)) {
        Instance_PerformEvent(instance, instance, EVENT_GESTURE, e.number);
      }
    }
    // The global event in the same pass: an instance the instance events made is left out.
    Run_WalkEventInPass(EVENT_GESTURE, e.number + kGestureEventGlobalOffset, 0, pass, [&](CInstance* instance) {
      Instance_PerformEvent(instance, instance, EVENT_GESTURE, e.number + kGestureEventGlobalOffset);
    });
    g_EventDataMap = -1;
  }
}
