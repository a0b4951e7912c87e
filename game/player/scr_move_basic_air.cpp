// scr_move_basic's last step: steering and air drag in the air, the jump on the
// ground. Gravity and the speed limits belong to the collision pass.
#include "game/player/scr_move_basic.h"

using namespace kwl;

namespace game::move_basic {

namespace {

void AirControl(const Player& self) {
  self.angle = 0;
  if (global.playerControls) {
    if (keyboard_check(global.KeyLeft)) {
      self.image_xscale = -1;
      self.xspd -= 2 * self.acc;
    } else if (keyboard_check(global.KeyRight)) {
      self.image_xscale = 1;
      self.xspd += 2 * self.acc;
    }
  }
  // Air drag while rising slowly; the quotient is rounded up for both directions.
  if (self.yspd < 0 && self.yspd > -4 && abs(self.xspd) > 0) {
    const Num d = ceil(self.xspd / 0.125);
    self.xspd -= d / 256;
  }
}

// False when the character may not jump now (the movement step ends).
bool Jump(const Player& self) {
  if (!(global.playerControls && keyboard_check_pressed(global.KeyA) && !self.isJumping)) return true;
  const Num character = global.character;
  if ((character == 0 || character == 2 || character == 4) && self.isAttacking) return false;
  if (character == 5 && self.ringsSpawn > 0) return false;
  PlayAndEmit(157);
  self.isGrounded = false;
  self.isSpinning = false;
  self.isJumping = true;
  self.justJumped = true;
  self.image_index = 0;
  // Along the floor normal: the ground speed's horizontal part stays, its
  // vertical part is replaced.
  self.xspd -= self.jumpForce * sin(self.angle);
  self.yspd = -self.jumpForce * cos(self.angle);
  return true;
}

}  // namespace

bool AirOrJump(const Player& self) {
  if (!self.isGrounded) {
    AirControl(self);
    return true;
  }
  return Jump(self);
}

}  // namespace game::move_basic
