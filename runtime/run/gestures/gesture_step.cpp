/*
 * Drives the live gestures once per step over one shared list, which the gestures themselves
 * extend while it is being walked. Old events are cleared and tracks refreshed before the updates
 * that queue and read them, and dispatch waits for the whole walk. Finished gestures are erased
 * before new touches are sought, because a gesture left in the list would still claim its device.
 */
#include "runtime/run/gestures/gesture_step.h"

#include "runtime/input/input_state.h"
#include "runtime/platform/timing.h"
#include "runtime/run/gestures/gesture_events.h"
#include "runtime/run/gestures/gestures.h"
#include "runtime/run/gestures/touch_tracks.h"

int64_t (*g_GestureClock)() = Timing_GetMicroseconds;

void Gesture_DetectPinch(int64_t now);
void Gesture_DetectRotate(int64_t now);

std::vector<std::unique_ptr<CGesture>>& Gestures() {
  static std::vector<std::unique_ptr<CGesture>> gestures;
  return gestures;
}

void Gesture_Add(std::unique_ptr<CGesture> gesture) { Gestures().push_back(std::move(gesture)); }

namespace {

// A finger no gesture holds starts an undecided press.
void StartNewTouches(int64_t now) {
  for (int32_t device = 0; device < kIOMouseDevices; ++device) {
    if (!IO_MouseButtonHeld(1, device)) continue;
    bool used = false;
    for (const auto& g : Gestures()) used = used || g->UsesDevice(device);
    if (used) continue;
    Gesture_Add(std::make_unique<CGestureUnknown>(now, device, g_MouseWindowX[device], g_MouseWindowY[device]));
  }
}

}  // namespace

void Gesture_Step() {
  if (!Gesture_AnyObjectListens()) return;
  GestureEventQueue_Clear();
  const int64_t now = g_GestureClock();
  TouchTracks_Update(now);
  auto& gestures = Gestures();
  // Gestures an update makes are appended and reached by this same walk.
  for (size_t k = 0; k < gestures.size(); ++k) {
    // An update may append and make the vector reallocate, so the walk goes by index and g points
    // at the gesture itself, not at its slot.
    CGesture* g = gestures[k].get();
    g->Update(now);
    g->lastUpdate = now;
  }
  Gesture_DispatchEvents();
  std::erase_if(gestures, [](const std::unique_ptr<CGesture>& g) { return g->state == -1; });
  StartNewTouches(now);
  Gesture_DetectPinch(now);
  Gesture_DetectRotate(now);
}

void Gesture_Shutdown() {
  Gestures().clear();
  GestureEvents_Reset();
}
