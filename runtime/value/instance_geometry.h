// Exact tests on an instance's rotated collision rectangle, by separating axes
// (intervals that merely touch still overlap). The instance operations that use
// them are CInstance members (instance.h, instance_geometry.cpp).
#pragma once

#include "runtime/platform/game_header.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"

// True when a point test of the instance (CInstance::CollisionPoint) would
// answer false at its box alone, the box being current as it stands: not
// marked for recomputing, no mask, and no pose that moves it. Inline for the
// callers that test a point against many candidates, most of which it misses.
inline bool Instance_PointMissesCurrentBox(const CInstance* instance, float px, float py) {
  if ((instance->i_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0 || instance->i_maskindex >= 0 ||
      instance->i_maskskeleton != nullptr) {
    return false;
  }
  const CSprite* sprite = Sprite_Get(instance->i_spriteindex);
  if (sprite != nullptr && sprite->collisionKind == SPRITE_COLLISION_SKELETON) return false;
  const float e = Options_Flag(kOptionCollisionMode) ? 1.0f : 0.0f;
  const float* box = instance->i_bbox;
  return px >= box[2] + e || px < box[0] || py >= box[3] + e || py < box[1];
}

bool OrientedBox_Overlap(const OrientedBox& a, const OrientedBox& b);
bool OrientedBox_ContainsPoint(const OrientedBox& box, float x, float y);
// The ellipse with centre (cx, cy) and radii rx, ry.
bool OrientedBox_OverlapsEllipse(const OrientedBox& box, float cx, float cy, float rx, float ry);
bool OrientedBox_OverlapsLine(const OrientedBox& box, float x1, float y1, float x2, float y2);
// The four corners of an axis-aligned rectangle.
OrientedBox OrientedBox_FromRect(float left, float top, float right, float bottom);
