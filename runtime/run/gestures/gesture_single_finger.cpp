// One finger: undecided presses, taps, double taps and drags.
#include <cmath>

#include "runtime/data/ds_event_maps.h"
#include "runtime/input/gesture_settings.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/display.h"
#include "runtime/platform/views.h"
#include "runtime/run/gestures/gesture_events.h"
#include "runtime/run/gestures/gestures.h"

namespace {

// The count runs on through a shutdown, so later gestures do not repeat earlier ids.
int32_t s_nextGestureId = 0;  // counts every gesture ever made

const GestureSettings& Settings() { return g_GestureSettings; }

}  // namespace

// Without a display the density is unknown; a common screen's stands in.
float Gesture_DpiX() { return Display_GetDpiX() > 0 ? Display_GetDpiX() : 96.0f; }
float Gesture_DpiY() { return Display_GetDpiY() > 0 ? Display_GetDpiY() : 96.0f; }

CGesture::CGesture(int32_t k, int64_t now) : id(s_nextGestureId++), kind(k), stateTime(now), lastUpdate(now) {}

CSingleFingerGesture::CSingleFingerGesture(int32_t k, int64_t now, int32_t d, int32_t x, int32_t y, int32_t sx,
                                           int32_t sy)
    : CGesture(k, now), device(d), currentX(x), currentY(y), startX(sx), startY(sy) {}

bool CSingleFingerGesture::Held() const { return IO_MouseButtonHeld(1, device); }

float CSingleFingerGesture::Moved() const {
  // Each axis is scaled by its own density before the length is taken. At 96 dots per inch, deltas
  // of 48 and 0 give 0.5. The deltas stay as they were once the finger lifts, so callers test
  // Held() first.
  return std::hypot(float(deltaX) / Gesture_DpiX(), float(deltaY) / Gesture_DpiY());
}

float CSingleFingerGesture::FromStart() const {
  return std::hypot(float(currentX - startX) / Gesture_DpiX(), float(currentY - startY) / Gesture_DpiY());
}

void CSingleFingerGesture::UpdatePosition(int64_t) {
  // A lifted finger changes nothing here, so a drag still has its last two held positions when it
  // works out the release speed.
  if (!Held()) return;
  previousX = currentX;
  previousY = currentY;
  currentX = g_MouseWindowX[device];
  currentY = g_MouseWindowY[device];
  deltaX = currentX - previousX;
  deltaY = currentY - previousY;
  if (view == -1) view = Window_FindViewAt(currentX, currentY);
}

// Differences are taken after conversion, so diffX is in room units and rawdiffX in window pixels.
// If a view shows the room at double size, window x 200 against 190 may be room 100 against 95:
// diffX 5, rawdiffX 10. The caller hands the map to the queue, which destroys it.
int32_t CSingleFingerGesture::MakeEventMap(int32_t x, int32_t y, int32_t otherX, int32_t otherY) const {
  int32_t roomX, roomY, otherRoomX, otherRoomY, startRoomX, startRoomY;
  float guiX, guiY, otherGuiX, otherGuiY, startGuiX, startGuiY;
  Gesture_RoomPoint(view, x, y, &roomX, &roomY);
  Gesture_RoomPoint(view, otherX, otherY, &otherRoomX, &otherRoomY);
  Gesture_RoomPoint(view, startX, startY, &startRoomX, &startRoomY);
  Gesture_GuiPoint(x, y, &guiX, &guiY);
  Gesture_GuiPoint(otherX, otherY, &otherGuiX, &otherGuiY);
  Gesture_GuiPoint(startX, startY, &startGuiX, &startGuiY);
  const int32_t map = CreateDsMap();
  const struct {
    const char* key;
    double value;
  } entries[] = {
      {"gesture", double(id)},
      {"touch", double(device)},
      {"posX", double(roomX)},
      {"posY", double(roomY)},
      {"rawposX", double(x)},
      {"rawposY", double(y)},
      {"guiposX", double(guiX)},
      {"guiposY", double(guiY)},
      {"diffX", double(roomX - otherRoomX)},
      {"diffY", double(roomY - otherRoomY)},
      {"rawdiffX", double(x - otherX)},
      {"rawdiffY", double(y - otherY)},
      {"guidiffX", double(guiX - otherGuiX)},
      {"guidiffY", double(guiY - otherGuiY)},
      {"rawstartposX", double(startX)},
      {"rawstartposY", double(startY)},
      {"guistartposX", double(startGuiX)},
      {"guistartposY", double(startGuiY)},
      {"viewstartposX", double(startRoomX)},
      {"viewstartposY", double(startRoomY)},
  };
  for (const auto& e : entries) DsMap_AddReal(map, e.key, e.value);
  return map;
}

// Targets are looked up afresh at the tap's own point. A tap just made by a release has not seen
// the finger down, so its view is still -1 and the view under the point is used.
void CSingleFingerGesture::QueueTap(int32_t x, int32_t y, int32_t count) {
  const int32_t map = MakeEventMap(x, y, previousX, previousY);
  DsMap_AddReal(map, "tapcount", count);
  Gesture_FindTargets(kGestureEventTap, x, y, &targets, false);
  Gesture_QueueEvent(kGestureEventTap, map, targets);
}

// ---- Undecided --------------------------------------------------------------------------

CGestureUnknown::CGestureUnknown(int64_t now, int32_t d, int32_t x, int32_t y)
    : CSingleFingerGesture(kGestureUnknown, now, d, x, y, x, y) {}

void CGestureUnknown::Update(int64_t now) {
  UpdatePosition(now);
  if (Held()) {
    // Moved() covers the last step, not the distance from the press, so a finger creeping along
    // below dragDistance per step becomes a drag when dragTime runs out. The drag gets the press
    // position, where it looks for targets.
    if (Age(now) > Settings().dragTime || Moved() > Settings().dragDistance) {
      Gesture_Add(std::make_unique<CGestureDrag>(now, device, startX, startY));
      state = -1;
    }
    return;
  }
  auto tap = std::make_unique<CGestureTap>(now, device, currentX, currentY, startX, startY);
  Gesture_Add(std::move(tap));
  state = -1;
}

// ---- Taps -------------------------------------------------------------------------------

CGestureTap::CGestureTap(int64_t now, int32_t d, int32_t x, int32_t y, int32_t sx, int32_t sy)
    : CSingleFingerGesture(kGestureTap, now, d, x, y, sx, sy) {}

CGestureTap::CGestureTap(int32_t k, int64_t now, int32_t d, int32_t x, int32_t y, int32_t sx, int32_t sy)
    : CSingleFingerGesture(k, now, d, x, y, sx, sy) {}

void CGestureTap::Update(int64_t now) {
  UpdatePosition(now);
  const GestureSettings& s = Settings();
  if (!s.tapCount) {
    // A single tap waits out the double-tap time, or a second press elsewhere.
    if (Age(now) > s.doubleTapTime) {
      // Time is tested before the finger, so a press that comes too late does not join this tap;
      // it can start a new undecided press once this gesture is deleted.
      QueueTap(currentX, currentY, 1);
      state = -1;
    } else if (!Held()) {
      return;
    } else if (FromStart() < s.doubleTapDistance) {
      // No tap is queued yet: the double tap takes over and decides between a double tap event and
      // a tap followed by a drag.
      Gesture_Add(std::make_unique<CGestureDoubleTap>(now, device, currentX, currentY));
      state = -1;
    } else {
      QueueTap(currentX, currentY, 1);
      state = -1;
    }
    return;
  }
  // With tap counting on, each tap is reported at its release: state 0 reports the first, 1 waits
  // for another press, 2 waits for that press to lift. Three quick taps run through 0, 1, 2, 1, 2,
  // 1 with tapcount 1, 2, 3.
  switch (state) {
    case 0:
      tapCount = 1;
      QueueTap(currentX, currentY, tapCount);
      stateTime = now;
      state = 1;
      break;
    case 1:
      if (Age(now) > s.doubleTapTime) {
        state = -1;
      } else if (!Held()) {
        // Waiting for a second press.
      } else if (FromStart() < s.doubleTapDistance) {
        stateTime = now;
        state = 2;
        // Only the second press makes a double tap, and this gesture lives on beside it on the
        // same device. A quick release then queues both the tap with tapcount 2 and the double
        // tap.
        if (tapCount == 1) Gesture_Add(std::make_unique<CGestureDoubleTap>(now, device, currentX, currentY));
      } else {
        state = -1;
      }
      break;
    case 2:
      if (Held()) {
        if (Age(now) > s.dragTime || Moved() > s.dragDistance) {
          Gesture_Add(std::make_unique<CGestureDrag>(now, device, startX, startY));
          state = -1;
        }
      } else {
        ++tapCount;
        QueueTap(currentX, currentY, tapCount);
        stateTime = now;
        state = 1;
      }
      break;
    default:
      break;
  }
}

CGestureDoubleTap::CGestureDoubleTap(int64_t now, int32_t d, int32_t x, int32_t y)
    : CGestureTap(kGestureDoubleTap, now, d, x, y, x, y) {}

void CGestureDoubleTap::Update(int64_t now) {
  UpdatePosition(now);
  const GestureSettings& s = Settings();
  if (Held()) {
    if (Age(now) > s.dragTime || Moved() > s.dragDistance) {
      // With tap counting on, the tap gesture makes the drag itself.
      if (!s.tapCount) {
        Gesture_Add(std::make_unique<CGestureDrag>(now, device, startX, startY));
        // The first tap was held back while a double tap was possible. It is queued now, ahead of
        // the drag's start, because the new drag is reached later in the same walk.
        QueueTap(startX, startY, 1);
      }
      state = -1;
    }
    return;
  }
  const int32_t map = MakeEventMap(currentX, currentY, previousX, previousY);
  Gesture_FindTargets(kGestureEventDoubleTap, currentX, currentY, &targets, false);
  Gesture_QueueEvent(kGestureEventDoubleTap, map, targets);
  state = -1;
}

// ---- Drags ------------------------------------------------------------------------------

CGestureDrag::CGestureDrag(int64_t now, int32_t d, int32_t x, int32_t y)
    : CSingleFingerGesture(kGestureDrag, now, d, x, y, x, y) {}

void CGestureDrag::Update(int64_t now) {
  UpdatePosition(now);
  if (state == 0) {
    // Whatever has any of the drag's events at its start point follows the drag.
    Gesture_FindTargets(kGestureEventDragStart, startX, startY, &targets, false);
    // Appending skips ids already found, so an instance with several drag events is listed once.
    // The list then stays fixed, and instances keep following the drag after the finger has left
    // them.
    Gesture_FindTargets(kGestureEventDragging, startX, startY, &targets, true);
    Gesture_FindTargets(kGestureEventDragEnd, startX, startY, &targets, true);
    Gesture_FindTargets(kGestureEventFlick, startX, startY, &targets, true);
    Gesture_QueueEvent(kGestureEventDragStart, MakeEventMap(startX, startY, startX, startY), targets);
    state = 1;
    return;
  }
  if (Held()) {
    if (currentX == previousX && currentY == previousY) return;
    Gesture_QueueEvent(kGestureEventDragging, MakeEventMap(currentX, currentY, previousX, previousY), targets);
    return;
  }
  // lastUpdate still holds the previous step's time, because the step sets it after Update
  // returns. A last held movement of 48 pixels over 15625 microseconds is 3072 pixels a second, or
  // 32 inches a second at 96 dots per inch. Equal clock readings leave the speed at 0 instead of
  // dividing by zero.
  const double seconds = double(now - lastUpdate) / 1000000.0;
  double vx = 0, vy = 0;
  if (seconds != 0) {
    vx = std::trunc(double(currentX - previousX) / seconds);
    vy = std::trunc(double(currentY - previousY) / seconds);
  }
  const double speed = std::hypot(vx / Gesture_DpiX(), vy / Gesture_DpiY());
  const bool flick = speed > Settings().flickSpeed;
  const int32_t map = MakeEventMap(currentX, currentY, previousX, previousY);
  DsMap_AddReal(map, "isflick", flick ? 1 : 0);
  Gesture_QueueEvent(kGestureEventDragEnd, map, targets);
  if (flick) {
    std::vector<int32_t> flickTargets = targets;
    Gesture_FindTargets(kGestureEventFlick, currentX, currentY, &flickTargets, true);
    // The flick reaches the drag's followers and the instances with a flick event at the release
    // point. It needs its own map, since the queue destroys the map of each entry.
    Gesture_QueueEvent(kGestureEventFlick, MakeEventMap(currentX, currentY, previousX, previousY), flickTargets);
  }
  state = -1;
}
