// The survivors' Draw event: the after-image trail, then the character in the
// local player's palette through the palette-swap shader, at whole pixels, with
// its ground rotation and half opacity while hurt or hidden; then, in their own
// colours, egg's and sally's shields and tails's charge meter.
#include <cmath>

#include "game/palettes/palettes.h"
#include "game/survivors/survivor.h"

using namespace kwl;

namespace game::survivor {

namespace {

using game::sprite::spr_egg_shield;
using game::sprite::spr_sally_shield;
using game::sprite::spr_sally_exe_shield;
using game::sprite::spr_charge_meter;

const Script scr_effect_fade_quick("kwl_Script_scr_effect_fade_quick");
const Script scr_palette_swap("kwl_Script_scr_palette_swap");

struct Drawn : Survivor {
  using Survivor::Survivor;
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_yscale"> image_yscale{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"depth"> depth{*this};
  Field<"palleteFrom"> palleteFrom{*this};
  Field<"palleteTo"> palleteTo{*this};
};

struct Clock : View {
  Clock() : View(Place::Builtins()) {}
  Field<"current_time"> current_time{*this};
};
const Clock clock;

void AfterImage(const Drawn& self, const Value& from, const Value& to) {
  if (!(self.effectTime > 0)) return;
  self.effectTime -= 1;
  if (std::fmod(self.effectTime.num().real(), 3.0) != 0) return;
  const Value made = scr_effect_fade_quick(self.x, self.y, self.sprite_index, Value());
  // Only an after-image that was made is set up: a draw that ended the game
  // over a missing trail would cost far more than the trail.
  if (made.kindOf() == VALUE_UNDEFINED || IsNoone(made)) return;
  const Drawn image(Place::Of(made));
  image.image_xscale = self.image_xscale;
  image.image_index = self.image_index;
  image.image_speed = 0;
  image.depth = self.depth + 10;
  image.palleteFrom = from;
  image.palleteTo = to;
}

// The shields animate one frame per 30 milliseconds over 41 frames.
Num ShieldFrame() { return std::fmod(clock.current_time.num().real() / 30, 41.0); }

void DrawOnTop(const Drawn& self, Kind kind) {
  if (kind == Kind::Egg && self.isAttacking) {
    Call(kFn<"draw_sprite">, SpriteRef(spr_egg_shield), ShieldFrame(), floor(self.x), floor(self.y));
  } else if (kind == Kind::Sally && self.shieldTimer > 0) {
    const int32_t sprite = self.revivalTimes >= 2 ? spr_sally_exe_shield : spr_sally_shield;
    Call(kFn<"draw_sprite">, SpriteRef(sprite), ShieldFrame(), floor(self.x), floor(self.y));
  } else if (kind == Kind::Tails && self.attackCharge > 0) {
    // The charge as a percentage of 3.5 seconds at 60 steps a second.
    const Num percent = floor(self.attackCharge / 60 / 3.5 * 100);
    Call(kFn<"draw_sprite_ext">, SpriteRef(spr_charge_meter), percent, self.x + self.image_xscale * 24, self.y,
         self.image_xscale, 1, 0, 16777215, 1);
  }
}

}  // namespace

void Draw(CInstance* selfInstance, Kind kind) {
  const Drawn self(selfInstance);
  const Value from = global.palleteFrom.value(), to = global.palleteTo.value();
  AfterImage(self, from, to);
  scr_palette_swap(from, to);
  Num rotation = 0;
  if (kind == Kind::Tails && self.attackCharge > 0) {
    rotation = 0;
  } else if (!self.isSpinning) {
    rotation = Call(kFn<"radtodeg">, self.angle).num();
  }
  Num alpha = self.image_alpha;
  if (self.hurttime > 0 || self.isHiding) alpha = 0.5;
  Call(kFn<"draw_sprite_ext">, self.sprite_index, self.image_index, floor(self.x), floor(self.y), self.image_xscale,
       self.image_yscale, rotation, self.image_blend, alpha);
  Call(kFn<"shader_reset">);
  DrawOnTop(self, kind);
}

}  // namespace game::survivor
