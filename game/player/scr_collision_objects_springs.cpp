// Springs (steps 2 and 3 of the pass after the move): a ready (white) spring
// under a foot sensor launches a falling player, clears the character's ongoing
// ability, turns grey and starts its own recharge. A launch from a map spring in
// the hide-and-seek map tells the server where, for the killer's marker.
#include "game/net/net.h"
#include "game/player/scr_collision_objects.h"

using namespace kwl;

namespace game {

namespace {

// The blend colour doubles as the spring's state: SpringStep launches only at exactly kReady and
// writes kUsed, so a spring tinted any other colour launches nobody.
constexpr double kReady = 16777215, kUsed = 8421504;

struct Spring : View {
  using View::View;
  Field<"image_blend"> image_blend{*this};
  Field<"image_index"> image_index{*this};
  Field<"alarm"> alarm{*this};
  Field<"xdir"> xdir{*this};
  Field<"ydir"> ydir{*this};
};

// The character's ability, cut short by the launch.
void ResetAbility(const Contact& self) {
  const Num character = global.character;
  if (character == 0) {
    if (self.isAttacking) {
      // isGrounded still holds its value from before the launch, because SpringStep calls
      // ResetAbility before clearing the flag; cleared first, this would always give 120.
      self.attackTimer = self.isGrounded ? 60 : 120;
      self.isAttacking = false;
    }
    // Ends a stick early: the stick rules of the wall and ground checks cleared canSpin and set
    // stuckTimer to 30, so both are undone here.
    if (global.exeCharacter == 1 && self.stuckTimer > 0) {
      self.canSpin = true;
      self.canMove = true;
      self.stuckTimer = 0;
    }
  } else if (character == 1) {
    if (self.isFlying) {
      self.flyTimer = 0;
      self.isFlying = false;
    }
  } else if (character == 5) {
    if (self.isFlying) {
      self.flyTimer = 900;
      self.isFlying = false;
    }
  } else if (character == 2) {
    if (self.isGliding) {
      self.glideTimer = 900;
      self.isGliding = false;
      if (self.isStuck) {
        self.canMove = true;
        self.isStuck = false;
      }
    }
    if (self.isAttacking) {
      self.attackTimer = self.revivalTimes >= 2 ? 300 : 1200;
      self.isAttacking = false;
    }
  } else if (character == 4) {
    if (self.isAttacking) {
      self.attackTimer = self.revivalTimes >= 2 ? 300 : 1200;
      self.isAttacking = false;
    }
  } else if (character == 6) {
    if (self.isAttacking) {
      self.attackTimer = self.revivalTimes >= 2 ? 240 : 900;
      self.isAttacking = false;
    }
    if (self.isSliding) {
      self.slideSpeed = 0;
      self.isSliding = false;
    }
  }
}

void SendSpringEcho() {
  const Contact player(ThePlayer());
  const Value b = cpacket_tcp(contact::kSpringEcho, true);
  BufferWrite(b, buf::kU16, obj_netclient.nid.value());
  // The launch changes only speeds, so this is still the position where the player met the spring.
  BufferWrite(b, buf::kU16, player.x.value());
  BufferWrite(b, buf::kU16, player.y.value());
  send_server_tcp(b);
}

}  // namespace

void SpringStep(const Contact& self, bool special) {
  const Value kind = ObjectRef(special ? contact::obj_hd_spring : contact::obj_spring_parent);
  Value found = instance_position(obj_player_sensorBL.x, obj_player_sensorBL.y, kind);
  if (IsNoone(found)) found = instance_position(obj_player_sensorBR.x, obj_player_sensorBR.y, kind);
  if (IsNoone(found)) return;
  const Spring spring(Place::Of(found));
  const Contact player(ThePlayer());
  // The ground check runs earlier in the pass and zeroes yspd on landing, so a player who landed
  // in this same pass is not launched.
  if (!(spring.image_blend == kReady) || !(player.yspd > 0) || !(player.shockedTimer <= 0)) return;
  // While isHurt is set, scr_move_basic runs only its hurt branch; clearing it gives normal
  // handling back on the next step.
  if (self.isHurt) self.isHurt = false;
  ResetAbility(self);
  if (special) {
    self.xspd = 0;
    self.yspd = keyboard_check(global.KeyA) || keyboard_check(global.KeyUp) ? -12 : -10;
  } else {
    self.xspd = spring.xdir;
    self.yspd = spring.ydir;
  }
  self.isBoosting = false;
  self.isSpinning = false;
  // Left grounded, the player would get no gravity and be snapped back down: the foot probes start
  // 34 pixels above the ground, so after a rise of 10 it lies 44 below them, within their usual
  // reach of 48.
  self.isGrounded = false;
  self.isJumping = false;
  spring.image_index = 1;
  spring.image_blend = kUsed;
  spring.alarm[0] = Value(30);
  spring.alarm[1] = Value(240);
  PlayAndEmit(contact::snd_spring);
  if (!special && builtin.room == contact::room_hideandseek2 && Contact(ThePlayer()).revivalTimes < 2) {
    SendSpringEcho();
  }
}

}  // namespace game
