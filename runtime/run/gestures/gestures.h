// The gesture recogniser: live gestures made from the pointer devices' held
// state and positions, each a small state machine updated once per step.
// One finger: an undecided press becomes a tap or a drag; a tap may become a
// double tap, which may become a drag. Two fingers: pinches and rotations, next
// to the single-finger gestures of the same fingers. Finished gestures (state
// -1) are deleted at the end of the step. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct TouchTrack;

enum GestureKind : int32_t {
  kGestureUnknown = 0,
  kGestureTap = 1,
  kGestureDoubleTap = 2,
  kGestureDrag = 3,
  kGesturePinch = 4,
  kGestureRotate = 5,
};

class CGesture {
 public:
  virtual ~CGesture() = default;
  virtual void Update(int64_t now) = 0;
  virtual bool UsesDevice(int32_t device) const = 0;
  virtual bool UsesTouch(int32_t touchId) const = 0;
  virtual int32_t GetTouchCount() const = 0;

  int32_t id = 0;
  int32_t kind = kGestureUnknown;
  std::vector<int32_t> targets;  // instance ids its instance events go to
  int32_t state = 0;             // 0 made, 1 and 2 by kind, -1 finished
  int64_t stateTime = 0;
  int64_t lastUpdate = 0;

 protected:
  CGesture(int32_t kind, int64_t now);
  int64_t Age(int64_t now) const { return now - stateTime; }
};

class CSingleFingerGesture : public CGesture {
 public:
  bool UsesDevice(int32_t d) const override { return d == device; }
  bool UsesTouch(int32_t) const override { return false; }
  int32_t GetTouchCount() const override { return 1; }
  // While the finger is down: previous takes current, current the device's
  // position, and the view is chosen under it once.
  void UpdatePosition(int64_t now);
  // The 20-entry map of the gesture at (x, y) against (otherX, otherY).
  int32_t MakeEventMap(int32_t x, int32_t y, int32_t otherX, int32_t otherY) const;

  int32_t device = 0;
  int32_t view = -1;
  int32_t currentX = 0, currentY = 0;
  int32_t previousX = 0, previousY = 0;
  int32_t startX = 0, startY = 0;
  int32_t deltaX = 0, deltaY = 0;

 protected:
  CSingleFingerGesture(int32_t kind, int64_t now, int32_t device, int32_t x, int32_t y, int32_t sx, int32_t sy);
  bool Held() const;
  // The movement of the last step in inches.
  float Moved() const;
  // current - start in inches.
  float FromStart() const;
  // Queues a tap event at (x, y) against the previous position, with "tapcount".
  void QueueTap(int32_t x, int32_t y, int32_t tapCount);
};

class CGestureUnknown final : public CSingleFingerGesture {
 public:
  CGestureUnknown(int64_t now, int32_t device, int32_t x, int32_t y);
  void Update(int64_t now) override;
};

class CGestureTap : public CSingleFingerGesture {
 public:
  CGestureTap(int64_t now, int32_t device, int32_t x, int32_t y, int32_t sx, int32_t sy);
  void Update(int64_t now) override;
  int32_t tapCount = 0;

 protected:
  CGestureTap(int32_t kind, int64_t now, int32_t device, int32_t x, int32_t y, int32_t sx, int32_t sy);
};

class CGestureDoubleTap final : public CGestureTap {
 public:
  CGestureDoubleTap(int64_t now, int32_t device, int32_t x, int32_t y);
  void Update(int64_t now) override;
};

class CGestureDrag final : public CSingleFingerGesture {
 public:
  CGestureDrag(int64_t now, int32_t device, int32_t x, int32_t y);
  void Update(int64_t now) override;
};

// Pinch and rotation share their two tracks and the map of two fingers.
class CTwoFingerGesture : public CGesture {
 public:
  bool UsesDevice(int32_t device) const override;
  bool UsesTouch(int32_t touchId) const override { return touchId == touch1 || touchId == touch2; }
  int32_t GetTouchCount() const override { return 2; }

  int32_t touch1 = 0, touch2 = 0;  // track ids, the older track first
  int32_t view = -1;

 protected:
  CTwoFingerGesture(int32_t kind, int64_t now, int32_t touch1, int32_t touch2);
  // The two fingers' latest samples; a finger whose track is missing or ended
  // is gone (position 0, 0, device -1).
  struct Fingers {
    const TouchTrack* track[2];
    bool gone;
    int32_t rawX[2], rawY[2];
    float x[2], y[2];  // inches
    int32_t device[2];
  };
  Fingers Look() const;
  // The 23-entry map: both fingers, the centre (midpoint or pivot) and two values.
  int32_t MakeMap(const Fingers& f, float centreX, float centreY, const char* centreName, const char* relativeName,
                  double relative, const char* absoluteName, double absolute) const;
};

class CGesturePinch final : public CTwoFingerGesture {
 public:
  CGesturePinch(int64_t now, int32_t touch1, int32_t touch2);
  void Update(int64_t now) override;
  float midpointX = 0, midpointY = 0;  // raw
  float startDistance = 0, lastDistance = 0;  // inches
};

class CGestureRotate final : public CTwoFingerGesture {
 public:
  CGestureRotate(int64_t now, int32_t touch1, int32_t touch2);
  void Update(int64_t now) override;
  float pivotX = 0, pivotY = 0;  // raw
  float startAngle = 0, lastAngle = 0, totalAngle = 0;  // radians
};

// ---- The list -----------------------------------------------------------------------------

std::vector<std::unique_ptr<CGesture>>& Gestures();
// Appends a gesture made by an update (the same step's walk reaches it).
void Gesture_Add(std::unique_ptr<CGesture> gesture);

// Measures shared by the two-finger gestures: the angle of a vector from the
// window's +y axis in [0, 2 pi), and an angle step brought into (-pi, pi].
float Gesture_AngleOf(float x, float y);
float Gesture_WrapStep(float step);
// The display's density, or a common screen's (96) where it is unknown.
float Gesture_DpiX();
float Gesture_DpiY();
