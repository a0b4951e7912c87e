// Chaos's pre-draw: the sprite of its state from the killer table (the slime
// form's rows once the transformation has played), the playback rate and frame
// rules of each state; a finished ground attack ends and a finished
// transformation turns the slime sprites on.
#include <cmath>

#include "game/killers/killer.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game::killer {

namespace {

// The key of this killer's sprite list in player_exesanims, equal to the place of obj_chaos in
// kObjects.
constexpr int kChaosTable = 1;
// Distance from a state's normal row to its slime row: state 2 uses entry 2, or 27 as slime.
constexpr int kSlimeRows = 25;

struct Tables : View {
  Tables() : View(Place::Global()) {}
  Field<"player_exesanims"> player_exesanims{*this};
};

struct Animated : Killer {
  using Killer::Killer;
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_speed"> image_speed{*this};
};

struct Clock : View {
  Clock() : View(Place::Builtins()) {}
  Field<"current_time"> current_time{*this};
};

// image_index can be fractional, so with 6 frames this holds from 5.0 on.
bool AtLastFrame(const Animated& self) { return self.image_index >= self.image_number - 1; }
// Has to run on each pre-draw, because the playback rate stays above 0 and keeps pushing the frame
// on.
void HoldLastFrame(const Animated& self) {
  if (AtLastFrame(self)) self.image_index = self.image_number - 1;
}
// Grows with speed but never drops below 0.6: xspd 20 gives 1.2, 15 gives 0.9, and 10 or less
// gives 0.6.
Num RunRate(const Animated& self) { return max(abs(self.xspd) / 20, 0.5) * 1.2; }

}  // namespace

// The sprite is chosen before the frame rules, since image_number then counts the frames of the
// new sprite.
void ChaosPreDraw(CInstance* selfInstance) {
  const Animated self(selfInstance);
  // The timer alone switches the playback rates; the slime rows also wait for slimeAnim, so the
  // transformation itself plays from the normal rows.
  const bool slime = self.slimeTimer > 0;
  const Num state = self.state;
  const Num entry = state + (slime && self.slimeAnim ? kSlimeRows : 0);
  const Value sprites = Call(kFn<"ds_map_find_value">, Tables().player_exesanims.value(), kChaosTable);
  // The entry of a state the table lacks is no sprite: the sprite stays.
  if (Call(kFn<"is_array">, sprites).truthy() && entry >= 0 && entry < array_length(sprites)) {
    self.sprite_index = array_get(sprites, Real_ToInt32(entry.real()));
  }
  if (state == 0 || state == 9 || state == 10 || state == 11) {
    self.image_speed = 1;
  } else if (state == 1) {
    // Relative to top speed: at maxHSpeed the rate is 1.8, or 2.5 as slime.
    self.image_speed = abs(self.xspd) / self.maxHSpeed * (slime ? 2.5 : 1.8);
  } else if (state == 2) {
    self.image_speed = slime ? Num(2.6) : RunRate(self);
  } else if (state == 3) {
    if (slime) {
      self.image_speed = 1.3;
      HoldLastFrame(self);
    } else {
      self.image_speed = RunRate(self);
    }
  } else if (state == 4) {
    self.image_speed = 1;
    // The frame shows the direction of travel, 1 while yspd is positive and 0 otherwise, and is
    // set again on every pre-draw.
    self.image_index = self.yspd > 0 ? 1 : 0;
  } else if (state == 5 || state == 20) {
    if (slime) {
      self.image_speed = 1;
    } else {
      self.image_speed = 0;
      self.image_index = 0;
    }
  } else if (state == 7 || state == 8) {
    self.image_speed = 0.2;
    // Plays slowly from frame 0 to frame 1 and stays there.
    if (self.image_index >= 1) self.image_index = 1;
  } else if (state == 12) {
    self.image_speed = abs(self.xspd) / 5;
  } else if (state == 13) {
    self.image_xscale = self.edgeDir;
    self.image_speed = 1;
  } else if (state == 14) {
    self.image_speed = 2;
    if (AtLastFrame(self)) {
      // Repeats on each pre-draw spent at the last frame in this state, so a speed of 10 becomes
      // 7, then 4.9.
      self.xspd = self.xspd * 0.7;
      self.gspd = self.gspd * 0.7;
      self.isAttacking = false;
    }
  } else if (state == 15) {
    // At rest sign would give 0 and squash the sprite to no width, so the last facing is kept.
    if (abs(self.xspd) > 0) self.image_xscale = sign(self.xspd);
    self.image_speed = 0.8;
  } else if (state == 16) {
    self.image_speed = 0.5;
  } else if (state == 17 || state == 18) {
    self.image_speed = 1;
    HoldLastFrame(self);
  } else if (state == 19) {
    self.image_speed = 1;
    // The last five frames loop.
    if (AtLastFrame(self)) self.image_index = self.image_number - 5;
  } else if (state == 21 || state == 22) {
    self.image_xscale = self.stuckDir;
    if (self.stuckTimer >= 15) {
      // Driven by the clock, not image_speed: the frame flips between 0 and 1 every 10 ms. At 1234
      // ms, 123.4 mod 2 = 1.4, which is frame 1.
      self.image_index = Num(std::fmod(Clock().current_time.num().real() / 10, 2.0));
    } else {
      self.image_index = 2;
    }
  } else if (state == 23 || state == 24) {
    self.image_speed = 1;
    // Takes effect on the next pre-draw, as this one's entry is already chosen.
    if (AtLastFrame(self)) self.slimeAnim = true;
  }
}

}  // namespace game::killer
