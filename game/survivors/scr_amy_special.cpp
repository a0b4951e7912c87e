// scr_amy_special: amy's abilities, run once per step by the movement script.
// Jump while crouching is a high jump away from the ground (540 steps on the
// ground to recharge); attack is a hammer swing that stops her and shows four
// hammer effects in front of her (1200 steps, 300 in the exe form). A red ring
// or a hiding spot holds both and cancels a swing.
#include "game/net/net.h"
#include "game/survivors/survivor.h"

using namespace kwl;

namespace game {

namespace {

using game::sound::snd_high_jump, game::sound::snd_attack;
using game::sprite::spr_hammer, game::sprite::spr_hammer_exe;
constexpr double kHighJumpSpeed = 10;
// The state the end step shows a high jump in.
constexpr double kStateHighJump = 15;

const Script net_sound_emit("kwl_Script_net_sound_emit");
const Script net_quick_effect("kwl_Script_net_quick_effect");

void PlayAndAnnounce(int32_t sound) {
  audio_play_sound(SoundRef(sound), 0, false);
  net_sound_emit(SoundRef(sound));
}

void HoldCooldowns(const Survivor& self, double floor) {
  if (self.attackTimer <= floor) self.attackTimer = floor;
  if (self.hjumpTimer <= floor) self.hjumpTimer = floor;
  self.isAttacking = false;
}

void HighJump(const Survivor& self) {
  self.isGrounded = false;
  self.isSpinning = false;
  self.isJumping = true;
  self.justJumped = true;
  self.xspd = self.xspd - sin(self.angle) * kHighJumpSpeed;
  self.yspd = cos(self.angle) * -kHighJumpSpeed;
  self.isHJ = true;
  self.hjumpTimer = 540;
  PlayAndAnnounce(snd_high_jump);
}

void Hammer(CInstance* amy, const Survivor& self) {
  if (keyboard_check(global.KeyLeft)) {
    self.image_xscale = -1;
  } else if (keyboard_check(global.KeyRight)) {
    self.image_xscale = 1;
  }
  // The effects are placed at the local player, who is amy herself; without
  // one (amy not yet the local player) they are placed at amy.
  const Value local = global.player.value();
  const Survivor player(instance_exists(local) ? Place::Of(local) : Place::Self(amy));
  for (int i = 0; i < 4; ++i) {
    const Num x = player.x + 2 + i * 10 * self.image_xscale;
    const Num y = player.y - 4 + Call(kFn<"irandom_range">, -3, 3).num();
    const int32_t sprite = player.revivalTimes >= 2 ? spr_hammer_exe : spr_hammer;
    net_quick_effect(x, y, SpriteRef(sprite), false, 1, 0, -1, Value());
  }
  self.image_index = 0;
  self.attackTimer = self.revivalTimes >= 2 ? 300 : 1200;
  self.isAttacking = true;
  PlayAndAnnounce(snd_attack);
}

}  // namespace

}  // namespace game

RValue* kwl_Script_scr_amy_special(CInstance* selfInstance, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Survivor self(selfInstance);
  if (self.redRingTimer > 0) HoldCooldowns(self, 2);
  if (self.isHiding) HoldCooldowns(self, 120);
  if (global.playerControls && self.isLookingDown && keyboard_check_pressed(global.KeyA) && self.hjumpTimer <= 0) {
    HighJump(self);
  }
  if (global.playerControls && keyboard_check_pressed(global.KeyB) && self.attackTimer <= 0) {
    Hammer(selfInstance, self);
  }
  if (self.isAttacking) self.gspd = 0;
  // Landing from a high jump ends a swing begun in the air.
  if (self.state == kStateHighJump && self.isGrounded) {
    self.state = 0;
    self.isAttacking = false;
  }
  if (self.hjumpTimer > 0 && self.isGrounded) self.hjumpTimer -= 1;
  if (self.attackTimer > 0) self.attackTimer -= 1;
  return result;
}

// The top-level code of the script file: the script as a method variable of
// the global object.
RValue* kwl_GlobalScript_scr_amy_special(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  BindScripts(self, {{kVar<"scr_amy_special">, kwl_Script_scr_amy_special}});
  return result;
}
