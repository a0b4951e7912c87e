/*
 * Turns script calls into changes of the calling instance's position, motion or path, and into
 * distances measured from its bounding box. Some handlers just convert arguments and pass them to
 * CInstance, while random placement, wrapping, distances and move_and_collide are worked out here.
 * Where a bounding box is read it is refreshed first, since the instance may have moved. Handlers
 * that read arguments leave the minimum count to the Builtin_AtLeast wrapper in the table, so a
 * new row needs the right minimum there.
 */
#include "runtime/run/builtins/motion_builtins.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/platform/real_to_int.h"
#include "runtime/run/builtins/collision_builtins.h"
#include "runtime/builtins/world_builtin_support.h"
#include "runtime/platform/random.h"
#include "runtime/value/instance_lists.h"
#include "runtime/run/room.h"
#include "runtime/script/array_access.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "runtime/value/instance_iteration.h"
#include "runtime/value/value_operators.h"
#include "runtime/world/path.h"

namespace {

// Used by move_and_collide to bring a diagonal of two unit vectors, which is the square root of 2
// long, back to length 1.
constexpr float kHalfRoot2 = 0.70710677f;
// move_and_collide's iterations, as a script gives them, run at most this many
// times: each one may test a place per attempt, and a step of a thousandth of
// the move is finer than any game needs.
constexpr int32_t kMoveAndCollideMaxIterations = 1024;

// Self as an instance, or the builtin's "can only be called from an instance" error.
CInstance* Caller(CInstance* self, const char* message) {
  // Null means the error has already been raised, so callers simply return.
  CInstance* instance = Instance_Cast(Instance_AsObject(self));
  if (instance == nullptr) Code_ErrorText(message);
  return instance;
}

// Either a mask or a sprite is enough. Without one there is no box to keep inside the room.
bool HasCollisionImage(const CInstance* instance) {
  return Sprite_Get(instance->i_maskindex) != nullptr || Sprite_Get(instance->i_spriteindex) != nullptr;
}

// Draws up to 100 random positions and takes the first free one. If none is free, the instance
// stays where it was.
void F_MoveRandom(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CInstance* s = Caller(self, "move_random() can only be called from an instance\n");
  if (s == nullptr || g_RunRoom == nullptr) return;
  const float roomW = float(g_RunRoom->width), roomH = float(g_RunRoom->height);
  int32_t xl = 0, xr = int32_t(roomW), yt = 0, yb = int32_t(roomH);
  if (HasCollisionImage(s)) {
    // The whole box stays inside the room.
    s->UpdateBoundingBox(true);
    // The limits are for the origin, not for the box. With x 100, a box from 84 to 116 and a room
    // 640 wide, xl is 100 - 84 = 16 and xr is 640 + 100 - 116 = 624.
    xl = Real_ToInt32(std::rint(s->i_x - s->i_bbox[0]));
    xr = Real_ToInt32(std::rint(roomW + s->i_x - s->i_bbox[2]));
    yt = Real_ToInt32(std::rint(s->i_y - s->i_bbox[1]));
    yb = Real_ToInt32(std::rint(roomH + s->i_y - s->i_bbox[3]));
  }
  // A snap of 0 or less leaves its axis unsnapped.
  const int32_t hsnap = QkGetInt32(args, 0), vsnap = QkGetInt32(args, 1);
  for (int32_t attempt = 0; attempt < 100; ++attempt) {
    // An empty range draws nothing on that axis.
    float px = float(xl + int32_t(Random_NextBelow(int64_t(xr) - xl)));
    float py = float(yt + int32_t(Random_NextBelow(int64_t(yb) - yt)));
    // Rounds down to a multiple of the snap, so 100 with a snap of 32 becomes 96. This comes
    // before the free test, so the position tested is the one that gets set.
    if (hsnap > 0) px = std::floor(px / float(hsnap)) * float(hsnap);
    if (vsnap > 0) py = std::floor(py / float(vsnap)) * float(vsnap);
    if (CInstance::PlaceFree(Instance_AsObject(s), px, py)) {
      s->SetPosition(px, py);
      return;
    }
  }
}

void F_PlaceSnapped(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  CInstance* s = Caller(self, "place_snapped() can only be called from an instance\n");
  if (s == nullptr) return;
  const double hsnap = QkGetReal(args, 0), vsnap = QkGetReal(args, 1);
  bool snapped = true;
  // Compares the position with its nearest multiple, within 0.001. With a snap of 32, x 64.0005 is
  // 0.0005 from 64 and passes, while 70 is 6 away and fails. A snap of 0 or less skips the axis
  // and avoids dividing by zero.
  if (hsnap > 0 && std::fabs(double(s->i_x) - double(std::lrint(s->i_x / hsnap)) * hsnap) >= 0.001) snapped = false;
  if (vsnap > 0 && std::fabs(double(s->i_y) - double(std::lrint(s->i_y / vsnap)) * vsnap) >= 0.001) snapped = false;
  RValue_SetReal(&result, snapped ? 1 : 0);
}

// Passes self on without going through Caller, so no scope error is raised at this level. The
// contact, outside and bounce handlers do the same.
void F_MoveSnap(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CInstance::MoveSnap(Instance_AsObject(self), QkGetFloat(args, 0), QkGetFloat(args, 1));
}

void F_MoveTowardsPoint(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CInstance::MoveTowardsPoint(Instance_AsObject(self), QkGetFloat(args, 0), QkGetFloat(args, 1), QkGetFloat(args, 2));
}

// All is fixed by the table row: false for the solid form and true for the all form.
template <bool All>
void F_MoveContact(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CInstance::MoveContact(Instance_AsObject(self), All, QkGetFloat(args, 0), QkGetFloat(args, 1));
}

template <bool All>
void F_MoveOutside(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CInstance::MoveOutside(Instance_AsObject(self), All, QkGetFloat(args, 0), QkGetFloat(args, 1));
}

// Here All is the last argument, whereas MoveContact and MoveOutside take it second.
template <bool All>
void F_MoveBounce(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CInstance::MoveBounce(Instance_AsObject(self), QkGetBool(args, 0), All);
}

void F_MoveWrap(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CInstance* s = Instance_Cast(Instance_AsObject(self));
  // Unlike the handlers that use Caller, this one does nothing silently when self is not an
  // instance.
  if (s == nullptr || g_RunRoom == nullptr) return;
  const bool horizontal = QkGetBool(args, 0), vertical = QkGetBool(args, 1);
  const float margin = QkGetFloat(args, 2);
  if (horizontal) {
    const float w = float(g_RunRoom->width);
    // Shifts by the room plus both margins. In a room 640 wide with margin 16, x -20 becomes 652,
    // which is still under 656, so the next test does not send it back. One call shifts by a
    // single span, so x -2000 only reaches -1328.
    if (s->i_x < -margin) s->SetPosition(s->i_x + w + 2 * margin, s->i_y);
    if (s->i_x > w + margin) s->SetPosition(s->i_x - w - 2 * margin, s->i_y);
  }
  if (vertical) {
    const float h = float(g_RunRoom->height);
    if (s->i_y < -margin) s->SetPosition(s->i_x, s->i_y + h + 2 * margin);
    if (s->i_y > h + margin) s->SetPosition(s->i_x, s->i_y - h - 2 * margin);
  }
}

void F_MotionSet(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CInstance* s = Caller(self, "motion_set() can only be called from an instance\n");
  if (s == nullptr) return;
  s->SetDirection(QkGetFloat(args, 0));
  s->SetSpeed(QkGetFloat(args, 1));
}

void F_MotionAdd(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CInstance* s = Caller(self, "motion_add() can only be called from an instance\n");
  if (s != nullptr) s->AddMotion(QkGetFloat(args, 0), QkGetFloat(args, 1));
}

void F_DistanceToPoint(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  CInstance* s = Caller(self, "distance_to_point() can only be called from an instance\n");
  if (s == nullptr) return;
  s->UpdateBoundingBox(true);
  const double x = QkGetFloat(args, 0), y = QkGetFloat(args, 1);
  const double left = s->i_bbox[0], top = s->i_bbox[1], right = s->i_bbox[2], bottom = s->i_bbox[3];
  // Zero while x lies within the box's span, otherwise the signed distance to the nearer side. For
  // a box from 10 to 20, x 26 gives 6; with dy -8 the result is 10. A point inside the box gives
  // 0.
  const double dx = x < left ? x - left : (x > right ? x - right : 0);
  const double dy = y < top ? y - top : (y > bottom ? y - bottom : 0);
  RValue_SetReal(&result, std::sqrt(dx * dx + dy * dy));
}

// The gap between two boxes on one axis (0 when they overlap on it).
float Gap(float aMin, float aMax, float bMin, float bMax) {
  // Both tests are strict, so edges that just touch give 0. Spans 0 to 10 and 14 to 20 give 4.
  if (bMin > aMax) return bMin - aMax;
  if (aMin > bMax) return aMin - bMax;
  return 0;
}

void F_DistanceToObject(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  // This is also the answer when self is not an instance or no other live instance matches the
  // target.
  float best = 1000000.0f;
  RValue_SetReal(&result, best);
  CInstance* s = Instance_Cast(Instance_AsObject(self));
  if (s == nullptr) return;
  s->UpdateBoundingBox(true);
  WithIterator it;
  WithIterator::Init(&it, QkGetInt32(args, 0), self, other, false);
  // Lets the first candidate replace the starting value even when it is farther away than 1000000.
  bool any = false;
  for (QkObjectBase* o; (o = WithIterator::Current(&it)) != nullptr; WithIterator::Next(&it)) {
    CInstance* candidate = Instance_Cast(o);
    // The caller may match its own target, and counting it would make the distance 0.
    if (candidate == nullptr || candidate == s || !Instance_IsLive(candidate->i_flags)) continue;
    candidate->UpdateBoundingBox(true);
    const float gx = Gap(s->i_bbox[0], s->i_bbox[2], candidate->i_bbox[0], candidate->i_bbox[2]);
    const float gy = Gap(s->i_bbox[1], s->i_bbox[3], candidate->i_bbox[1], candidate->i_bbox[3]);
    // Box to box, not origin to origin: gaps of 3 and 4 give 5, and overlapping boxes give 0.
    const float d = std::sqrt(gx * gx + gy * gy);
    if (!any || d < best) best = d;
    any = true;
  }
  RValue_SetReal(&result, best);
}

void F_PathStart(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CInstance* s = Caller(self, "path_start :: function cannot be called from outside the scope of an instance");
  if (s == nullptr) return;
  const int32_t path = QkGetRef(args, 0, world_ref::kPath, Path_Count(), nullptr, false, false);
  const float speed = QkGetFloat(args, 1);
  const int32_t endAction = QkGetInt32(args, 2);
  const bool absolute = QkGetBool(args, 3);
  // The script's flag says absolute while StartPath takes the opposite sense, hence the negation.
  // The last two arguments are constants that scripts can't set through this call.
  s->StartPath(path, !absolute, endAction, speed, 1, 0);
}

void F_PathEnd(RValue&, CInstance* self, CInstance*, int, RValue*) {
  CInstance* s = Caller(self, "path_end :: function cannot be called from outside the scope of an instance");
  // Stops the path by clearing its index alone; the rest of the timeline is left as it was.
  if (s != nullptr) s->PathTimeline()->pathIndex = -1;
}

// ---- move_and_collide ----

// The references met, each once, in the order first met.
class MetList {
 public:
  // The payload is the raw 64 bits of a reference, so duplicates are found by plain comparison.
  void Add(int64_t payload) {
    if (std::find(m_met.begin(), m_met.end(), payload) == m_met.end()) m_met.push_back(payload);
  }
  // Frees the old result and builds a new array, so it can be called again on the same result, as
  // move_and_collide does once more obstacles are known.
  void Store(RValue& result) const {
    RValue_Free(&result);
    result.arr = ArrayRef_Create();
    result.flags = 0;
    // The kind must be set before the loop, because ArrayRef_SetElement works through the result
    // value.
    result.kind = VALUE_ARRAY;
    for (size_t i = 0; i < m_met.size(); ++i) {
      RValue ref;
      ref.i64 = m_met[i];
      ref.flags = 0;
      ref.kind = VALUE_REF;
      ArrayRef_SetElement(&result, &ref, nullptr, int(i));
    }
  }

 private:
  std::vector<int64_t> m_met;
};

// Limits on how far move_and_collide may take the instance from its start, with each axis switched
// on separately.
struct Band {
  bool clampX = false, clampY = false;
  float minX = 0, maxX = 0, minY = 0, maxY = 0;

  void Apply(float* x, float* y) const {
    // A position that is no number fails both comparisons and passes through unchanged, so the
    // finite test in tryMove still catches it.
    if (clampX) *x = *x < minX ? minX : std::min(*x, maxX);
    if (clampY) *y = *y < minY ? minY : std::min(*y, maxY);
  }
};

// Optional arguments from `first` on: a value that was not passed, or is
// undefined, keeps its default.
float OptionalFloat(int argc, RValue* args, int index, float fallback) {
  // The count is tested first, so args[index] is not touched when it was not passed.
  return argc > index && RValue_Kind(&args[index]) != VALUE_UNDEFINED ? QkGetFloat(args, index) : fallback;
}

// Splits the move into equal steps and takes them one by one. A blocked step tries to slide at
// growing angles, and the result lists what was hit on the way, including hits from attempts that
// were followed by a successful slide.
void F_MoveAndCollide(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  MetList met;
  // Stores an empty array at once, so the early returns below still hand the script an array.
  met.Store(result);
  CInstance* s = Caller(self, "Error:: move_and_collide::current self is not an instance");
  if (s == nullptr) return;
  const float hspd = QkGetFloat(args, 0), vspd = QkGetFloat(args, 1);
  // Defaults to 4 steps. Only the upper end is capped here; zero and negative counts are turned
  // away further down.
  const int32_t iterations = std::min(
      argc > 3 && RValue_Kind(&args[3]) != VALUE_UNDEFINED ? QkGetInt32(args, 3) : 4, kMoveAndCollideMaxIterations);
  // The offsets count only as a pair: with five arguments, the fifth is ignored. The two limits
  // below follow the same rule with eight.
  const float xoff = argc >= 6 ? OptionalFloat(argc, args, 4, 0) : 0;
  const float yoff = argc >= 6 ? OptionalFloat(argc, args, 5, 0) : 0;
  const float maxX = argc >= 8 ? OptionalFloat(argc, args, 6, -1) : -1;
  const float maxY = argc >= 8 ? OptionalFloat(argc, args, 7, -1) : -1;

  RValue* target = &args[2];
  const uint32_t kind = RValue_Kind(target);
  if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64) {
    const int32_t value = QkGetInt32(args, 2);
    // No target means no move at all, not an unobstructed one.
    if (value == kInstanceNoone) return;
    if (value == kInstanceSelf || value == kInstanceOther) {
      RValue_Free(target);
      // Replaces self or other by a real instance id in the argument itself, since the place test
      // reads its target from there on each call.
      RValue_SetReal(target, CInstance_GetId(Instance_AsObject(value == kInstanceSelf ? self : other)));
    }
  }
  QkObjectBase* me = Instance_AsObject(s);
  // Gives the payload of what blocks the place, or -1 when it is free.
  auto blockedAt = [&](float x, float y) { return Instance_PlaceTarget(me, target, x, y, nullptr); };

  const float x0 = s->i_x, y0 = s->i_y;
  const int64_t already = blockedAt(x0, y0);
  // An instance that already overlaps the target does not move, and the result holds just that one
  // obstacle.
  if (already != -1) {
    met.Add(already);
    met.Store(result);
    return;
  }
  // Placed after the overlap test, so a call with no speed still reports what the instance is
  // standing in.
  if (std::fabs(hspd) < float(g_MathEpsilon) && std::fabs(vspd) < float(g_MathEpsilon)) return;

  const bool perpendicular = xoff == 0 && yoff == 0;
  const float offLength = std::sqrt(xoff * xoff + yoff * yoff);
  // The offset is scaled to length 1 so that only its direction matters. With no offset its length
  // is 0, so the division is skipped.
  const float ox = perpendicular ? 0 : xoff / offLength, oy = perpendicular ? 0 : yoff / offLength;
  const float total = std::sqrt(hspd * hspd + vspd * vspd);
  // Must come before the division by iterations below.
  if (iterations <= 0) return;
  // A speed that is no number, infinite or too large to square gives no direction: no move.
  if (!std::isfinite(total)) return;
  // The direction as a unit vector: speeds 3 and 4 have a total of 5 and give 0.6 and 0.8. With 4
  // iterations, a step is 1.25.
  const float dx = hspd / total, dy = vspd / total;
  const float step = total / float(iterations);
  float remaining = total;
  Band band;
  // A negative limit means none, while 0 pins the axis to its starting value. A start of 100 with
  // limit 10 allows 90 to 110.
  band.clampX = maxX >= 0;
  band.clampY = maxY >= 0;
  band.minX = x0 - maxX;
  band.maxX = x0 + maxX;
  band.minY = y0 - maxY;
  band.maxY = y0 + maxY;

  // Moves there when free; a blocked place adds what blocked it.
  auto tryMove = [&](float x, float y) {
    band.Apply(&x, &y);
    // An offset that is no number slides nowhere.
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    const int64_t hit = blockedAt(x, y);
    if (hit == -1) {
      s->SetPosition(x, y);
      return true;
    }
    met.Add(hit);
    return false;
  };

  for (int32_t i = 0; i < iterations; ++i) {
    float stepLength = step;
    // Slides can use up more than one step's worth, so the last step may be shorter, or nothing
    // may be left.
    if (remaining < step) {
      stepLength = remaining;
      if (stepLength <= 0) break;
    }
    const float x = s->i_x, y = s->i_y;
    if (tryMove(x + dx * stepLength, y + dy * stepLength)) {
      remaining -= stepLength;
      continue;
    }
    // The slide search shrinks as the move goes on: with 4 iterations, the first blocked step gets
    // 4 attempts and the last gets 1.
    const int32_t attempts = iterations - i;
    bool slid = false;
    for (int32_t j = 1; j <= attempts && !slid; ++j) {
      // At j 1 the slide is turned 45 degrees and is exactly one step long. At j 2 it is turned
      // about 63 degrees and is about 1.58 steps long, so later attempts swing further sideways
      // and reach farther.
      const float fj = float(j), k = kHalfRoot2 * stepLength;
      if (perpendicular) {
        // Tries both sides of the direction, and the first free one wins. Moving right with dx 1
        // and dy 0, the smaller y is tried first.
        slid = tryMove(x + (dx + dy * fj) * k, y + (dy - dx * fj) * k) ||
               tryMove(x + (dx - dy * fj) * k, y + (dy + dx * fj) * k);
      } else {
        // With an offset given, only its side is tried, so the caller decides which way to slide.
        slid = tryMove(x + (ox * fj + dx) * k, y + (oy * fj + dy) * k);
      }
      // A slide costs j steps of the remaining distance, so a sharper slide leaves less to travel
      // and can end the move early.
      if (slid) remaining -= stepLength * fj;
    }
    // Stuck on all attempts: the remaining steps are dropped, but progress already made is kept.
    if (!slid) break;
  }
  met.Store(result);
}

}  // namespace

// The number given to Builtin_AtLeast is what the handler reads without checking. For
// move_and_collide that is 3, and the handler itself tests for the optional ones up to 8.
const BuiltinRow kMotionBuiltins[] = {
    {"move_random", Builtin_AtLeast<F_MoveRandom, 2>, 2},
    {"place_snapped", Builtin_AtLeast<F_PlaceSnapped, 2>, 2},
    {"move_snap", Builtin_AtLeast<F_MoveSnap, 2>, 2},
    {"move_towards_point", Builtin_AtLeast<F_MoveTowardsPoint, 3>, 3},
    {"move_contact_solid", Builtin_AtLeast<F_MoveContact<false>, 2>, 2},
    {"move_contact_all", Builtin_AtLeast<F_MoveContact<true>, 2>, 2},
    {"move_outside_solid", Builtin_AtLeast<F_MoveOutside<false>, 2>, 2},
    {"move_outside_all", Builtin_AtLeast<F_MoveOutside<true>, 2>, 2},
    {"move_and_collide", Builtin_AtLeast<F_MoveAndCollide, 3>, 5},
    {"move_bounce_solid", Builtin_AtLeast<F_MoveBounce<false>, 1>, 1},
    {"move_bounce_all", Builtin_AtLeast<F_MoveBounce<true>, 1>, 1},
    {"move_wrap", Builtin_AtLeast<F_MoveWrap, 3>, 3},
    {"motion_set", Builtin_AtLeast<F_MotionSet, 2>, 2},
    {"motion_add", Builtin_AtLeast<F_MotionAdd, 2>, 2},
    {"distance_to_point", Builtin_AtLeast<F_DistanceToPoint, 2>, 2},
    {"distance_to_object", Builtin_AtLeast<F_DistanceToObject, 1>, 1},
    {"path_start", Builtin_AtLeast<F_PathStart, 4>, 4},
    {"path_end", F_PathEnd, 0},
};
// Follows the array, so new rows are counted without a second edit.
const size_t kMotionBuiltinCount = sizeof(kMotionBuiltins) / sizeof(kMotionBuiltins[0]);
