// The killers' Draw and Draw GUI events (chaos's too): the after-image trail
// while effectTime runs (chaos also leaves water drops), the body in the local
// player's palette at whole pixels with its ground rotation and half opacity
// while hurt, hidden or shocked; a dead killer's speeds held at zero; and the
// slowed marker over the killer on the GUI layer.
#include <cmath>

#include "game/killers/killer.h"

using namespace kwl;

namespace game::killer {

namespace {

using game::object::obj_chaos_kapla;
using game::sprite::spr_slowed;

const Script scr_effect_fade_quick("kwl_Script_scr_effect_fade_quick");
const Script scr_palette_swap("kwl_Script_scr_palette_swap");

struct Drawn : Killer {
  using Killer::Killer;
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_yscale"> image_yscale{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"depth"> depth{*this};
  Field<"palleteFrom"> palleteFrom{*this};
  Field<"palleteTo"> palleteTo{*this};
};

struct CameraPosition : View {
  CameraPosition() : View(Place::Target(obj_camera)) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

void AfterImage(const Drawn& self, const Value& from, const Value& to) {
  const Value made = scr_effect_fade_quick(self.x, self.y, self.sprite_index, Value());
  // Only an after-image that was made is set up.
  if (made.kindOf() == VALUE_UNDEFINED || IsNoone(made)) return;
  const Drawn image(Place::Of(made));
  image.image_xscale = self.image_xscale;
  image.image_index = self.image_index;
  image.image_speed = 0;
  image.depth = self.depth + 10;
  image.palleteFrom = from;
  image.palleteTo = to;
}

void Trail(const Drawn& self, bool drops, const Value& from, const Value& to) {
  if (!(self.effectTime > 0)) return;
  self.effectTime -= 1;
  const double left = self.effectTime.num().real();
  if (drops) {
    const double divisor = Call(kFn<"irandom_range">, 5, 6).num().real();
    if (std::fmod(left, divisor) == 0) {
      const Num dy = Call(kFn<"irandom_range">, -8, 8).num();
      instance_create_depth(self.x, self.y + dy, self.depth + 10, ObjectRef(obj_chaos_kapla));
    }
  }
  if (std::fmod(left, 3.0) == 0) AfterImage(self, from, to);
}

}  // namespace

void Draw(CInstance* selfInstance, bool drops) {
  const Drawn self(selfInstance);
  const Value from = global.palleteFrom.value(), to = global.palleteTo.value();
  Trail(self, drops, from, to);
  scr_palette_swap(from, to);
  Num alpha = self.image_alpha;
  if (self.hurttime > 0 || self.isHiding || self.shockedTimer > 0) alpha = 0.5;
  const Num rotation = self.isSpinning ? Num(0) : Call(kFn<"radtodeg">, self.angle).num();
  Call(kFn<"draw_sprite_ext">, self.sprite_index, self.image_index, floor(self.x), floor(self.y), self.image_xscale,
       self.image_yscale, rotation, self.image_blend, alpha);
  Call(kFn<"shader_reset">);
  if (self.isDead) {
    self.xspd = 0;
    self.gspd = 0;
  }
}

void DrawGui(CInstance* selfInstance) {
  const Killer self(selfInstance);
  if (!self.isSlow) return;
  // Without a camera there is no screen place to mark.
  if (!instance_exists(ObjectRef(obj_camera))) return;
  const CameraPosition camera;
  Call(kFn<"draw_sprite">, SpriteRef(spr_slowed), 0, ceil(self.x - camera.x), ceil(self.y - camera.y) - 20);
}

}  // namespace game::killer
