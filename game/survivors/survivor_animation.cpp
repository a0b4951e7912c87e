// The survivors' pre-draw event: the sprite of the animation state from the
// survivor table (the exe form's once revived twice), and the state's playback
// rate and frame rules. States that end an action clear the flag that selects
// them when their animation reaches its last frame.
#include "game/survivors/survivor.h"

using namespace kwl;

namespace game::survivor {

namespace {

using game::room::room_marijuna;
using game::sprite::spr_knux_idle_marijuna;

// Both maps are read through this view when PreDraw needs them, and revivalTimes picks which one.
// Each is keyed by CharacterNumber and yields an array indexed by state, so a sprite lookup goes
// from map to character to state number.
struct Tables : View {
  Tables() : View(Place::Global()) {}
  Field<"player_anims"> player_anims{*this};
  Field<"player_eanims"> player_eanims{*this};
};
const Tables tables;

struct Animated : Survivor {
  using Survivor::Survivor;
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"image_number"> image_number{*this};
};

int CharacterNumber(Kind kind) {
  switch (kind) {
    case Kind::Tails: return 1;
    case Kind::Knux: return 2;
    case Kind::Egg: return 3;
    case Kind::Amy: return 4;
    case Kind::Cream: return 5;
    case Kind::Sally: return 6;
  }
  return 0;
}

// image_index can be fractional, so the test is a range: with 8 frames it holds from 7.0 up,
// before the animation wraps. A one-frame sprite passes at index 0, which ends its action at once.
bool AtLastFrame(const Animated& self) { return self.image_index >= self.image_number - 1; }
void HoldLastFrame(const Animated& self) {
  if (AtLastFrame(self)) self.image_index = self.image_number - 1;
}
void HoldFrameOne(const Animated& self) {
  if (self.image_index >= 1) self.image_index = 1;
}
void RiseFallFrame(const Animated& self) { self.image_index = self.yspd > 0 ? 1 : 0; }
void RunRate(const Animated& self) { self.image_speed = max(abs(self.xspd) / 20, 0.5); }

// States 1, 3, 4, 5, 7, 8 and 14 to 16: the recipes that differ by character.
void CharacterRecipe(const Animated& self, Kind kind, int state) {
  switch (state) {
    case 1:
      // At half of maxHSpeed tails plays at 0.5 and the others at 0.7; at rest tails stops while
      // they still play at 0.2. maxHSpeed is the divisor, so it must not be zero.
      self.image_speed = kind == Kind::Tails ? abs(self.xspd) / self.maxHSpeed : 0.2 + abs(self.xspd) / self.maxHSpeed;
      return;
    case 3:
      if (kind == Kind::Amy) {
        self.image_speed = 1.1;
        if (AtLastFrame(self)) self.isJumping = false;
      } else if (kind == Kind::Egg) {
        RiseFallFrame(self);
      } else if (kind == Kind::Sally) {
        if (self.yspd > 0) {
          self.image_speed = 1;
          HoldLastFrame(self);
        } else {
          self.image_speed = 0;
        }
      } else {
        RunRate(self);
      }
      return;
    case 4:
      if (kind == Kind::Amy || kind == Kind::Egg || kind == Kind::Sally) {
        self.image_index = 0;
      } else {
        RiseFallFrame(self);
      }
      return;
    case 5:
      if (kind == Kind::Egg || kind == Kind::Sally) {
        self.image_speed = 0.4;
      } else {
        self.image_speed = 0;
        self.image_index = 0;
      }
      return;
    case 7:
    case 8:
      if (kind == Kind::Egg || kind == Kind::Sally) {
        self.image_speed = 1;
        HoldLastFrame(self);
      } else {
        self.image_speed = kind == Kind::Tails ? 0.2 : 1;
        HoldFrameOne(self);
      }
      return;
    default: break;
  }
  // States 14 to 16 mean different things for different characters, so they are resolved by kind
  // first. A pair without a branch, such as egg in state 14, keeps the playback rate set earlier.
  switch (kind) {
    case Kind::Amy:
      if (state == 14) {
        self.image_speed = 0.3;
        // isAttacking also makes Guarded in the Step event refuse touches, so this animation's
        // rate and length help decide how long amy is protected.
        if (AtLastFrame(self)) self.isAttacking = false;
      } else if (state == 15) {
        self.image_speed = 0.3;
        if (AtLastFrame(self)) self.isHJ = false;
      }
      return;
    case Kind::Cream:
      if (state == 14) {
        self.image_speed = 0.3;
      } else if (state == 15) {
        self.image_speed = 0.5;
        HoldLastFrame(self);
      }
      return;
    case Kind::Knux:
      if (state == 14) {
        self.image_speed = 0.1;
        if (AtLastFrame(self)) self.isAttacking = false;
      } else if (state == 15) {
        self.image_speed = 1.5;
        if (AtLastFrame(self)) {
          // Both flags go together: EndStep would choose state 14 if isAttacking stayed set with
          // isGrounded cleared.
          self.isAttacking = false;
          self.isGrounded = false;
        }
      } else if (state == 16) {
        self.image_speed = 0;
        self.image_xscale = 1;
      }
      return;
    case Kind::Sally:
      if (state == 14) {
        self.image_speed = 1;
        if (AtLastFrame(self)) {
          self.isAttacking = false;
          // The attack sprite is still drawn this frame, because the state changes at the next End
          // Step, so the index is pinned to its last frame.
          self.image_index = self.image_number - 1;
        }
      } else if (state == 15) {
        self.image_speed = 0;
      }
      return;
    case Kind::Tails:
      if (state == 14) {
        self.image_speed = 2;
      } else if (state == 16) {
        self.image_speed = 0;
        self.image_index = 0;
      }
      return;
    case Kind::Egg: return;
  }
}

}  // namespace

void PreDraw(CInstance* selfInstance, Kind kind) {
  const Animated self(selfInstance);
  const Value table = self.revivalTimes >= 2 ? tables.player_eanims.value() : tables.player_anims.value();
  const Value sprites = Call(kFn<"ds_map_find_value">, table, CharacterNumber(kind));
  // The builtin's own read: a state past the array or a character the table
  // lacks raises its errors.
  self.sprite_index = Call(kFn<"array_get">, sprites, self.state.value());
  if (kind == Kind::Knux && self.revivalTimes < 2 && self.state == 0 && builtin.room == room_marijuna) {
    self.sprite_index = SpriteRef(spr_knux_idle_marijuna);
  }
  // The playback rules run after the sprite is assigned because image_number follows sprite_index;
  // the last-frame tests must measure the new sprite.
  const Num state = self.state;
  if (state == 0 || state == 9 || state == 10 || state == 11) {
    self.image_speed = 1;
  } else if (state == 2) {
    RunRate(self);
  } else if (state == 6) {
    if (self.revivalTimes >= 2) {
      self.image_speed = 0.5;
    } else {
      // State 6 covers death and shock. The animation stays frozen in the air, plays once on the
      // ground and then holds its last frame.
      self.image_speed = self.isGrounded ? 1 : 0;
      HoldLastFrame(self);
    }
  } else if (state == 12) {
    self.image_speed = abs(self.xspd) / 5;
  } else if (state == 13) {
    self.image_xscale = self.edgeDir;
    self.image_speed = 1;
  } else {
    // Comparing against a list turns the Num into a plain int for the switch. States 17 and 18,
    // which EndStep can also set, match nothing here and keep the earlier rate.
    for (int s : {1, 3, 4, 5, 7, 8, 14, 15, 16}) {
      if (state == s) CharacterRecipe(self, kind, s);
    }
  }
}

}  // namespace game::survivor
