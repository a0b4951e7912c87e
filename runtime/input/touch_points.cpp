/*
 * Turns touches into mouse device events and per-step touch points. Begin, update and end calls
 * keep a finger record per device and report to the input state at once. Touch_MarkFreshPoints
 * then copies the fingers still down into g_TouchPoints once per step.
 */
#include "runtime/input/touch_points.h"

#include <cstring>

#include "runtime/input/input_state.h"

TouchPoint g_TouchPoints[kTouchPointCount] = {};

namespace {

struct Finger {
  bool down = false;
  uint32_t id = 0;
  int32_t x = 0, y = 0;
};
Finger s_fingers[kIOMouseDevices];  // by device
int32_t s_begins = 0;
bool s_beganThisStep = false;

}  // namespace

int32_t Touch_DeviceOf(uint32_t id) {
  for (int32_t d = 0; d < kIOMouseDevices; ++d) {
    // A lifted finger keeps its old id in the record, so down must be tested too.
    if (s_fingers[d].down && s_fingers[d].id == id) return d;
  }
  return -1;
}

void Touch_Begin(uint32_t id, int32_t x, int32_t y) {
  if (Touch_DeviceOf(id) >= 0) return;
  for (int32_t d = 0; d < kIOMouseDevices; ++d) {
    if (s_fingers[d].down) continue;
    s_fingers[d] = Finger{true, id, x, y};
    ++s_begins;
    // The position goes first, so the press happens where the finger landed.
    IO_DevicePositionEvent(d, x, y);
    IO_DeviceButtonEvent(d, 1, true);
    return;
  }
}

void Touch_Update(uint32_t id, int32_t x, int32_t y) {
  const int32_t d = Touch_DeviceOf(id);
  if (d < 0) return;
  s_fingers[d].x = x;
  s_fingers[d].y = y;
  IO_DevicePositionEvent(d, x, y);
}

void Touch_End(uint32_t id, int32_t x, int32_t y) {
  const int32_t d = Touch_DeviceOf(id);
  if (d < 0) return;
  s_fingers[d].down = false;
  IO_DevicePositionEvent(d, x, y);
  IO_DeviceButtonEvent(d, 1, false);
}

void Touch_MarkFreshPoints() {
  std::memset(g_TouchPoints, 0, sizeof g_TouchPoints);
  int32_t k = 0;
  for (const Finger& f : s_fingers) {
    // Points are packed: fingers on devices 0 and 2 fill points 0 and 1.
    if (f.down) g_TouchPoints[k++] = TouchPoint{-1, f.x, f.y};
  }
  // Counting begins also catches a tap that ended before this step.
  s_beganThisStep = s_begins > 0;
  s_begins = 0;
}

bool Touch_BeganThisStep() { return s_beganThisStep; }

void Touch_Reset() {
  for (int32_t d = 0; d < kIOMouseDevices; ++d) {
    // Releases held buttons before the record is wiped.
    if (s_fingers[d].down) IO_DeviceButtonEvent(d, 1, false);
    s_fingers[d] = Finger{};
  }
  std::memset(g_TouchPoints, 0, sizeof g_TouchPoints);
  s_begins = 0;
  s_beganThisStep = false;
}
