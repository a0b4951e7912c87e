// scr_exetior_special: exetior's ability, run once per step as the exetior. The
// attack key dashes on the ground and in the air, or with down held in the air
// starts the stomp, which falls straight down, reports its landing once
// (message 84: the server answers with the stomp balls) and holds the killer in
// place until the landing animation ends it. The special key asks the server
// for a ring summon (message 85) unless a black ring is near.
#include "game/killers/killer.h"

using namespace kwl;

namespace game::killer {

namespace {

using game::object::obj_blackring;
using game::sprite::spr_dust;
using game::sound::snd_attack, game::sound::snd_stomp, game::sound::snd_stomp_landing,
    game::sound::snd_blackring_damage;
constexpr int32_t kSoundsSummonExtra[] = {sound::snd_138, sound::snd_139, sound::snd_140, sound::snd_141};
// Killer voice lines start at this index of net_snds.
constexpr int32_t kFirstVoiceLine = 46;
constexpr int kMsgStompLanded = 84, kMsgSummonRings = 85;

const Script scr_camera_shake("kwl_Script_scr_camera_shake");
const Script net_quick_effect("kwl_Script_net_quick_effect");

struct Indicator : View {
  using View::View;
  Field<"showTimer"> showTimer{*this};
};

void Play(const Value& sound) {
  audio_play_sound(sound, 0, false);
  net_sound_emit(sound);
}

void Attack(const Killer& self) {
  if (keyboard_check(global.KeyLeft)) {
    self.image_xscale = -1;
  } else if (keyboard_check(global.KeyRight)) {
    self.image_xscale = 1;
  }
  if (self.isGrounded) {
    self.image_index = 0;
    self.attackTimer = 60;
    self.isAttacking = true;
    self.isJumping = false;
    self.isSpinning = false;
    Play(SoundRef(snd_attack));
  } else if (keyboard_check(global.KeyDown)) {
    // The stomp's cooldown is set while it runs.
    self.image_index = 0;
    self.isAttacking = true;
    self.isJumping = false;
    self.isSpinning = false;
    self.isStomping = true;
    self.justLanded = false;
    Play(SoundRef(snd_stomp));
  } else {
    self.image_index = 0;
    self.attackTimer = 180;
    self.isAttacking = true;
    self.isJumping = false;
    self.isSpinning = false;
    Play(SoundRef(snd_attack));
  }
}

void SummonRings(const Killer& self) {
  const Value b = cpacket_tcp(kMsgSummonRings, false);
  BufferWrite(b, buf::kU16, self.x - 15);
  BufferWrite(b, buf::kU16, self.y - 15);
  send_server_tcp(b);
  // An extra line only while no killer voice line plays.
  bool quiet = true;
  const Value voices = match.net_snds.value();
  for (int32_t i = kFirstVoiceLine; array_length(voices) > i; ++i) {
    if (audio_is_playing(array_get(voices, i))) {
      quiet = false;
      break;
    }
  }
  if (quiet) {
    Play(choose(SoundRef(kSoundsSummonExtra[0]), SoundRef(kSoundsSummonExtra[1]), SoundRef(kSoundsSummonExtra[2]),
                SoundRef(kSoundsSummonExtra[3])));
  }
  Play(SoundRef(snd_blackring_damage));
  // Every pointer shows; with none the summon goes on.
  With(ObjectRef(obj_exetior_indicator), [](CInstance* i) {
    Indicator(i).showTimer = 420;
    return true;
  });
  self.bringTimer = 2520;
}

void StompLanded(const Killer& self) {
  Play(SoundRef(snd_stomp_landing));
  const Value b = cpacket_tcp(kMsgStompLanded, false);
  BufferWrite(b, buf::kF32, self.x.value());
  BufferWrite(b, buf::kF32, self.y.value());
  send_server_tcp(b);
  self.justLanded = true;
}

void Stomp(const Killer& self) {
  self.attackTimer = 240;
  if (self.isZipline || self.isHurt || self.shockedTimer > 0 || self.won || self.lost) {
    self.isAttacking = false;
    self.isStomping = false;
    self.canMove = true;
    return;
  }
  if (!self.isGrounded) {
    if (self.effectTime <= 0) self.effectTime = 6;
    scr_camera_shake(10, 0.2, 0.01);
    self.isAttacking = true;
    self.xspd = 0;
    self.yspd = 12;
    self.canMove = false;
    return;
  }
  if (!self.justLanded) StompLanded(self);
  scr_camera_shake(25, 1, 0.2);
  self.isAttacking = false;
  self.xspd = 0;
  self.yspd = 0;
  self.canMove = false;
}

}  // namespace

}  // namespace game::killer

RValue* kwl_Script_scr_exetior_special(CInstance* selfInstance, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  using namespace game::killer;
  Frame frame(__func__, selfInstance, other);
  const Killer self(selfInstance);
  if (global.playerControls && self.isJumping && keyboard_check_pressed(global.KeyA)) self.isJumping = false;
  if (global.playerControls && keyboard_check_pressed(global.KeyB) && !self.isZipline && self.attackTimer <= 0) {
    Attack(self);
  }
  self.canSpawnRings = !instance_exists(ObjectRef(obj_blackring)) ||
                       Call(kFn<"distance_to_object">, ObjectRef(obj_blackring)).num() >= 100;
  if (global.playerControls && keyboard_check_pressed(global.KeyC) && self.bringTimer <= 0 && self.canSpawnRings) {
    SummonRings(self);
  }
  if (self.bringTimer > 0) self.bringTimer -= 1;
  if (self.isAttacking) {
    if (self.isGrounded && abs(self.xspd) > 0 && mod(floor(self.x), 4) == 0) {
      net_quick_effect(self.x - sign(self.image_xscale) * 8, self.y + 20, SpriteRef(spr_dust), Value(), Value(),
                       Value(), Value(), Value());
    }
    if (self.yspd > 0) self.yspd = self.isGrounded ? 0 : 2.5;
  }
  if (self.attackTimer > 0) self.attackTimer -= 1;
  if (self.isStomping) Stomp(self);
  return result;
}

// The script file's top-level code: the ability as a global function.
RValue* kwl_GlobalScript_scr_exetior_special(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  BindScripts(self, {{kVar<"scr_exetior_special">, kwl_Script_scr_exetior_special}});
  return result;
}
