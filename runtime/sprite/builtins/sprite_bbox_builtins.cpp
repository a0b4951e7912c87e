// sprite_set_bbox_mode and sprite_set_bbox: a changed box moves the boxes of the
// running room's instances that use the sprite, and its masks follow the box
// (a mask is laid over the box, so one made for the old box cannot be read
// against the new one).
#include "runtime/sprite/builtins/sprite_bbox_builtins.h"

#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/builtins/sprite_args.h"
#include "runtime/sprite/sprite.h"

namespace {

void F_SpriteSetBBoxMode(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t index = SpriteArg(args, 0, false);
  const int32_t mode = QkGetInt32(args, 1);
  CSprite* s = Sprite_Get(index);
  if (s == nullptr) return;
  if (mode == SPRITE_BBOX_AUTOMATIC && s->kind == SPRITE_KIND_SKELETON) {
    Code_Error("sprite_set_bbox_mode: bboxmode_automatic cannot be set on Spine sprites (except via the IDE)");
    return;
  }
  s->SetBBoxMode(mode);
  Sprite_RefreshInstanceBoxes(index);
}

void F_SpriteSetBBox(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t index = SpriteArg(args, 0, false);
  const float left = QkGetFloat(args, 1), top = QkGetFloat(args, 2);
  const float right = QkGetFloat(args, 3), bottom = QkGetFloat(args, 4);
  CSprite* s = Sprite_Get(index);
  if (s == nullptr) return;
  s->SetManualBBox(left, top, right, bottom);
  Sprite_RefreshInstanceBoxes(index);
}

const BuiltinRow kRows[] = {
    {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2},
    {"sprite_set_bbox", F_SpriteSetBBox, 5},
};

}  // namespace

BuiltinGroup Sprite_BBoxBuiltins() { return BuiltinGroup_Of(kRows); }
