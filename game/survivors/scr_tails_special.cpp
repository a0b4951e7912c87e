// scr_tails_special: the ability of survivor 1, run every step as its
// specialFunc. Flight: the jump key in the air lifts off for 160 steps, each
// further press flaps; flight comes back after 420 steps on the ground. Charged
// shot: the attack key holds the survivor in place and charges up to 210 steps;
// any way out of the charge fires (the server is asked for the projectile with
// message 81 and sends it back to everyone), pushes the survivor back and starts
// the cooldown. Every value lives in the survivor's own variables.
#include "game/net/net.h"
#include "game/survivors/survivor.h"

using namespace kwl;

namespace game {

namespace {

constexpr int kMsgChargeStart = 83;
using game::sound::snd_tails_charge, game::sound::snd_tails_flight, game::sound::snd_shot;
constexpr double kFlightTime = 160, kFlightReady = -420;
constexpr double kLongestCharge = 210;
constexpr double kCooldown = 1380, kExeCooldown = 720;

const Script net_tails_spawn_projectile("kwl_Script_net_tails_spawn_projectile");
const Script scr_camera_shake("kwl_Script_scr_camera_shake");

void Sound(int32_t sound) {
  audio_play_sound(SoundRef(sound), 0, false);
  net_sound_emit(SoundRef(sound));
}

Num Cooldown(const Survivor& self) { return self.revivalTimes >= 2 ? kExeCooldown : kCooldown; }

// A red ring or a hiding spot keeps both abilities from coming ready.
void Holds(const Survivor& self) {
  if (self.redRingTimer > 0) {
    if (self.attackTimer <= 2) self.attackTimer = 2;
    if (self.flyTimer <= -418) self.flyTimer = -418;
  }
  if (self.isHiding) {
    if (self.attackTimer <= 120) self.attackTimer = 120;
    if (self.flyTimer <= -300) self.flyTimer = -300;
  }
}

void JumpInAir(const Survivor& self) {
  if (!global.playerControls || self.isGrounded || !keyboard_check_pressed(global.KeyA)) return;
  if (self.attackCharge > 0 || self.attackAfter > 0) return;
  if (!self.isFlying && self.flyTimer <= kFlightReady) {
    Sound(snd_tails_flight);
    self.flyTimer = kFlightTime;
    self.isFlying = true;
  }
  if (self.isFlying) {
    if (self.flyTimer > 0) {
      self.flyGrv = -1;
    } else {
      self.isFlying = false;
    }
    self.isJumping = false;
    if (abs(self.xspd) > 0) self.image_xscale = sign(self.xspd);
  }
}

void Fly(const Survivor& self) {
  if (self.isFlying) {
    self.isSpinning = false;
    if (self.flyGrv < 2) self.flyGrv += 0.035;
    if (self.flyTimer <= 0) self.isFlying = false;
    self.yspd = self.flyGrv.value();
  }
  if (self.flyTimer > 0 && mod(self.flyTimer, 18) == 0) Sound(snd_tails_flight);
}

void StartCharge(const Survivor& self) {
  if (!global.playerControls || !keyboard_check_pressed(global.KeyB)) return;
  if (!(self.attackTimer == 0) || !(self.attackCharge == 0)) return;
  Sound(snd_tails_charge);
  send_server_tcp(cpacket_tcp(kMsgChargeStart));
  self.attackTimer = Cooldown(self);
  self.attackCharge = 1;
}

bool Cancelled(const Survivor& self) {
  return self.isHurt || self.hp <= 0 || self.isDead || self.shockedTimer > 0 || self.isZipline;
}

void Cancel(const Survivor& self) {
  self.isJumping = false;
  self.isFlying = false;
  self.isSpinning = false;
  self.canMove = true;
  self.attackCharge = 0;
  self.attackAfter = 0;
}

void Fire(const Survivor& self) {
  audio_stop_sound(SoundRef(snd_tails_charge));
  const Num percent = floor(self.attackCharge / 60 / 3.5 * 100);
  const Num level = ceil(percent / 20);
  if (self.revivalTimes >= 2) {
    Num damage = 20;
    if (self.attackCharge >= 126) {
      damage = 60;
    } else if (self.attackCharge >= 84) {
      damage = 40;
    }
    net_tails_spawn_projectile(self.x, self.y, self.image_xscale, damage, true, level);
  } else {
    net_tails_spawn_projectile(self.x, self.y, self.image_xscale, 1 + floor(self.attackCharge / 42), false, level);
  }
  scr_camera_shake(25, 1.2, 0.1);
  Sound(snd_shot);
  if (self.attackCharge < 84) {
    self.attackAfter = 24;
    self.recoil = -self.attackKDir * 2;
  } else if (self.attackCharge < 126) {
    self.attackAfter = 30;
    self.recoil = -self.attackKDir * 4;
  } else {
    self.attackAfter = 36;
    self.recoil = -self.attackKDir * 6;
  }
}

void Charge(const Survivor& self) {
  if (!(self.attackCharge > 0)) return;
  self.emotion = false;
  self.attackTimer = Cooldown(self);
  self.attackCharge += 1;
  self.isJumping = false;
  self.isFlying = false;
  self.xspd = 0;
  self.gspd = 0;
  self.canMove = false;
  if (keyboard_check(global.KeyLeft)) {
    self.image_xscale = -1;
  } else if (keyboard_check(global.KeyRight)) {
    self.image_xscale = 1;
  }
  self.attackKDir = self.image_xscale.value();
  const bool holding = self.attackCharge < kLongestCharge && global.playerControls && !self.isZipline &&
                       !self.isHurt && !self.isDead && self.shockedTimer <= 0 && keyboard_check(global.KeyB);
  if (!holding) Fire(self);
  if (Cancelled(self)) Cancel(self);
}

void Recoil(const Survivor& self) {
  if (!(self.attackAfter > 0)) {
    self.canSpin = true;
    return;
  }
  if (Cancelled(self)) Cancel(self);
  self.canSpin = false;
  self.attackAfter -= 1;
  self.attackCharge = 0;
  self.isJumping = false;
  self.isFlying = false;
  self.isSpinning = false;
  self.canMove = true;
  self.xspd = self.recoil.value();
  self.gspd = self.recoil.value();
  self.recoil -= min(abs(self.recoil), self.acc * 3) * sign(self.recoil);
}

void FlightClock(const Survivor& self) {
  if (self.isGrounded) {
    if (self.isFlying) {
      self.isFlying = false;
      self.flyTimer = 0;
    }
    if (self.flyTimer > kFlightReady) self.flyTimer -= 1;
  } else if (self.flyTimer > 0) {
    self.flyTimer -= 1;
  }
}

}  // namespace

}  // namespace game

RValue* kwl_Script_scr_tails_special(CInstance* selfInstance, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Survivor self(selfInstance);
  Holds(self);
  JumpInAir(self);
  Fly(self);
  StartCharge(self);
  Charge(self);
  Recoil(self);
  if (self.attackTimer > 0) self.attackTimer -= 1;
  FlightClock(self);
  return result;
}

// The top-level code of the script file: the script as a method variable of
// the global object.
RValue* kwl_GlobalScript_scr_tails_special(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  BindScripts(self, {{kVar<"scr_tails_special">, kwl_Script_scr_tails_special}});
  return result;
}
