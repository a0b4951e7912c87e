// obj_puppet_tail: the tails of a character-1 puppet, a sprite of their own
// that follows the puppet one depth behind it. Placement, facing and sprite
// come from the puppet's state at every end step (shown standing, on an edge,
// emoting, jumping or rolling; hidden otherwise); the rotation is written by
// the network client. Drawn in the puppet's palette; gone one end step after
// its puppet.
#include "game/puppets/puppet.h"

using namespace kwl;

namespace game {

namespace {

using game::sprite::spr_tails_tail_spread, game::sprite::spr_tails_exe_tail_spread;
using game::sprite::spr_tails_tail_hanging, game::sprite::spr_tails_exe_tail_hanging;
// The on-screen test assumes a view of this size; only the camera's position is read at run time.
constexpr double kViewWidth = 480, kViewHeight = 270;

const Script scr_palette_swap("kwl_Script_scr_palette_swap");

struct Tail : View {
  using View::View;
  Field<"target"> target{*this};
  Field<"visible"> visible{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"depth"> depth{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"bbox_left"> bbox_left{*this};
  Field<"bbox_right"> bbox_right{*this};
  Field<"bbox_top"> bbox_top{*this};
  Field<"bbox_bottom"> bbox_bottom{*this};
};

// Adds the alpha that the shared puppet record leaves out and that draw begin copies to the tail.
struct Owner : Puppet {
  using Puppet::Puppet;
  Field<"image_alpha"> image_alpha{*this};
};

struct Views : View {
  Views() : View(Place::Builtins()) {}
  Field<"view_camera"> view_camera{*this};
};
const Views views;

// The second sprite is used from two revivals on: revivalTimes 1 still gives normal, 2 gives exe.
Value Sprite(const Owner& owner, int32_t normal, int32_t exe) {
  return SpriteRef(owner.revivalTimes >= 2 ? exe : normal);
}

// The tail keeps its visibility only while its box overlaps the view.
void KeepOnScreen(const Tail& self) {
  const Value camera = views.view_camera[0].value();
  const Num camX = Call(kFn<"camera_get_view_x">, camera).num();
  const Num camY = Call(kFn<"camera_get_view_y">, camera).num();
  // The comparisons are strict, so a box that only touches the border counts as outside. With camX
  // at 100 the view spans 100 to 580, and a tail whose bbox_right is exactly 100 is hidden.
  const bool onScreen = self.bbox_right > camX && self.bbox_left < camX + kViewWidth && self.bbox_bottom > camY &&
                        self.bbox_top < camY + kViewHeight;
  if (!onScreen) self.visible = false;
}

}  // namespace

}  // namespace game

using namespace game;

void kwl_Object_obj_puppet_tail_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Tail self(selfInstance);
  // Whoever creates the tail has to set target before its first end step, because Step_2 destroys
  // a tail whose target does not exist.
  self.target = Noone();
  self.depth = 60;
}

void kwl_Object_obj_puppet_tail_Step_2(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Tail self(selfInstance);
  // Hidden until a state below shows it, so a dead owner or an unlisted state needs no code of its
  // own.
  self.visible = false;
  self.image_speed = 0.2;
  const Value target = self.target.value();
  if (!instance_exists(target)) {
    Call(kFn<"instance_destroy">);
    return;
  }
  const Owner owner(Place::Of(target));
  self.x = owner.x;
  self.y = owner.y;
  // A larger depth draws further back, so an owner at depth 10 puts the tail at 11, behind it.
  // This replaces the 60 from Create.
  self.depth = owner.depth + 1;
  if (owner.hp <= 0) return;
  const Num state = owner.state;
  if (state == 13) {
    // The facing is copied first because the offset is built from it: an owner at x 200 with scale
    // -1 puts the tail at 196, with scale 1 at 204.
    self.image_xscale = owner.image_xscale;
    self.x += self.image_xscale * 4;
    self.y += 8;
    self.visible = true;
    self.sprite_index = Sprite(owner, spr_tails_tail_spread, spr_tails_exe_tail_spread);
    return;
  }
  if (state == 0 || state == 9 || state == 10 || state == 11 || state == 8 || state == 7) {
    self.image_xscale = owner.image_xscale;
    self.x += self.image_xscale * 2;
    self.y += 4;
    self.visible = true;
    self.sprite_index = Sprite(owner, spr_tails_tail_hanging, spr_tails_exe_tail_hanging);
    return;
  }
  // Here the owner's facing is not copied: the scale is 1 whichever way it looks, and the tail
  // sits 6 below the owner without a sideways offset.
  if (state == 3 || state == 12) {
    self.y += 6;
    self.image_xscale = 1;
    self.visible = true;
    self.sprite_index = Sprite(owner, spr_tails_tail_spread, spr_tails_exe_tail_spread);
  }
  // Has to follow the placement and the sprite choice, since the bounding box depends on both. The
  // states that returned above do not reach it.
  KeepOnScreen(self);
}

void kwl_Object_obj_puppet_tail_Draw_72(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Tail self(selfInstance);
  const Value target = self.target.value();
  if (!instance_exists(target)) return;
  const Owner owner(Place::Of(target));
  // Hurt or hiding replaces the owner's alpha instead of scaling it: an owner at 0.2 that is hurt
  // still gives 0.5. It is set in draw begin so that draw_self finds it later in the same frame.
  self.image_alpha = owner.isHurt || owner.isHiding ? Num(0.5) : Num(owner.image_alpha);
  if (builtin.room == room::room_act9) self.image_blend = 0;
}

void kwl_Object_obj_puppet_tail_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Tail self(selfInstance);
  const Value target = self.target.value();
  if (!instance_exists(target)) return;
  const Owner owner(Place::Of(target));
  scr_palette_swap(owner.fromPallete.value(), owner.toPallete.value());
  Call(kFn<"draw_self">);
  // Ends the shader state before anything else is drawn, so the palette stays on this sprite
  // alone.
  Call(kFn<"shader_reset">);
}
