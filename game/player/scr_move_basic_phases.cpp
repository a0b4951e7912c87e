// scr_move_basic while the player is dead, hurt or boosted (each ends the
// movement step; the collision pass still runs), and the bounce countdown that
// sits between them.
#include "game/player/scr_move_basic.h"

using namespace kwl;

namespace game::move_basic {

void Dead(const Player& self) {
  obj_level.hideFade = 0;
  if (self.redRingTimer > 0) {
    audio_stop_sound(SoundRef(sound::snd_redring_loop));
    instance_destroy(ObjectRef(object::obj_redring_screen));
    self.redRingTimer = 0;
  }
  self.emotion = false;
  self.isZipline = false;
  self.isAttacking = false;
  self.isBoosting = false;
  self.isHiding = false;
  if (global.character == 6) {
    self.isAttacking = false;
    self.isSliding = false;
    if (self.shieldTimer > 0) self.shieldTimer = 0;
  }
  if (global.character == 5) {
    self.dashing = 0;
    self.ringsSpawn = 0;
  }
  // The body slides by xspd alone: friction on both speeds, then the slope.
  self.gspd -= min(abs(self.gspd), self.acc) * sign(self.gspd);
  self.xspd -= min(abs(self.xspd), self.acc) * sign(self.xspd);
  self.xspd -= sin(self.angle) * 0.225;
}

void BounceCountdown(const Player& self) {
  self.bounceTimer -= 1;
  if (self.bounceTimer > 0 && self.isGrounded) self.bounceTimer = -1;
  if (self.bounceTimer == 0) {
    if (global.character != 0) {
      self.isJumping = false;
      self.isSpinning = false;
    }
    if (self.isGrounded) self.bounceTimer = -1;
  }
}

void Hurt(const Player& self) {
  const Num character = global.character;
  if (character == 0) {
    const Num killer = global.exeCharacter;
    if (killer == 0) {
      self.isAttacking = false;
    } else if (killer == 1) {
      self.isAttacking = false;
      if (self.slimeTimer > 0) self.slimeTimer = 0;
      if (self.stuckTimer > 0) {
        self.canMove = true;
        self.stuckTimer = 0;
      }
      self.stuckDashTimer = 0;
    } else if (killer == 2) {
      self.isAttacking = false;
      self.isStomping = false;
    } else if (killer == 3) {
      self.isAttacking = false;
    }
  } else if (character == 1) {
    self.attackAfter = 0;
  } else if (character == 5) {
    self.dashing = 0;
    self.ringsSpawn = 0;
  } else if (character == 6) {
    self.isAttacking = false;
    self.isSliding = false;
  }
  self.gspd = 0;
  // Landed slowly enough: the hurt ends, but the rest still runs in this step.
  if (self.xspd > -1 && self.xspd < 1 && self.isGrounded) self.isHurt = false;
  if (self.xspd > 0) {
    self.xspd -= 0.06;
  } else {
    self.xspd += 0.06;
  }
  self.yspd += 0.08;
  self.isBoosting = false;
  self.emotion = false;
}

void Boost(const Player& self) {
  if (self.effectTime <= 0) self.effectTime = 16;
  const Num character = global.character;
  if (character == 2) {
    self.isGliding = false;
    if (self.isStuck) {
      self.canMove = true;
      self.isStuck = false;
    }
  } else if (character == 6) {
    if (self.shieldTimer > 0) self.shieldTimer = 0;
  } else if (character == 3) {
    if (self.shieldRechrage < 0) self.shieldRechrage = -90;
    self.isAttacking = false;
  }
  if (character == 0 && global.exeCharacter == 1) {
    self.stuckTimer = 0;
    self.stuckDashTimer = 0;
  }
  // Driven at 12 px/step in the facing direction; in the air the speeds stay.
  if (self.isGrounded) {
    self.gspd = 12 * self.image_xscale;
    self.gspd -= sin(self.angle) * 0.125;
    self.xspd = self.gspd * cos(self.angle);
    self.yspd = -self.gspd * sin(self.angle);
  }
}

}  // namespace game::move_basic
