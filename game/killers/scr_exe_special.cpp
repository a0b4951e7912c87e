// scr_exe_special: the abilities of the killer exe, run once per step by its
// movement (never while stunned). The special key turns it invisible for up to
// 900 steps (the same key ends it early), then 1200 steps of cooldown follow;
// invisTimer holds all of it: above 0 invisible, 0 ending, -1 to -1199
// cooldown, -1200 ready. The attack key starts an attack that blocks the next
// for 60 steps on the ground and 120 in the air; while attacking, a fall is held
// at 2.5 and a grounded run raises dust. The others hear and see it through the
// networked sounds and effects; the player state carries the invisibility.
#include "game/killers/killer.h"

using namespace kwl;

namespace game {

namespace {

using game::sound::snd_vanish, game::sound::snd_exe_laugh_high, game::sound::snd_exe_laugh_low;
using game::sound::snd_exe_start_laugh_a, game::sound::snd_exe_start_laugh_b, game::sound::snd_attack;
using game::sprite::spr_dust;
constexpr int kFirstVoiceEntry = 46;
constexpr double kInvisReady = -1200, kInvisSteps = 900;

const Script net_quick_effect("kwl_Script_net_quick_effect");

struct InvisRecord : View {
  using View::View;
  Field<"rExeInvis"> rExeInvis{*this};
  Field<"alarm"> alarm{*this};
};

// Whether no killer voice (the networked sounds from entry 46 on) is playing.
bool Quiet() {
  const Value table = match.net_snds.value();
  const Num length = array_length(table);
  for (int32_t i = kFirstVoiceEntry; i < length.real(); ++i) {
    if (audio_is_playing(array_get(table, i))) return false;
  }
  return true;
}

void PlayForAll(int32_t sound) {
  audio_play_sound(SoundRef(sound), 0, false);
  net_sound_emit(SoundRef(sound));
}

// The invisibility achievement's window: flag up, cleared by alarm 6.
void MarkInvisibility() {
  With(ObjectRef(object::obj_achivements), [](CInstance* instance) {
    const InvisRecord record(instance);
    record.rExeInvis = true;
    record.alarm[6] = Value(80);
    return true;
  });
}

void SpecialKey(const Killer& self) {
  const bool quiet = Quiet();
  if (self.invisTimer <= kInvisReady) {
    if (quiet) audio_play_sound(choose(SoundRef(snd_exe_start_laugh_a), SoundRef(snd_exe_start_laugh_b)), 0, false);
    PlayForAll(snd_vanish);
    MarkInvisibility();
    self.invisTimer = kInvisSteps;
  } else if (self.invisTimer > 0) {
    // Ended early: the end effects follow in this same call.
    self.invisTimer = 0;
  }
}

void EndInvisibility() {
  PlayForAll(snd_vanish);
  MarkInvisibility();
  if (!Quiet()) return;
  const Num r = Call(kFn<"irandom_range">, 0, 100).num();
  PlayForAll(r >= 50 ? snd_exe_laugh_high : snd_exe_laugh_low);
}

void AttackKey(const Killer& self) {
  if (keyboard_check(global.KeyLeft)) {
    self.image_xscale = -1;
  } else if (keyboard_check(global.KeyRight)) {
    self.image_xscale = 1;
  }
  self.image_index = 0;
  self.attackSpeed = self.xspd.value();
  self.attackTimer = self.isGrounded ? 60 : 120;
  self.isAttacking = true;
  self.isJumping = false;
  self.isSpinning = false;
  PlayForAll(snd_attack);
}

void Attacking(const Killer& self) {
  if (self.yspd > 0) self.yspd = self.isGrounded ? Num(0) : Num(2.5);
  if (self.isGrounded && abs(self.xspd) > 0 && mod(floor(self.x), 4) == 0) {
    const Value none;
    net_quick_effect(self.x - sign(self.image_xscale) * 8, self.y + 20, SpriteRef(spr_dust), none, none, none, none,
                     none);
  }
}

}  // namespace

}  // namespace game

RValue* kwl_Script_scr_exe_special(CInstance* selfInstance, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Killer self(selfInstance);
  if (self.won || self.lost) {
    self.invisTimer = kInvisReady;
    self.isAttacking = false;
    self.attackTimer = 0;
  }
  if (global.playerControls && self.isJumping && keyboard_check_pressed(global.KeyA)) self.isJumping = false;
  if (global.playerControls && keyboard_check_pressed(global.KeyC)) SpecialKey(self);
  if (self.invisTimer == 0) EndInvisibility();
  if (self.invisTimer > kInvisReady) self.invisTimer -= 1;
  if (global.playerControls && keyboard_check_pressed(global.KeyB) && self.attackTimer <= 0 && self.invisTimer <= 0) {
    AttackKey(self);
  }
  if (self.invisTimer > 0) {
    // No attack while invisible; its timer waits.
    self.isAttacking = false;
    return result;
  }
  if (self.isAttacking) Attacking(self);
  if (self.attackTimer > 0) self.attackTimer -= 1;
  return result;
}

// The script file's top-level code: the script as a method variable of the
// global object.
RValue* kwl_GlobalScript_scr_exe_special(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  BindScripts(self, {{kVar<"scr_exe_special">, kwl_Script_scr_exe_special}});
  return result;
}
