// The killers' end step: the flags the step, the physics and the ability left
// become one animation state, from which the pre-draw picks the sprite and the
// network client sends what the puppets show. The exetior tests its zipline and
// stomp before the attack and ends an attack when its ground contact changed.
#include "game/killers/killer.h"

using namespace kwl;

namespace game::killer {

namespace {

// The state of the motion flags: walking or running on the ground, the edge,
// jumping or falling in the air; otherwise the state stays.
void Motion(const Killer& self) {
  if (abs(self.xspd) > 0 && self.isGrounded) self.state = abs(self.xspd) < 8 ? 1 : 2;
  if (self.isOnEdge) {
    self.state = 13;
  } else if (!self.isGrounded) {
    self.state = self.isJumping ? 3 : 4;
  }
}

bool Zipline(const Killer& self) {
  if (!self.isZipline) return false;
  if (self.isGrounded) self.isZipline = false;
  self.state = 19;
  return true;
}

// The exetior's attack: ended when it has just landed or just left the ground.
bool ExetiorAttack(const Killer& self) {
  if (!self.isAttacking) return false;
  if (bool(self.isGrounded) == bool(self.prevGrounded)) {
    self.state = self.isGrounded ? 14 : 15;
    return true;
  }
  self.isAttacking = false;
  return true;
}

}  // namespace

void EndStep(CInstance* selfInstance, Kind kind) {
  const Killer self(selfInstance);
  if (!self.emotion) self.state = 0;
  if (self.won && self.isGrounded) {
    self.state = 17;
    return;
  }
  if (self.lost && self.isGrounded) {
    if (kind == Kind::Exeller) {
      self.state = self.lostState;
    } else {
      self.state = 18;
    }
    return;
  }
  if (self.isHurt) {
    self.state = 5;
    return;
  }
  if (self.shockedTimer > 0) {
    self.state = self.isGrounded ? 16 : 5;
    return;
  }
  if (kind == Kind::Exetior) {
    if (Zipline(self)) return;
    if (self.isStomping) {
      self.state = self.isGrounded ? 21 : 20;
      return;
    }
    if (ExetiorAttack(self)) return;
  } else {
    if (self.isAttacking) {
      self.state = self.isGrounded ? 14 : 15;
      return;
    }
    if (Zipline(self)) return;
  }
  if (self.isLookingUp) {
    self.state = 7;
  } else if (self.isLookingDown) {
    self.state = 8;
  } else if (self.isSpinning) {
    self.state = 12;
  } else {
    Motion(self);
  }
}

}  // namespace game::killer
