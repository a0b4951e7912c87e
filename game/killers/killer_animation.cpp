// The killers' animation: the pre-draw turns the state into the sprite of the
// killer table (the exe's invisible look while it is invisible), the playback
// rate and the frame rules, and ends a finished attack or stomp landing; the
// animation end loops the idle animation's last frames and repeats an emote
// while its key is held.
#include "game/killers/killer.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game::killer {

namespace {

struct Tables : View {
  Tables() : View(Place::Global()) {}
  Field<"player_exesanims"> player_exesanims{*this};
};

struct Animated : Killer {
  using Killer::Killer;
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_speed"> image_speed{*this};
};

// Per killer: the key into the killer table, the idle loop's length and the
// frame at which emote 1 restarts.
struct Params {
  int table;
  int idleLoop;
  int emoteOneRestart;
};
Params ParamsOf(Kind kind) {
  switch (kind) {
    case Kind::Exe: return {0, 25, 0};
    case Kind::Exeller: return {3, 48, 0};
    case Kind::Exetior: return {2, 14, 17};
  }
  return {0, 25, 0};
}

bool AtLastFrame(const Animated& self) { return self.image_index >= self.image_number - 1; }

void EndAttack(const Animated& self) {
  self.xspd = self.xspd * 0.7;
  self.gspd = self.gspd * 0.7;
  self.isAttacking = false;
}

void Fall(const Animated& self, Kind kind) {
  if (kind == Kind::Exe) {
    self.image_speed = 0.1;
    if (AtLastFrame(self)) self.image_index = self.image_number - 1;
    if (self.xspd > 0) {
      self.image_xscale = 1;
    } else if (self.xspd < 0) {
      self.image_xscale = -1;
    }
    return;
  }
  self.image_speed = kind == Kind::Exeller ? 1 : 0.1;
  self.image_index = self.yspd > 0 ? 1 : 0;
}

// The rows of the states beyond the shared ones (20 and 21 differ by killer).
void OwnStates(const Animated& self, Kind kind, const Num& state) {
  if (state == 20) {
    if (kind == Kind::Exeller) self.image_speed = 0.8;
    if (kind == Kind::Exetior) self.image_speed = 1;
  } else if (state == 21 && kind == Kind::Exetior) {
    self.image_speed = 1;
    if (AtLastFrame(self)) {
      self.canMove = true;
      self.isStomping = false;
    }
  }
}

}  // namespace

void PreDraw(CInstance* selfInstance, Kind kind) {
  const Animated self(selfInstance);
  const Params params = ParamsOf(kind);
  const Value sprites = Call(kFn<"ds_map_find_value">, Tables().player_exesanims.value(), params.table);
  const bool invisible = kind == Kind::Exe && self.invisTimer > 0;
  // The entry of a state the table lacks is no sprite: the sprite stays.
  const Num state = self.state;
  const Num entry = state + (invisible ? 20 : 0);
  if (Call(kFn<"is_array">, sprites).truthy() && entry >= 0 && entry < array_length(sprites)) {
    self.sprite_index = array_get(sprites, Real_ToInt32(entry.real()));
  }
  if (state == 0) {
    self.image_speed = 1;
  } else if (state == 1) {
    self.image_speed = abs(self.xspd) / self.maxHSpeed;
  } else if (state == 2 || state == 3) {
    self.image_speed = max(abs(self.xspd) / 20, 0.5);
  } else if (state == 4) {
    Fall(self, kind);
  } else if (state == 5 || state == 19) {
    self.image_speed = 0;
    self.image_index = 0;
  } else if (state == 7 || state == 8) {
    self.image_speed = 0.2;
    if (self.image_index >= 1) self.image_index = 1;
  } else if (state == 9 || state == 10 || state == 11 || state == 17 || state == 18) {
    self.image_speed = 0.8;
  } else if (state == 12) {
    self.image_speed = abs(self.xspd) / 5;
  } else if (state == 13) {
    self.image_xscale = self.edgeDir;
    self.image_speed = 1;
  } else if (state == 14) {
    self.image_speed = 2;
    if (AtLastFrame(self)) EndAttack(self);
  } else if (state == 15) {
    self.image_speed = 0.8;
    if (AtLastFrame(self)) {
      EndAttack(self);
      self.isJumping = false;
    }
  } else if (state == 16) {
    self.image_speed = 0.5;
  } else {
    OwnStates(self, kind, state);
  }
}

void AnimationEnd(CInstance* selfInstance, Kind kind) {
  const Animated self(selfInstance);
  const Num state = self.state;
  if (state == 0) {
    self.image_index = self.image_number - ParamsOf(kind).idleLoop;
    return;
  }
  // Only the playing emote's key is tested.
  Num key;
  int restart = 0;
  if (state == 9) {
    key = global.KeyEm1.num();
    restart = ParamsOf(kind).emoteOneRestart;
  } else if (state == 10) {
    key = global.KeyEm2.num();
  } else if (state == 11) {
    key = global.KeyEm3.num();
  } else {
    return;
  }
  if (keyboard_check(key)) {
    self.image_index = restart;
    return;
  }
  self.image_index = 0;
  self.state = 0;
  self.emotion = false;
}

}  // namespace game::killer
