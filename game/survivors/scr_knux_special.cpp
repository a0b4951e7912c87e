// scr_knux_special: knux's abilities, run once per step by the movement script
// (specialFunc). The glide (jump key in the air, held) carries it at a steered
// speed and a slow fall for at most 300 gliding steps counted across glides;
// the punch (attack key) pushes it forwards until the object ends the
// animation. The glide owns the release of a wall cling: whenever it is not
// gliding, a cling that the collision scripts set is let go.
#include "game/survivors/survivor.h"

using namespace kwl;

namespace game {

namespace {

using game::sound::snd_attack;

void ReleaseCling(const Survivor& self) {
  if (self.isStuck) {
    self.canMove = true;
    self.isStuck = false;
  }
}

void EndGlide(const Survivor& self) {
  self.isGliding = false;
  ReleaseCling(self);
}

// The glide keeps image_xscale at 1, so the frame alone shows the direction:
// a speed outside -5..5 keeps the last frame.
void GlideFrame(const Survivor& self) {
  const Num speed = floor(self.glide_xspd);
  if (speed == 5 || speed == 4 || speed == 3 || speed == 2) {
    self.image_index = 0;
  } else if (speed == 1) {
    self.image_index = 1;
  } else if (speed == 0) {
    self.image_index = 2;
  } else if (speed == -1) {
    self.image_index = 3;
  } else if (speed == -2 || speed == -3 || speed == -4 || speed == -5) {
    self.image_index = 4;
  }
}

void Glide(const Survivor& self, bool controls) {
  self.isAttacking = false;
  self.glideTimeout += 1;
  if (self.glideTimeout >= 300) {
    self.glideTimeout = 0;
    EndGlide(self);
  }
  if (controls && keyboard_check(global.KeyA)) {
    // Clinging to a wall: the glide holds, unsteered.
    if (!self.isStuck) {
      if (keyboard_check(global.KeyLeft)) {
        if (self.glide_xspd > -5) self.glide_xspd -= 2 * self.acc;
      } else if (keyboard_check(global.KeyRight)) {
        if (self.glide_xspd < 5) self.glide_xspd += 2 * self.acc;
      }
      GlideFrame(self);
    }
  } else {
    EndGlide(self);
  }
  self.image_xscale = 1;
  self.yspd = 1;
  self.xspd = self.glide_xspd.value();
}

}  // namespace

}  // namespace game

RValue* kwl_Script_scr_knux_special(CInstance* selfInstance, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Survivor self(selfInstance);
  const bool controls = bool(global.playerControls);
  if (self.redRingTimer > 0) {
    if (self.attackTimer <= 2) self.attackTimer = 2;
    if (self.glideTimer <= 2) self.glideTimer = 2;
    self.isAttacking = false;
  }
  if (self.isHiding) {
    if (self.attackTimer <= 120) self.attackTimer = 120;
    if (self.glideTimer <= 120) self.glideTimer = 120;
    self.isAttacking = false;
  }
  if (controls && keyboard_check_pressed(global.KeyA) && !self.isGrounded && !self.isGliding && self.glideTimer <= 0) {
    self.isAttacking = false;
    self.isJumping = false;
    self.isSpinning = false;
    self.isGliding = true;
    self.glideTimer = 900;
    self.glide_xspd = self.image_xscale * 5;
  }
  if (controls && keyboard_check_pressed(global.KeyB) && self.attackTimer <= 0) {
    if (keyboard_check(global.KeyLeft)) {
      self.image_xscale = -1;
    } else if (keyboard_check(global.KeyRight)) {
      self.image_xscale = 1;
    }
    self.image_index = 0;
    self.attackTimer = self.revivalTimes >= 2 ? 300 : 1200;
    self.isAttacking = true;
    PlayAndEmit(snd_attack);
  }
  if (self.isAttacking) {
    if (self.isGliding) EndGlide(self);
    self.gspd = 0;
    self.xspd = self.image_xscale * (self.isGrounded ? 0.5 : 2);
  }
  if (self.isGrounded || self.isHurt) EndGlide(self);
  if (self.isGliding) {
    Glide(self, controls);
  } else {
    ReleaseCling(self);
  }
  if (self.attackTimer > 0) self.attackTimer -= 1;
  if (self.glideTimer > 0 && !self.isGliding) self.glideTimer -= 1;
  return result;
}

// The top-level code of the script file: the script as a method variable of
// the global object.
RValue* kwl_GlobalScript_scr_knux_special(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  BindScripts(self, {{kVar<"scr_knux_special">, kwl_Script_scr_knux_special}});
  return result;
}
