// Two fingers: pinches and rotations, their detection over pairs of tracks and
// their updates.
#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/data/ds_event_maps.h"
#include "runtime/input/gesture_settings.h"
#include "runtime/io/gui_display.h"
#include "runtime/platform/views.h"
#include "runtime/run/gestures/gesture_events.h"
#include "runtime/run/gestures/gestures.h"
#include "runtime/run/gestures/touch_tracks.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;

const GestureSettings& Settings() { return g_GestureSettings; }

// Whether either track has moved since its previous sample.
bool Moved(const TouchTrack* track) {
  // A ring with fewer than two samples counts as not moved. The track must not be null, so callers
  // rule out a gone finger first.
  const TouchSample* latest = track->Latest();
  const TouchSample* previous = latest != nullptr ? track->Before(track->LatestSlot()) : nullptr;
  return previous != nullptr && (latest->rawX != previous->rawX || latest->rawY != previous->rawY);
}

}  // namespace

float Gesture_AngleOf(float x, float y) {
  const float length = std::sqrt(x * x + y * y);
  if (!(length > 0)) return 0;
  // acos covers half a turn and the sign of x picks the half: (1, 0) gives pi/2, (-1, 0) gives 2
  // pi - pi/2 = 3 pi/2. The clamp stops a quotient rounded just past 1 from yielding NaN.
  const float angle = std::acos(std::clamp(y / length, -1.0f, 1.0f));
  return x < 0 ? 2 * kPi - angle : angle;
}

float Gesture_WrapStep(float step) {
  // Both angles lie in [0, 2 pi), so adding or taking away one turn is enough. Going from 350 to
  // 10 degrees is a raw step of -340, which becomes +20.
  if (step > kPi) return step - 2 * kPi;
  if (step < -kPi) return step + 2 * kPi;
  return step;
}

// ---- Shared by pinch and rotation -------------------------------------------------------

CTwoFingerGesture::CTwoFingerGesture(int32_t k, int64_t now, int32_t t1, int32_t t2)
    : CGesture(k, now), touch1(t1), touch2(t2) {}

bool CTwoFingerGesture::UsesDevice(int32_t device) const {
  const TouchTrack* a = TouchTrack_Find(touch1);
  const TouchTrack* b = TouchTrack_Find(touch2);
  return (a != nullptr && a->device == device) || (b != nullptr && b->device == device);
}

CTwoFingerGesture::Fingers CTwoFingerGesture::Look() const {
  Fingers f{};
  const int32_t ids[2] = {touch1, touch2};
  for (int k = 0; k < 2; ++k) {
    const TouchTrack* t = TouchTrack_Find(ids[k]);
    const TouchSample* latest = t != nullptr && !t->ended ? t->Latest() : nullptr;
    // A track without samples counts as gone too. The pointer is set to null in each of these
    // cases, and the finger's positions stay at the zeros f starts with.
    f.track[k] = latest != nullptr ? t : nullptr;
    if (latest == nullptr) {
      f.gone = true;
      f.device[k] = -1;
      continue;
    }
    f.rawX[k] = latest->rawX;
    f.rawY[k] = latest->rawY;
    f.x[k] = latest->x;
    f.y[k] = latest->y;
    f.device[k] = t->device;
  }
  return f;
}

int32_t CTwoFingerGesture::MakeMap(const Fingers& f, float centreX, float centreY, const char* centreName,
                                   const char* relativeName, double relative, const char* absoluteName,
                                   double absolute) const {
  // The centre's keys are built from its name: midpoint gives midpointX, rawmidpointX and
  // guimidpointX. In an end event a lifted finger goes in as touch -1 at raw (0, 0).
  const int32_t map = CreateDsMap();
  DsMap_AddReal(map, "gesture", id);
  DsMap_AddReal(map, "touch1", f.device[0]);
  DsMap_AddReal(map, "touch2", f.device[1]);
  for (int k = 0; k < 2; ++k) {
    int32_t roomX, roomY;
    float guiX, guiY;
    Gesture_RoomPoint(view, f.rawX[k], f.rawY[k], &roomX, &roomY);
    Gesture_GuiPoint(f.rawX[k], f.rawY[k], &guiX, &guiY);
    const char* suffix = k == 0 ? "1" : "2";
    const std::string s(suffix);
    DsMap_AddReal(map, ("posX" + s).c_str(), roomX);
    DsMap_AddReal(map, ("posY" + s).c_str(), roomY);
    DsMap_AddReal(map, ("rawposX" + s).c_str(), f.rawX[k]);
    DsMap_AddReal(map, ("rawposY" + s).c_str(), f.rawY[k]);
    DsMap_AddReal(map, ("guiposX" + s).c_str(), guiX);
    DsMap_AddReal(map, ("guiposY" + s).c_str(), guiY);
  }
  // The centre may hold half a pixel; the room conversion takes it whole.
  int32_t roomX, roomY;
  float guiX, guiY;
  Gesture_RoomPoint(view, int32_t(centreX), int32_t(centreY), &roomX, &roomY);
  // With raw x 10 and 13 the centre is 11.5: the room position is taken from 11, the GUI position
  // from 11.5.
  Display_WindowToGui(&guiX, &guiY, centreX, centreY);
  const std::string c(centreName);
  DsMap_AddReal(map, (c + "X").c_str(), roomX);
  DsMap_AddReal(map, (c + "Y").c_str(), roomY);
  DsMap_AddReal(map, ("raw" + c + "X").c_str(), centreX);
  DsMap_AddReal(map, ("raw" + c + "Y").c_str(), centreY);
  DsMap_AddReal(map, ("gui" + c + "X").c_str(), guiX);
  DsMap_AddReal(map, ("gui" + c + "Y").c_str(), guiY);
  DsMap_AddReal(map, relativeName, relative);
  DsMap_AddReal(map, absoluteName, absolute);
  return map;
}

// ---- Pinch ------------------------------------------------------------------------------

CGesturePinch::CGesturePinch(int64_t now, int32_t t1, int32_t t2) : CTwoFingerGesture(kGesturePinch, now, t1, t2) {}

void CGesturePinch::Update(int64_t) {
  const Fingers f = Look();
  auto queue = [&](int32_t number, double relative, double absolute) {
    Gesture_QueueEvent(number,
                       MakeMap(f, midpointX, midpointY, "midpoint", "relativescale", relative, "absolutescale",
                               absolute),
                       targets);
  };
  // The first update fixes midpoint, targets and view for the whole pinch; later events carry this
  // midpoint even when the fingers have moved on.
  if (state == 0) {
    midpointX = float(f.rawX[0] + f.rawX[1]) * 0.5f;
    midpointY = float(f.rawY[0] + f.rawY[1]) * 0.5f;
    const auto mx = int32_t(midpointX), my = int32_t(midpointY);
    Gesture_FindTargets(kGestureEventPinchIn, mx, my, &targets, false);
    Gesture_FindTargets(kGestureEventPinchOut, mx, my, &targets, true);
    Gesture_FindTargets(kGestureEventPinchStart, mx, my, &targets, true);
    Gesture_FindTargets(kGestureEventPinchEnd, mx, my, &targets, true);
    startDistance = lastDistance = std::hypot(f.x[1] - f.x[0], f.y[1] - f.y[0]);
    view = Window_FindViewAt(mx, my);
    queue(kGestureEventPinchStart, 1, 1);
    state = 1;
    return;
  }
  if (f.gone) {
    queue(kGestureEventPinchEnd, 1, 1);
    state = -1;
    return;
  }
  if (!Moved(f.track[0]) && !Moved(f.track[1])) return;
  const float d = std::hypot(f.x[1] - f.x[0], f.y[1] - f.y[0]);
  const float absolute = startDistance > 0 ? d / startDistance : 1;
  if (!(lastDistance > 0)) return;
  // Relative compares with the last distance taken, absolute with the first. Started at 2 inches,
  // last at 3 and now at 3.6, the pinch out event carries 1.2 and 1.8. A ratio of exactly 1, as
  // when both fingers slide together, queues nothing.
  const float relative = d / lastDistance;
  lastDistance = d;
  if (relative > 1) {
    queue(kGestureEventPinchOut, relative, absolute);
  } else if (relative < 1) {
    queue(kGestureEventPinchIn, relative, absolute);
  }
}

// ---- Rotation ---------------------------------------------------------------------------

CGestureRotate::CGestureRotate(int64_t now, int32_t t1, int32_t t2)
    : CTwoFingerGesture(kGestureRotate, now, t1, t2) {}

void CGestureRotate::Update(int64_t) {
  const Fingers f = Look();
  auto queue = [&](int32_t number, double relative, double absolute) {
    Gesture_QueueEvent(
        number, MakeMap(f, pivotX, pivotY, "pivot", "relativeangle", relative, "absoluteangle", absolute), targets);
  };
  // Fingers at one point have no direction, and the 0 that Gesture_AngleOf returns for them would
  // look like a turn. Later updates skip such a step and keep lastAngle, so the next one measures
  // from the last real direction.
  const bool apart = f.x[0] != f.x[1] || f.y[0] != f.y[1];
  const float angle = Gesture_AngleOf(f.x[1] - f.x[0], f.y[1] - f.y[0]);
  if (state == 0) {
    pivotX = float(f.rawX[0] + f.rawX[1]) * 0.5f;
    pivotY = float(f.rawY[0] + f.rawY[1]) * 0.5f;
    const auto px = int32_t(pivotX), py = int32_t(pivotY);
    Gesture_FindTargets(kGestureEventRotating, px, py, &targets, false);
    Gesture_FindTargets(kGestureEventRotateStart, px, py, &targets, true);
    Gesture_FindTargets(kGestureEventRotateEnd, px, py, &targets, true);
    if (apart) startAngle = lastAngle = angle;
    view = Window_FindViewAt(px, py);
    queue(kGestureEventRotateStart, 0, 0);
    state = 1;
    return;
  }
  if (f.gone) {
    queue(kGestureEventRotateEnd, 0, totalAngle * kRadiansToDegrees);
    state = -1;
    return;
  }
  if (!apart || angle == lastAngle) return;
  const float step = Gesture_WrapStep(angle - lastAngle);
  // Summing wrapped steps lets the total pass a full turn: 40 steps of +10 degrees end at 400,
  // where a plain difference of angles would show 40.
  totalAngle += step;
  lastAngle = angle;
  queue(kGestureEventRotating, step * kRadiansToDegrees, totalAngle * kRadiansToDegrees);
}

// ---- Detection --------------------------------------------------------------------------

namespace {

// A pair is left alone when a live gesture of this kind holds both tracks, or
// any two-finger gesture holds exactly one of them.
bool Blocked(int32_t kind, const TouchTrack& a, const TouchTrack& b) {
  for (const auto& g : Gestures()) {
    if (g->state == -1 || g->GetTouchCount() != 2) continue;
    // With tracks 1 and 2 held by a pinch, the pair 1 and 3 is blocked, while 1 and 2 may still
    // start a rotation. A gesture pushed earlier in the same pass already counts.
    const bool usesA = g->UsesTouch(a.id), usesB = g->UsesTouch(b.id);
    if (g->kind == kind && usesA && usesB) return true;
    if (usesA != usesB) return true;
  }
  return false;
}

template <typename F>
void ForEachPair(F&& f) {
  auto& tracks = TouchTracks();
  for (size_t i = 0; i < tracks.size(); ++i) {
    for (size_t j = i + 1; j < tracks.size(); ++j) {
      if (!tracks[i]->ended && !tracks[j]->ended) f(*tracks[i], *tracks[j]);
    }
  }
}

struct Vec {
  float x = 0, y = 0;
  float Length() const { return std::sqrt(x * x + y * y); }
  Vec Unit() const {
    const float l = Length();
    return l > 0 ? Vec{x / l, y / l} : Vec{};
  }
};
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }

// Inches moved since the press ((0, 0) for an empty ring).
Vec FromStart(const TouchTrack& t) {
  const TouchSample* latest = t.Latest();
  return latest != nullptr ? Vec{latest->x - t.start.x, latest->y - t.start.y} : Vec{};
}

}  // namespace

void Gesture_DetectPinch(int64_t now) {
  const GestureSettings& s = Settings();
  // A dot product of unit vectors above the cosine of a limit means an angle below that limit.
  // With a limit of 45 degrees, about 0.707, a finger moving at 30 degrees to the line between the
  // two, about 0.866, passes.
  const float ct = std::cos(s.pinchAngleTowards * kDegreesToRadians);
  const float ca = std::cos(s.pinchAngleAway * kDegreesToRadians);
  const float co = std::cos(s.oppositeMotionAngle * kDegreesToRadians);
  ForEachPair([&](const TouchTrack& a, const TouchTrack& b) {
    if (Blocked(kGesturePinch, a, b)) return;
    const Vec da = FromStart(a), db = FromStart(b);
    const float limit = s.pinchDistance * s.pinchDistance;
    if (!(Dot(da, da) > limit) && !(Dot(db, db) > limit)) return;
    const TouchSample* pa = a.Latest();
    const TouchSample* pb = b.Latest();
    if (pa == nullptr || pb == nullptr) return;
    const Vec u = Vec{pb->x - pa->x, pb->y - pa->y}.Unit();
    const float la = da.Length(), lb = db.Length();
    // How directly each finger moves towards the other.
    const float i = Dot(da.Unit(), u);
    // b is measured against the reversed line, so for both fingers plus means closing in and minus
    // moving apart. With a at x 0 and b at x 4, moving right gives i = 1 for a but j = -1 for b.
    const float j = Dot(db.Unit(), Vec{-u.x, -u.y});
    bool starts = false;
    // A finger that has hardly moved has no usable direction, so the other alone decides. When
    // both move they must run against each other; two fingers sliding the same way have a dot
    // product of 1 and start nothing.
    if (la < 0.001f) {
      starts = j > ct || j < -ca;
    } else if (lb < 0.001f) {
      starts = i > ct || i < -ca;
    } else if (Dot(da.Unit(), db.Unit()) < -co) {
      starts = i > ct || i < -ca || j > ct || j < -ca;
    }
    if (starts) Gestures().push_back(std::make_unique<CGesturePinch>(now, a.id, b.id));
  });
}

void Gesture_DetectRotate(int64_t now) {
  const GestureSettings& s = Settings();
  const int64_t threshold = now - s.rotateTime;
  ForEachPair([&](const TouchTrack& a, const TouchTrack& b) {
    if (Blocked(kGestureRotate, a, b) || a.Empty() || b.Empty()) return;
    int32_t sa = a.LatestSlot(), sb = b.LatestSlot();
    float total = 0, remembered = 0;
    bool first = true;
    // Back through the history while the turn keeps one direction.
    for (;;) {
      const TouchSample& pa = a.samples[sa];
      const TouchSample& pb = b.samples[sb];
      if (pa.time < threshold && pb.time < threshold) break;
      const float vx = pb.x - pa.x, vy = pb.y - pa.y;
      if (vx * vx + vy * vy > 0) {
        const float angle = Gesture_AngleOf(vx, vy);
        if (first) {
          first = false;
        } else {
          const float step = Gesture_WrapStep(angle - remembered);
          // The walk ends when the total would change sign, not at every small reversal: from 0.3,
          // a step of -0.1 leaves 0.2 and goes on, while a step of -0.4 would give -0.1 and stops.
          if (total * (total + step) < 0) break;
          total += step;
        }
        remembered = angle;
      }
      // The track with the newer sample steps back, or both on equal times, which keeps the
      // compared positions close in time. With samples at 100 and 90, a steps back first.
      const bool backA = pa.time >= pb.time, backB = pb.time >= pa.time;
      const TouchSample* before = nullptr;
      if (backA) {
        before = a.Before(sa);
        if (before == nullptr) break;
      }
      // Both tracks are checked before either slot moves, so after a break sa and sb still name
      // existing samples, whose times are read below.
      if (backB && b.Before(sb) == nullptr) break;
      if (backA) sa = (sa + TouchTrack::kRing - 1) % TouchTrack::kRing;
      if (backB) sb = (sb + TouchTrack::kRing - 1) % TouchTrack::kRing;
    }
    const int64_t earliest = a.samples[sa].time < b.samples[sb].time ? a.samples[sa].time : b.samples[sb].time;
    // The walk must have reached back to the threshold, so fingers down for less than rotateTime,
    // or a turn that reversed sooner, start nothing. The total was summed backwards in time, so
    // its sign is opposite to the real turn and its size alone is tested.
    if (earliest <= threshold && std::fabs(total) > s.rotateAngle * kDegreesToRadians) {
      Gestures().push_back(std::make_unique<CGestureRotate>(now, a.id, b.id));
    }
  });
}
