// obj_tails_tail: survivor 1's tails, a sprite of their own that follows the
// survivor one depth behind it. Placement, sprite and angle come from the
// survivor's animation state at every end step (shown on an edge, standing or
// emoting, jumping or rolling; hidden otherwise and while the survivor shows
// its hurt sprite); it is drawn in the local player's palette.
#include "game/survivors/survivor.h"

using namespace kwl;

namespace game {

namespace {

using game::object::obj_tails;
using game::sprite::spr_tails_hurt, game::sprite::spr_tails_exe_hurt;
using game::sprite::spr_tails_tail_spread, game::sprite::spr_tails_exe_tail_spread;
using game::sprite::spr_tails_tail_hanging, game::sprite::spr_tails_exe_tail_hanging;

const Script scr_palette_swap("kwl_Script_scr_palette_swap");

struct Tail : View {
  using View::View;
  Field<"visible"> visible{*this};
  Field<"image_angle"> image_angle{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"depth"> depth{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

// The survivor, read through its object (its first instance).
struct Owner : Survivor {
  Owner() : Survivor(Place::Target(obj_tails)) {}
  Field<"depth"> depth{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_alpha"> image_alpha{*this};
};
const Owner owner;

Value Sprite(int32_t normal, int32_t exe) { return SpriteRef(owner.revivalTimes >= 2 ? exe : normal); }

}  // namespace

}  // namespace game

void kwl_Object_obj_tails_tail_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  if (builtin.room == room::room_act9) Tail(selfInstance).image_blend = 0;
}

void kwl_Object_obj_tails_tail_Step_2(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Tail self(selfInstance);
  self.visible = false;
  self.image_angle = 0;
  self.image_speed = 0.2;
  if (!instance_exists(ObjectRef(obj_tails))) {
    Call(kFn<"instance_destroy">);
    return;
  }
  self.x = owner.x.value();
  self.y = owner.y.value();
  self.depth = owner.depth + 1;
  if (owner.sprite_index == SpriteRef(spr_tails_hurt) || owner.sprite_index == SpriteRef(spr_tails_exe_hurt)) return;
  if (owner.state == 13) {
    self.image_xscale = owner.edgeDir.value();
    self.x += 4 * self.image_xscale;
    self.y += 8;
    self.visible = true;
    self.sprite_index = Sprite(spr_tails_tail_spread, spr_tails_exe_tail_spread);
    return;
  }
  if (owner.state == 0 || owner.state == 7 || owner.state == 8 || owner.emotion) {
    self.image_xscale = owner.image_xscale.value();
    self.x += 2 * self.image_xscale;
    self.y += 4;
    self.visible = true;
    self.sprite_index = Sprite(spr_tails_tail_hanging, spr_tails_exe_tail_hanging);
    return;
  }
  if (owner.state == 3 || owner.state == 12) {
    self.y += 6;
    self.image_xscale = 1;
    self.visible = true;
    const Value across = owner.isGrounded ? owner.gspd.value() : owner.xspd.value();
    self.image_angle = -Call(kFn<"radtodeg">, Call(kFn<"arctan2">, owner.yspd.value(), across)).num();
    self.sprite_index = Sprite(spr_tails_tail_spread, spr_tails_exe_tail_spread);
  }
}

void kwl_Object_obj_tails_tail_Draw_72(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  if (!instance_exists(ObjectRef(obj_tails))) return;
  const Tail self(selfInstance);
  // A survivor that is no longer the local player (left to itself in a test
  // or a room change) keeps its own alpha.
  const Value p = global.player.value();
  const Survivor player(Place::Of(p));
  if (instance_exists(p) && (player.hurttime > 0 || player.isHiding)) {
    self.image_alpha = 0.5;
  } else {
    self.image_alpha = owner.image_alpha.value();
  }
  if (builtin.room == room::room_act9) self.image_blend = 0;
}

void kwl_Object_obj_tails_tail_Draw_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  scr_palette_swap(global.palleteFrom.value(), global.palleteTo.value());
  Call(kFn<"draw_self">);
  Call(kFn<"shader_reset">);
}
