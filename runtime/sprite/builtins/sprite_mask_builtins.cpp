// sprite_collision_mask: a sprite's box and masks remade from a shape or from
// its frames' pixels.
#include "runtime/sprite/builtins/sprite_mask_builtins.h"

#include <cmath>
#include <utility>

#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/builtins/sprite_args.h"
#include "runtime/sprite/sprite.h"

namespace {

// Masks cover the box; a box past the mask tests' coordinate range would only
// cost memory.
constexpr float kLargestBoxSide = 32768.0f;

void F_SpriteCollisionMask(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t index = SpriteArg(args, 0, false);
  const bool separate = QkGetReal(args, 1) > 0;
  const int32_t mode = QkGetInt32(args, 2);
  float left = QkGetFloat(args, 3), top = QkGetFloat(args, 4);
  float right = QkGetFloat(args, 5), bottom = QkGetFloat(args, 6);
  const int32_t kind = QkGetInt32(args, 7);
  const uint32_t tolerance = QkGetUint32(args, 8) << 24;
  if (bottom < top) std::swap(top, bottom);
  if (left > right) std::swap(left, right);
  CSprite* s = Sprite_Get(index);
  if (s == nullptr || s->frameCount < 1) return;
  if (s->kind == SPRITE_KIND_SKELETON) {
    if (mode != SPRITE_BBOX_FULL_IMAGE && mode != SPRITE_BBOX_MANUAL) {
      Code_Error("sprite_collision_mask: bboxmode must be bboxmode_fullimage or bboxmode_manual for Spine sprites");
    } else if (kind != MASK_KIND_RECTANGLE && kind != MASK_KIND_SKELETON) {
      Code_Error("sprite_collision_mask: kind must be bboxkind_rectangular or bboxkind_spine for Spine sprites");
    } else {
      // Full image takes the skeleton's own bounds again; manual keeps the box.
      s->SetBBoxMode(mode);
      s->SetManualBBox(left, top, right, bottom);
      s->ComputeBoundingBox();
      s->collisionKind = kind == MASK_KIND_SKELETON ? SPRITE_COLLISION_SKELETON : SPRITE_COLLISION_RECT;
      Sprite_RefreshInstanceBoxes(index);
    }
    return;
  }
  if (s->kind != SPRITE_KIND_BITMAP) {
    Code_Error("sprite_collision_mask: not supported for this sprite type");
    return;
  }
  if (kind == MASK_KIND_SKELETON) {
    Code_Error("sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites");
    return;
  }
  if (mode == SPRITE_BBOX_MANUAL) {
    // Precise and rectangle boxes are clamped into the frame; the other shapes
    // keep the box as given, so its size decides what the masks cost.
    const bool clamped = kind == MASK_KIND_PRECISE || kind == MASK_KIND_RECTANGLE;
    const auto number = [clamped](float v) { return clamped ? !std::isnan(v) : std::isfinite(v); };
    if (!number(left) || !number(top) || !number(right) || !number(bottom)) {
      Code_Error("sprite_collision_mask: the bounding box must be given in numbers");
      return;
    }
    if (!clamped && (right - left >= kLargestBoxSide || bottom - top >= kLargestBoxSide)) {
      Code_Error("sprite_collision_mask: the bounding box (%g x %g) is larger than %g pixels a side",
                 double(right - left + 1), double(bottom - top + 1), double(kLargestBoxSide));
      return;
    }
  }
  s->collisionKind = kind == MASK_KIND_RECTANGLE ? SPRITE_COLLISION_RECT : SPRITE_COLLISION_PRECISE;
  s->SetCollisionMask(separate, mode, left, top, right, bottom, kind, tolerance);
  Sprite_RefreshInstanceBoxes(index);
}

const BuiltinRow kRows[] = {
    {"sprite_collision_mask", F_SpriteCollisionMask, 9},
};

}  // namespace

BuiltinGroup Sprite_MaskBuiltins() { return BuiltinGroup_Of(kRows); }
