// Instance motion: direction and speed kept in step with hspeed and vspeed,
// friction and gravity, position changes and following a path.
#include <algorithm>
#include <cmath>

#include "runtime/value/instance.h"
#include "runtime/world/path.h"

namespace {

constexpr float kPi = 3.1415927f;

// A value within 0.0001 of an integer becomes that integer.
float Snap(float v) {
  // Float rounding in the trigonometry leaves tiny residues: speed 5 at direction 90 gives an
  // hspeed of about -0.0000002. Rounding it to exactly 0 matters because
  // ComputeSpeedFromComponents compares hspeed with 0 to recognise vertical motion.
  const long nearest = std::lrint(v);
  return std::fabs(v - float(nearest)) < 0.0001f ? float(nearest) : v;
}

float Radians(float degrees) { return degrees * kPi / 180.0f; }

}  // namespace

void CInstance::ComputeComponentsFromSpeed() {
  i_hspeed = Snap(std::cos(Radians(i_direction)) * i_speed);
  // The sine is negated because y grows downwards while angles turn counter-clockwise: speed 5 at
  // direction 90 gives vspeed -5. StepPath and AddMotion use the same sign convention.
  i_vspeed = Snap(-std::sin(Radians(i_direction)) * i_speed);
  i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
  QueueSpatialUpdate();
}

void CInstance::ComputeSpeedFromComponents() {
  // When both components are 0, no branch sets i_direction, so an instance that stops keeps the
  // direction it last had.
  if (i_hspeed != 0) {
    const float a = std::atan2(i_vspeed, i_hspeed) * 180.0f / kPi;
    // atan2 gives -180 to 180 with positive values pointing down, so the sign is flipped and the
    // result brought into 0 to 360. Components (3, -3) give a = -45 and direction 45; (3, 3) give
    // a = 45 and direction 315.
    i_direction = a <= 0 ? -a : 360.0f - a;
  } else if (i_vspeed > 0) {
    i_direction = 270.0f;
  } else if (i_vspeed < 0) {
    i_direction = 90.0f;
  }
  i_direction = Snap(i_direction);
  // This has to follow Snap, which can round a value just under 360 up to 360; the remainder then
  // turns that into 0.
  i_direction = float(std::fmod(double(i_direction), 360.0));
  // The root is never negative, so a negative speed does not survive this method. Speed -5 at
  // direction 0 has hspeed -5, which comes back as speed 5 at direction 180.
  i_speed = Snap(std::sqrt(i_hspeed * i_hspeed + i_vspeed * i_vspeed));
  i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
  QueueSpatialUpdate();
}

void CInstance::SetDirection(float direction) {
  // fmod keeps the sign of its argument, hence the correction below: 450 becomes 90, and -90 stays
  // -90 until 360 is added to make 270.
  float d = float(std::fmod(double(direction), 360.0));
  if (d < 0) d += 360.0f;
  i_direction = d;
  ComputeComponentsFromSpeed();
}

void CInstance::SetSpeed(float speed) {
  if (speed == i_speed) return;
  // A negative speed is stored as given and moves the instance backwards; i_direction is not
  // turned round.
  i_speed = speed;
  ComputeComponentsFromSpeed();
}

void CInstance::SetHSpeed(float hspeed) {
  if (hspeed == i_hspeed) return;
  i_hspeed = hspeed;
  ComputeSpeedFromComponents();
}

void CInstance::SetVSpeed(float vspeed) {
  if (vspeed == i_vspeed) return;
  i_vspeed = vspeed;
  ComputeSpeedFromComponents();
}

void CInstance::SetPosition(float x, float y) {
  // An instance with a skeleton goes on even when its position is unchanged, so its bounding box
  // is marked dirty by each call.
  if (i_skeleton == nullptr && x == i_x && y == i_y) return;
  i_x = x;
  i_y = y;
  i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
  QueueSpatialUpdate();
}

void CInstance::AddMotion(float direction, float speed) {
  // The motion is added as a vector, then direction and speed are derived from the sum. Moving at
  // 3 towards 0 and adding 4 towards 90 gives components (3, -4), so speed 5 at about 53.13
  // degrees.
  i_hspeed += std::cos(Radians(direction)) * speed;
  i_vspeed -= std::sin(Radians(direction)) * speed;
  ComputeSpeedFromComponents();
}

void CInstance::ApplyFrictionAndGravity() {
  if (i_friction != 0 && i_speed != 0) {
    const float next = i_speed > 0 ? i_speed - i_friction : i_speed + i_friction;
    const float before = i_speed;
    // Friction must not carry the speed through zero, or the instance would start moving the other
    // way. Speed 0.3 with friction 0.5 gives -0.2, which becomes 0.
    if ((i_speed > 0 && next < 0) || (i_speed < 0 && next > 0)) {
      i_speed = 0;
    } else if (next != i_speed) {
      i_speed = next;
    }
    if (i_speed != before) ComputeComponentsFromSpeed();
  }
  // Gravity works on the components left by friction and also applies to an instance at rest.
  // Gravity 0.5 at direction 270 adds 0.5 to vspeed.
  if (i_gravity != 0) {
    i_hspeed += std::cos(Radians(i_gravitydir)) * i_gravity;
    i_vspeed -= std::sin(Radians(i_gravitydir)) * i_gravity;
    ComputeSpeedFromComponents();
  }
}

// ---- Paths -----------------------------------------------------------------------------------

void CInstance::SetPathPosition(float position) { PathTimeline()->pathPosition = std::clamp(position, 0.0f, 1.0f); }

void CInstance::SetPathPositionPrevious(float position) {
  PathTimeline()->pathPositionPrevious = std::clamp(position, 0.0f, 1.0f);
}

void CInstance::StartPath(int32_t path, bool relative, int32_t endAction, float speed, float scale, float orientation) {
  CPathAndTimeline* record = PathTimeline();
  record->pathIndex = path;
  if (path < 0) return;
  const CPath* p = Path_Get(path);
  // Written as a negated comparison so that a length that is not a number is refused as well as
  // zero; StepPath divides by the length.
  if (p == nullptr || !(p->GetLength() > 0)) {
    record->pathIndex = -1;
    return;
  }
  record->pathSpeed = speed;
  record->pathPosition = speed >= 0 ? 0.0f : 1.0f;
  record->pathPositionPrevious = std::clamp(record->pathPosition, 0.0f, 1.0f);
  record->pathScale = scale;
  if (scale < 0) {
    record->pathIndex = -1;
    return;
  }
  record->pathOrientation = orientation;
  record->pathEndAction = endAction;
  if (relative) {
    record->pathOriginX = i_x;
    record->pathOriginY = i_y;
  } else {
    const float at = speed >= 0 ? 0.0f : 1.0f;
    const float x = p->GetX(at), y = p->GetY(at);
    if (i_skeleton != nullptr || x != i_x || y != i_y) {
      i_x = x;
      i_y = y;
      i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
      QueueSpatialUpdate();
    }
    // The origin is the path's first point even for a backward run that starts at position 1,
    // because StepPath measures its offsets from that point.
    record->pathOriginX = p->GetX(0);
    record->pathOriginY = p->GetY(0);
  }
}

bool CInstance::StepPath() {
  CPathAndTimeline* record = i_pathtimeline;
  if (record == nullptr || record->pathIndex < 0) return false;
  const CPath* path = Path_Get(record->pathIndex);
  if (path == nullptr) return false;
  const float length = path->GetLength();
  if (!(length > 0)) return false;

  const float o = Radians(record->pathOrientation);
  const float so = std::sin(o), co = std::cos(o);
  float px, py, factor;
  // This first lookup is for the factor; px and py are read again once the new position is known.
  // With factor 100, scale 1, speed 4 and length 200, the advance is 100 / 100 * 4 / 200 = 0.02 of
  // the path.
  path->GetPosition(record->pathPosition, &px, &py, &factor);
  // A zero scale makes the step infinite, which the clamp turns into an end; only
  // a step that is not a number (no speed, or no speed factor, at that scale)
  // stays where it is.
  float advance = (factor / (record->pathScale * 100.0f)) * record->pathSpeed / length;
  if (std::isnan(advance)) advance = 0;
  float position = std::clamp(record->pathPosition + advance, 0.0f, 1.0f);
  record->pathPosition = position;

  bool ended = false;
  if (position <= 0 || position >= 1) {
    ended = record->pathSpeed != 0;
    const bool atStart = position <= 0 && record->pathSpeed < 0;
    const bool atEnd = position >= 1 && record->pathSpeed > 0;
    switch (record->pathEndAction) {
      case 0:
        if (atStart || atEnd) record->pathIndex = -1;
        break;
      case 1:
        // The clamp has left position at exactly 0 or 1, so the wrap lands exactly on the opposite
        // end and distance beyond the end is dropped.
        if (atStart) position += 1;
        else if (atEnd) position -= 1;
        break;
      case 2: {
        // The path's own displacement from its first to its last point.
        const CPathComputedPoint& first = path->ComputedPoint(0);
        const CPathComputedPoint& last = path->ComputedPoint(path->ComputedCount() - 1);
        const float dx = last.x - first.x, dy = last.y - first.y;
        // This must apply the same rotation and scale as tx and ty below, or the instance would
        // jump at the join. For a path from (0, 0) to (100, 0), unrotated at scale 1, the origin
        // moves by 100 while position goes from 1 to 0, so the instance stays in place.
        const float ox = (so * dy + co * dx) * record->pathScale;
        const float oy = (co * dy - so * dx) * record->pathScale;
        if (atStart) {
          record->pathOriginX -= ox;
          record->pathOriginY -= oy;
          position += 1;
        } else if (atEnd) {
          record->pathOriginX += ox;
          record->pathOriginY += oy;
          position -= 1;
        }
        break;
      }
      case 3:
        if (atStart) {
          // At either end this leaves the position where it is, 0 or 1; the changed sign of
          // pathSpeed makes the next step run back.
          position = -position;
          record->pathSpeed = std::fabs(record->pathSpeed);
        } else if (atEnd) {
          position = 2 - position;
          record->pathSpeed = -std::fabs(record->pathSpeed);
        }
        break;
      default:
        position = 1;
        record->pathIndex = -1;
        break;
    }
    record->pathPosition = position;
  }

  // Looked up again because the end action may have moved the position to the other end.
  path->GetPosition(record->pathPosition, &px, &py, &factor);
  px -= path->ComputedPoint(0).x;
  py -= path->ComputedPoint(0).y;
  const float tx = record->pathOriginX + (so * py + co * px) * record->pathScale;
  const float ty = record->pathOriginY + (co * py - so * px) * record->pathScale;

  const float h = tx - i_x;
  const float v = ty - i_y;
  // The displacement is stored as hspeed and vspeed for a moment so that
  // ComputeSpeedFromComponents turns i_direction along the path.
  if (h != i_hspeed) {
    i_hspeed = h;
    ComputeSpeedFromComponents();
  }
  if (v != i_vspeed) {
    i_vspeed = v;
    ComputeSpeedFromComponents();
  }
  // The position is set directly below, so the speed must not remain and move the instance a
  // second time. Zeroing it clears both components and keeps the direction just found.
  if (i_speed != 0) {
    i_speed = 0;
    ComputeComponentsFromSpeed();
  }
  if (i_skeleton != nullptr || tx != i_x || ty != i_y) {
    i_x = tx;
    i_y = ty;
    i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
    QueueSpatialUpdate();
  }
  return ended;
}
