// Touches of a touch screen (reported by the X server's input extension) as
// mouse devices: each finger takes the lowest free device 0..9 while it is
// down (the first finger is device 0, the pointer's, so a tap is a click) and
// holds button 1 there. The fingers down are also the touch points the
// on-screen virtual keys test each step. Main thread only.
#pragma once

#include <cstdint>

#include "runtime/platform/touch_input.h"

constexpr int32_t kTouchPointCount = 128;

// One touch point: marker negative for a point not yet tested this step, 0
// once tested; position in window pixels.
struct TouchPoint {
  int32_t marker;
  int32_t x, y;
};
extern TouchPoint g_TouchPoints[kTouchPointCount];

// Touch_Begin, Touch_Update, Touch_End (platform/touch_input.h): a finger that
// finds every device taken is left out until it is lifted.

// Once per live step: the touch points become the fingers now down, each
// marked fresh, and the step learns whether a finger went down since the last.
void Touch_MarkFreshPoints();
// A finger went down between the last step and this one.
bool Touch_BeganThisStep();
// The device a finger holds, or -1.
int32_t Touch_DeviceOf(uint32_t id);
