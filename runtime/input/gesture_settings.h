// The thresholds of the touch-gesture recogniser, process-wide: a value set by
// its builtin is used wherever the recogniser next reads it, across rooms and
// in-process restarts. Times in microseconds, distances in inches (window
// pixels divided by the display's dots per inch), angles in degrees.
#pragma once

#include <cstdint>

struct GestureSettings {
  int64_t dragTime = 160000;
  float dragDistance = 0.1f;
  float flickSpeed = 2.0f;  // inches a second
  int64_t doubleTapTime = 100000;
  float doubleTapDistance = 0.1f;
  float pinchDistance = 0.1f;
  float pinchAngleTowards = 45;
  float pinchAngleAway = 45;
  float oppositeMotionAngle = 45;  // no builtin sets it
  int64_t rotateTime = 160000;
  float rotateAngle = 5;
  bool tapCount = true;
};

extern GestureSettings g_GestureSettings;
