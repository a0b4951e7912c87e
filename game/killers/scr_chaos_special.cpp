// scr_chaos_special: the abilities of the killer chaos, run once per step by
// its movement, or by its own step while it is stuck (never while stunned).
// The attack key attacks on the ground and dashes in eight directions in the
// air; a dash into a wall or the floor sticks the killer (the collision scripts
// start that), and during the first half of the stuck time a fresh direction
// with the attack key breaks it out in a stuck dash. The special key gives the
// slime form for 900 steps, faster and unable to attack, then 1200 steps of
// cooldown (slimeTimer: above 0 the form, 0 its end, below 0 the cooldown down
// to -1200, ready). The others learn of it through the networked sounds and
// effects and the player state.
#include "game/killers/killer.h"

using namespace kwl;

namespace game {

namespace {

using game::sound::snd_chaos_ground_attack, game::sound::snd_chaos_dash, game::sound::snd_chaos_slime;
using game::sprite::spr_dust;
constexpr double kAcc = 0.056875, kMaxHSpeed = 12;
constexpr double kSlimeAcc = 0.0853125, kSlimeMaxHSpeed = 14.4;
constexpr double kSlimeReady = -1200;

const Script net_quick_effect("kwl_Script_net_quick_effect");

struct DashRecord : View {
  using View::View;
  Field<"alarm"> alarm{*this};
};

bool Released(Num key) { return Call(kFn<"keyboard_check_released">, key).truthy(); }

void PlayForAll(int32_t sound) {
  audio_play_sound(SoundRef(sound), 0, false);
  net_sound_emit(SoundRef(sound));
}

// Two dashes reported by the server within the window earn the achievement.
void OpenDashWindow() {
  With(ObjectRef(object::obj_achivements), [](CInstance* instance) {
    DashRecord(instance).alarm[5] = Value(60);
    return true;
  });
}

void Dust(const Killer& self) {
  if (self.isGrounded && abs(self.xspd) > 0 && mod(floor(self.x), 4) == 0) {
    const Value none;
    net_quick_effect(self.x - sign(self.image_xscale) * 8, self.y + 20, SpriteRef(spr_dust), none, none, none, none,
                     none);
  }
}

void AttackKey(const Killer& self) {
  if (keyboard_check(global.KeyLeft)) {
    self.image_xscale = -1;
  } else if (keyboard_check(global.KeyRight)) {
    self.image_xscale = 1;
  }
  if (self.isGrounded) {
    PlayForAll(snd_chaos_ground_attack);
  } else {
    self.dashDirX = self.image_xscale.value();
    self.dashDirY = 0;
    self.isJumping = false;
    if (keyboard_check(global.KeyLeft)) {
      self.dashDirX = -1;
    } else if (keyboard_check(global.KeyRight)) {
      self.dashDirX = 1;
    }
    if (keyboard_check(global.KeyUp)) {
      self.dashDirY = -1;
    } else if (keyboard_check(global.KeyDown)) {
      self.dashDirY = 1;
    }
    self.dashedIntoPussy = 24;
    self.effectTime = 20;
    OpenDashWindow();
    PlayForAll(snd_chaos_dash);
  }
  self.image_index = 0;
  self.attackTimer = self.isGrounded ? 90 : 150;
  self.isAttacking = true;
  self.isJumping = false;
  self.isSpinning = false;
}

void Movement(const Killer& self, bool allowed) {
  self.canLookDown = allowed;
  self.canLookUp = allowed;
  self.canSpin = allowed;
}

void SlimeStart(const Killer& self) {
  PlayForAll(snd_chaos_slime);
  self.slimeAnim = false;
  self.slimeTimer = 900;
  self.acc = kSlimeAcc;
  self.maxHSpeed = kSlimeMaxHSpeed;
  Movement(self, false);
}

void SlimeUpkeep(const Killer& self) {
  // Not in the form's first 10 steps.
  if (self.slimeTimer <= 890 && global.playerControls && keyboard_check_pressed(global.KeyC)) self.slimeTimer = 0;
  if (!self.isGrounded && self.effectTime <= 0) self.effectTime = 6;
  if (self.shockedTimer > 0 || self.won || self.lost || self.isZipline) self.slimeTimer = 0;
}

void SlimeEnd(const Killer& self) {
  PlayForAll(snd_chaos_slime);
  self.acc = kAcc;
  self.maxHSpeed = kMaxHSpeed;
  Movement(self, true);
}

// The attack's motion; true when the call ends with it (an air dash).
bool AttackMotion(const Killer& self) {
  if (!self.isGrounded || self.stuckDashTimer > 0) {
    self.xspd = self.dashDirX * 12;
    self.yspd = self.dashDirY * 8;
    if (self.attackTimer <= 135) {
      self.xspd = self.dashDirX * 2;
      self.yspd = self.dashDirY * 2;
      self.isAttacking = false;
      self.effectTime = 0;
    }
    return true;
  }
  if (self.yspd > 0) self.yspd = 0;
  Dust(self);
  return false;
}

// A fresh direction away from what the killer sticks to, with the attack key.
bool BreakOutInput(const Killer& self) {
  if (!keyboard_check_pressed(global.KeyB)) return false;
  const bool held = (self.isGrounded && self.stuckDir > 0 && keyboard_check(global.KeyRight)) ||
                    (self.isGrounded && self.stuckDir < 0 && keyboard_check(global.KeyLeft)) ||
                    (!self.isGrounded && keyboard_check(global.KeyUp));
  const bool stale = (self.isGrounded && self.stuckDir > 0 && self.rightPressed) ||
                     (self.isGrounded && self.stuckDir < 0 && self.leftPressed) || (!self.isGrounded && self.upPressed);
  return held && !stale;
}

void BreakOut(const Killer& self) {
  self.canSpin = true;
  self.canMove = true;
  self.dashedIntoPussy = 0;
  self.stuckDashTimer = 8;
  self.stuckTimer = 0;
  if (self.isGrounded) {
    self.dashDirX = self.image_xscale.value();
    self.dashDirY = 0;
  } else {
    self.dashDirX = 0;
    self.dashDirY = -1.4;
    self.image_xscale = -self.stuckDir;
    self.attackTimer = 150;
    self.isAttacking = true;
  }
  self.isJumping = false;
  self.image_index = 0;
  self.isSpinning = false;
  self.effectTime = 20;
  OpenDashWindow();
  PlayForAll(snd_chaos_dash);
}

// The stuck state; true when the call ends with a release.
bool Stuck(const Killer& self) {
  if ((self.prevGrounded && !self.isGrounded) || (!self.isGrounded && abs(self.xspd) > 0) || self.isBoosting ||
      self.isZipline || self.isHurt || self.shockedTimer > 0 || self.won || self.lost) {
    self.stuckTimer = 0;
    self.canMove = true;
    self.canSpin = true;
    return true;
  }
  Dust(self);
  self.canSpin = false;
  self.canMove = false;
  self.isJumping = false;
  self.isAttacking = false;
  self.isSpinning = false;
  self.image_xscale = self.stuckDir.value();
  if (self.isGrounded) {
    // Sliding to a halt.
    self.gspd -= min(abs(self.gspd), self.acc * 8) * sign(self.gspd);
    self.xspd -= min(abs(self.xspd), self.acc * 8) * sign(self.xspd);
    self.xspd -= sin(self.angle) * 0.225;
  } else {
    // Clinging to the wall.
    self.yspd = 0;
  }
  const bool breakOut = BreakOutInput(self);
  const Num before = self.stuckTimer;
  self.stuckTimer -= 1;
  if (before >= 15 && breakOut) BreakOut(self);
  if (self.stuckTimer == 0) {
    self.canMove = true;
    self.canSpin = true;
  }
  return false;
}

void StuckDash(const Killer& self) {
  if ((self.prevGrounded && !self.isGrounded) || self.isBoosting || self.isZipline || self.isHurt ||
      self.shockedTimer > 0 || self.won || self.lost) {
    self.isAttacking = false;
    self.stuckDashTimer = 0;
    self.canMove = true;
    return;
  }
  if (self.isGrounded) {
    // Rolling away from the wall.
    self.gspd = self.image_xscale * 12;
    self.isSpinning = true;
  } else {
    // Facing the wall while rising.
    self.image_xscale = -self.stuckDir;
  }
  self.stuckDashTimer -= 1;
  if (self.stuckDashTimer == 0) self.isAttacking = false;
}

}  // namespace

}  // namespace game

RValue* kwl_Script_scr_chaos_special(CInstance* selfInstance, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Killer self(selfInstance);
  const bool input = global.playerControls && self.canMove;
  if (input && self.isJumping && keyboard_check_pressed(global.KeyA) && !self.isZipline && self.slimeTimer <= 0) {
    self.isJumping = false;
  }
  if (input && keyboard_check_pressed(global.KeyB) && !self.isZipline && self.stuckDashTimer <= 0 &&
      self.attackTimer <= 0 && self.slimeTimer <= 0) {
    AttackKey(self);
  }
  if (input && keyboard_check_pressed(global.KeyC) && !self.isZipline && self.slimeTimer <= kSlimeReady) {
    SlimeStart(self);
  }
  if (Released(global.KeyRight)) self.rightPressed = false;
  if (Released(global.KeyLeft)) self.leftPressed = false;
  if (Released(global.KeyUp)) self.upPressed = false;
  if (self.slimeTimer > 0) SlimeUpkeep(self);
  if (self.slimeTimer == 0) SlimeEnd(self);
  if (self.attackTimer > 0 && self.stuckTimer <= 0) self.attackTimer -= 1;
  if (self.slimeTimer > kSlimeReady) self.slimeTimer -= 1;
  if (self.isAttacking && AttackMotion(self)) return result;
  if (self.dashedIntoPussy > 0) self.dashedIntoPussy -= 1;
  if (self.stuckTimer > 0 && Stuck(self)) return result;
  if (self.stuckDashTimer > 0) StuckDash(self);
  return result;
}

// The script file's top-level code: the script as a method variable of the
// global object.
RValue* kwl_GlobalScript_scr_chaos_special(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  BindScripts(self, {{kVar<"scr_chaos_special">, kwl_Script_scr_chaos_special}});
  return result;
}
