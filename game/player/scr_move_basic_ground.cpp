// scr_move_basic on the ground: the ledge balance probe, crouching and looking
// up, rolls, walking with its turn-around braking and friction, the slope force,
// and the speeds along the floor.
#include "game/player/scr_move_basic.h"

using namespace kwl;

namespace game::move_basic {

namespace {

// Whether the left or right key is held (and the player controls the character).
bool HeldLeft() { return global.playerControls && keyboard_check(global.KeyLeft); }
bool HeldRight() { return global.playerControls && keyboard_check(global.KeyRight); }

}  // namespace

void LedgeBalance(const Player& self) {
  if (!(self.isGrounded && abs(self.xspd) <= 0 && !(obj_player_sensorBL.coll && obj_player_sensorBR.coll))) {
    self.isOnEdge = false;
    return;
  }
  // The foot the player stands on; the probe looks for the drop from its far side.
  int32_t sensor = -1;
  if (obj_player_sensorBL.coll) {
    sensor = object::obj_player_sensorBL;
  } else if (obj_player_sensorBR.coll) {
    sensor = object::obj_player_sensorBR;
  }
  if (sensor < 0) return;
  bool found = false;
  Num dir = 1;
  const Num first = sensor == object::obj_player_sensorBR ? -8 : 8;
  const Num step = sensor == object::obj_player_sensorBR ? 1 : -1;
  With(ObjectRef(sensor), [&](CInstance* sensorInstance) {
    const Sensor foot(sensorInstance);
    for (Num i = first; i != first + step * 16; i += step) {
      bool solid = false;
      for (Num j = 0; j < 16 && !solid; j += 1) {
        solid = place_meeting(foot.x + i, foot.y + j, ObjectRef(object::obj_floor_parent));
      }
      if (!solid) {
        found = true;
        dir = sign(i);
        break;
      }
    }
    return true;
  });
  self.isOnEdge = found;
  self.edgeDir = dir >= 0 ? 1 : -1;
}

void GroundHandling(const Player& self) {
  self.isJumping = false;
  // Crouch, or start a roll at speed.
  if (global.playerControls && self.canLookDown && keyboard_check(global.KeyDown)) {
    if (self.gspd == 0) {
      self.isLookingDown = true;
      self.gspd = 0;
    } else if (abs(self.gspd) >= 2 && !self.isSpinning && self.canSpin) {
      PlayAndEmit(195);
      self.isSpinning = true;
    }
  }
  if (global.playerControls && self.canLookUp && keyboard_check(global.KeyUp) && self.gspd == 0) {
    self.isLookingUp = true;
    self.gspd = 0;
  }
  if (!self.isSpinning && !self.isLookingDown && !self.isLookingUp) {
    // Walking: braking 0.5 through 0 snaps to the turn-around speed; the keys never
    // push past maxHSpeed, nor slow a faster speed in their own direction.
    if (HeldLeft()) {
      if (self.gspd < 0) self.image_xscale = -1;
      if (self.gspd > 0) {
        self.gspd -= 0.5;
        if (self.gspd <= 0) self.gspd = -0.5;
      } else if (self.gspd > -self.maxHSpeed) {
        self.gspd -= self.acc;
        if (self.gspd <= -self.maxHSpeed) self.gspd = -self.maxHSpeed;
      }
    } else if (HeldRight()) {
      if (self.gspd > 0) self.image_xscale = 1;
      if (self.gspd < 0) {
        self.gspd += 0.5;
        if (self.gspd >= 0) self.gspd = 0.5;
      } else if (self.gspd < self.maxHSpeed) {
        self.gspd += self.acc;
        if (self.gspd >= self.maxHSpeed) self.gspd = self.maxHSpeed;
      }
    } else {
      self.gspd -= min(abs(self.gspd), self.acc) * sign(self.gspd);
    }
  }
  if (self.isSpinning) {
    // Rolling: braking against the held key ends the roll through 0; roll
    // friction always applies.
    if (HeldLeft() && self.gspd > 0) {
      self.gspd -= 0.125;
      if (self.gspd <= 0) self.isSpinning = false;
    } else if (HeldRight() && self.gspd < 0) {
      self.gspd += 0.125;
      if (self.gspd >= 0) self.isSpinning = false;
    }
    self.gspd -= min(abs(self.gspd), 0.0234375) * sign(self.gspd);
  }
  // The slope force, then the speeds along the floor.
  if (!self.isSpinning) {
    self.gspd -= sin(self.angle) * 0.125;
  } else {
    self.gspd -= sin(self.angle) * 0.225;
  }
  self.xspd = self.gspd * cos(self.angle);
  self.yspd = -self.gspd * sin(self.angle);
  if (self.gspd == 0) self.isSpinning = false;
}

}  // namespace game::move_basic
