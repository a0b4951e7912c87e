// obj_player_puppet's drawing in the room: draw begin picks the sprite of the
// player's character and state from the game's animation tables; draw leaves
// the after-image trail, draws the body in the player's palette and then the
// overlays (potato timer, cheat marker, zipline handle, tails's charge meter,
// egg's field, sally's shield) in their own colours.
#include <cmath>

#include "game/puppets/puppet.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game {

namespace {

using game::sprite::spr_potato;
using game::sprite::spr_potato_seconds;
using game::sprite::spr_cheat_marker;
using game::sprite::spr_zipline_handle;
using game::sprite::spr_charge_meter;
using game::sprite::spr_egg_shield;
using game::sprite::spr_sally_shield;
using game::sprite::spr_sally_exe_shield;
using game::object::obj_chaos_kapla;
constexpr int kSlimeOffset = 25;

const Script scr_effect_fade_quick("kwl_Script_scr_effect_fade_quick");
const Script scr_palette_swap("kwl_Script_scr_palette_swap");

struct Tables : View {
  Tables() : View(Place::Global()) {}
  Field<"player_anims"> player_anims{*this};
  Field<"player_eanims"> player_eanims{*this};
  Field<"player_exesanims"> player_exesanims{*this};
};
const Tables tables;

struct Clock : View {
  Clock() : View(Place::Builtins()) {}
  Field<"current_time"> current_time{*this};
};
const Clock clock;

struct Drawn : Puppet {
  using Puppet::Puppet;
  Field<"image_yscale"> image_yscale{*this};
  Field<"image_alpha"> image_alpha{*this};
};

struct AfterImage : View {
  using View::View;
  Field<"depth"> depth{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"palleteFrom"> palleteFrom{*this};
  Field<"palleteTo"> palleteTo{*this};
};

// The zipline state of each character and how far above the feet its hands
// are; the killers by exeCharacter, then the survivors 1 to 6.
struct Zipline {
  int state, height;
};
constexpr Zipline kKillerZipline[4] = {{19, 22}, {20, 22}, {19, 22}, {19, 22}};
constexpr Zipline kSurvivorZipline[7] = {{0, 0}, {16, 11}, {17, 22}, {15, 25}, {17, 21}, {16, 8}, {17, 18}};

// The sprite at `index` of the table's entry for `key`, or nothing when the
// entry is not an array or the index lies outside it.
bool Pick(const Drawn& self, const Value& table, const Num& key, const Num& index) {
  const Value sprites = Call(kFn<"ds_map_find_value">, table, key);
  if (!Call(kFn<"is_array">, sprites).truthy()) return false;
  if (index < 0 || index >= array_length(sprites)) return false;
  self.sprite_index = array_get(sprites, Real_ToInt32(index.real()));
  return true;
}

void Trail(const Drawn& self) {
  const double timer = self.effectTimer.num().real();
  if (self.character == 0 && self.exeCharacter == 1) {
    const double r = Call(kFn<"irandom_range">, 5, 6).num().real();
    if (std::fmod(timer, r) == 0) {
      const Num dx = Call(kFn<"irandom_range">, -8, 8).num();
      instance_create_depth(self.x + dx, self.y, self.depth + 10, ObjectRef(obj_chaos_kapla));
    }
  }
  if (std::fmod(timer, 3.0) == 0) {
    const Value made = scr_effect_fade_quick(self.x, self.y, self.sprite_index);
    // Only an after-image that was made is set up.
    if (made.kindOf() != VALUE_UNDEFINED && !IsNoone(made)) {
      const AfterImage image(Place::Of(made));
      image.depth = self.depth + 1;
      image.image_xscale = self.image_xscale;
      image.image_index = self.image_index;
      image.image_speed = 0;
      image.palleteFrom = self.fromPallete.value();
      image.palleteTo = self.toPallete.value();
    }
  }
  self.effectTimer += 1;
}

// The shields animate one frame per 30 milliseconds over 41 frames.
Num ShieldFrame() { return std::fmod(clock.current_time.num().real() / 30, 41.0); }

void Overlays(const Drawn& self) {
  const Num character = self.character;
  Zipline zip{};
  if (character == 0) {
    const Num killer = self.exeCharacter;
    bool known = false;
    for (int k = 0; k < 4 && !known; ++k) {
      if (killer == k) {
        zip = kKillerZipline[k];
        known = true;
      }
    }
    if (!known) return;
  } else {
    bool known = false;
    for (int k = 1; k <= 6 && !known; ++k) {
      if (character == k) {
        zip = kSurvivorZipline[k];
        known = true;
      }
    }
    if (!known) return;
  }
  if (self.state == zip.state) {
    Call(kFn<"draw_sprite">, SpriteRef(spr_zipline_handle), 0, floor(self.x) - 12, floor(self.y) - zip.height - 19);
  }
  if (character == 1 && self.tailsCharge > 0) {
    // The charge as a percentage of 5 seconds at 60 steps a second, in this
    // order so that the frame falls as the game's own arithmetic makes it.
    const double percent = std::floor(self.tailsCharge.num().real() / 60 / 5 * 100);
    Call(kFn<"draw_sprite_ext">, SpriteRef(spr_charge_meter), percent, self.x + self.image_xscale * 24, self.y,
         self.image_xscale, 1, 0, 16777215, 1);
  } else if (character == 3 && self.isAttacking) {
    Call(kFn<"draw_sprite">, SpriteRef(spr_egg_shield), ShieldFrame(), floor(self.x), floor(self.y));
  } else if (character == 6 && self.sallyShield) {
    const int32_t sprite = self.revivalTimes >= 2 ? spr_sally_exe_shield : spr_sally_shield;
    Call(kFn<"draw_sprite">, SpriteRef(sprite), ShieldFrame(), floor(self.x), floor(self.y));
  }
}

}  // namespace

}  // namespace game

using namespace game;

void kwl_Object_obj_player_puppet_Draw_72(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Drawn p(self);
  if (p.character == -1) return;
  if (p.potater) {
    p.sprite_index = SpriteRef(spr_potato);
    return;
  }
  if (p.character == 0) {
    const Num index = p.state + (p.slimeMode ? kSlimeOffset : 0);
    Pick(p, tables.player_exesanims.value(), p.exeCharacter, index);
    return;
  }
  const Value table = p.revivalTimes >= 2 ? tables.player_eanims.value() : tables.player_anims.value();
  Pick(p, table, p.character, p.state);
}

void kwl_Object_obj_player_puppet_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Drawn p(self);
  if (p.effect) Trail(p);
  if (p.character == 2 && p.state == 16) p.image_xscale = 1;
  scr_palette_swap(p.fromPallete.value(), p.toPallete.value());
  const Value body = p.is_cheating ? Value(SpriteRef(spr_potato)) : p.sprite_index.value();
  const Num alpha = p.isHurt || p.isHiding ? Num(0.5) : Num(p.image_alpha);
  Call(kFn<"draw_sprite_ext">, body, p.image_index, floor(p.x), floor(p.y), p.image_xscale, p.image_yscale, p.angle,
       p.image_blend, alpha);
  Call(kFn<"shader_reset">);
  if (p.potater) Call(kFn<"draw_sprite">, SpriteRef(spr_potato_seconds), p.potatoTimer, floor(p.x), floor(p.y));
  if (p.is_cheating) Call(kFn<"draw_sprite">, SpriteRef(spr_cheat_marker), 0, p.x, p.y);
  Overlays(p);
}
