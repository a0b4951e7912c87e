// The quick miss of a point test against an instance's box. It reads the
// instance's sprite, so it lives above both the instance and the sprite table.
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
