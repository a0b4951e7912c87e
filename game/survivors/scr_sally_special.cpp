// scr_sally_special: sally's abilities, run once per step by the movement script
// (specialFunc). The air attack (attack key off the ground) and the shield
// (special key, 300 steps) have cooldowns; the slide (down key while running)
// carries sally along the ground, slowing down, with a dust trail, and sets her
// speeds itself on every call while it lasts. The cooldowns count before the
// shield and the slide, and the shield's cooldown is held full while it is up.
#include "game/survivors/survivor.h"

using namespace kwl;

namespace game {

namespace {

using game::sound::snd_attack, game::sound::snd_sally_shield, game::sound::snd_shield_block,
    game::sound::snd_sally_slide;
using game::sprite::spr_dust, game::sprite::spr_shield_burst, game::sprite::spr_shield_burst_exe;

const Script net_quick_effect("kwl_Script_net_quick_effect");

struct Sally : Survivor {
  using Survivor::Survivor;
  Field<"image_speed"> image_speed{*this};
};

// The shield's cooldown, shorter in the exe form.
Num ShieldCooldown(const Sally& self) { return self.revivalTimes >= 2 ? 900 : 1800; }

// The last call of a shield in the exe form: it bursts, seen and heard by all.
// The burst is shown where the local player is; without one there is nowhere.
void ShieldBurst() {
  audio_play_sound(SoundRef(snd_shield_block), 0, false);
  const Value player = global.player.value();
  if (instance_exists(player)) {
    const Survivor local(Place::Of(player));
    net_quick_effect(local.x, local.y, SpriteRef(local.revivalTimes >= 2 ? spr_shield_burst_exe : spr_shield_burst),
                     false, 1, 0, 0, 1);
  }
  net_sound_emit(SoundRef(snd_shield_block));
}

void Shield(const Sally& self) {
  self.shieldTimer -= 1;
  if (self.shieldTimer <= 0 && self.revivalTimes >= 2) ShieldBurst();
  self.shieldRechrage = ShieldCooldown(self);
}

// Dust behind the local player on every fifth pixel, heard only here.
void Dust(const Sally& self) {
  const Value player = global.player.value();
  if (instance_exists(player)) {
    const Survivor local(Place::Of(player));
    net_quick_effect(local.x - 8 * sign(self.slideSpeed), local.y + 20, SpriteRef(spr_dust));
  }
  audio_play_sound(SoundRef(snd_sally_slide), 0, false);
}

void Slide(const Sally& self) {
  if (self.shockedTimer > 0) {
    self.isSliding = false;
  } else if (!self.isGrounded) {
    self.isSliding = false;
  } else if (self.x <= 1 || self.x >= builtin.room_width - 1) {
    self.isSliding = false;
  } else if (self.slideSpeed == 0) {
    self.isSliding = false;
  } else {
    self.slideSpeed -= min(abs(self.slideSpeed), 2.5 * self.acc) * sign(self.slideSpeed) * cos(self.angle);
    if (mod(floor(self.x), 5) == 0) Dust(self);
    self.gspd = 0;
    self.xspd = self.slideSpeed * cos(self.angle);
    self.yspd = -self.slideSpeed * sin(self.angle);
  }
}

}  // namespace

}  // namespace game

RValue* kwl_Script_scr_sally_special(CInstance* selfInstance, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Sally self(selfInstance);
  const bool controls = bool(global.playerControls);
  if (self.redRingTimer > 0) {
    if (self.shieldRechrage <= 2) self.shieldRechrage = 2;
    if (self.attackTimer <= 2) self.attackTimer = 2;
    self.isAttacking = false;
  }
  if (self.isHiding) {
    if (self.attackTimer <= 120) self.attackTimer = 120;
    if (self.shieldRechrage <= 120) self.shieldRechrage = 120;
    self.isAttacking = false;
  }
  if (controls && keyboard_check_pressed(global.KeyB) && !self.isGrounded && self.attackTimer <= 0) {
    PlayAndEmit(snd_attack);
    if (keyboard_check(global.KeyLeft)) {
      self.image_xscale = -1;
    } else if (keyboard_check(global.KeyRight)) {
      self.image_xscale = 1;
    }
    self.image_index = 0;
    self.image_speed = 0;
    self.isJumping = false;
    self.isAttacking = true;
    self.attackTimer = self.revivalTimes >= 2 ? 240 : 900;
  }
  if (controls && keyboard_check_pressed(global.KeyC) && self.shieldRechrage <= 0) {
    PlayAndEmit(snd_sally_shield);
    self.shieldTimer = 300;
    self.shieldRechrage = ShieldCooldown(self);
  }
  if (controls && Num(abs(self.xspd)) >= 2.5 && keyboard_check_pressed(global.KeyDown) && self.isGrounded &&
      !self.isSliding) {
    PlayAndEmit(snd_sally_slide);
    self.isAttacking = false;
    self.isSliding = true;
    self.slideSpeed = self.xspd + 2 * sign(self.xspd);
  }
  if (self.shieldRechrage > 0) self.shieldRechrage -= 1;
  if (self.attackTimer > 0) self.attackTimer -= 1;
  if (self.shieldTimer > 0) Shield(self);
  if (self.isSliding) Slide(self);
  return result;
}

// The top-level code of the script file: the script as a method variable of
// the global object.
RValue* kwl_GlobalScript_scr_sally_special(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  BindScripts(self, {{kVar<"scr_sally_special">, kwl_Script_scr_sally_special}});
  return result;
}
