// scr_exeller_special: the exeller's ability, run once a step by the movement
// script with the exeller as self. The special key alone asks the server for a
// clone where the exeller stands (at most two alive, 180 steps apart); with up
// or down held it asks to swap places with the clone of slot 0 or slot 1. The
// attack key starts a dash. The clones themselves come and go with the
// server's answer (message 69); this script only asks and keeps the timers.
#include "game/killers/exeller.h"
#include "game/net/net.h"

using namespace kwl;

namespace game {

namespace {

using game::sound::snd_attack, game::sound::snd_clone_place_rare, game::sound::snd_taunt;
using game::sprite::spr_dust;
constexpr int kFirstVoiceEntry = 46;  // net_snds from here on: the killers' voices

const Script net_sound_emit("kwl_Script_net_sound_emit");
const Script net_quick_effect("kwl_Script_net_quick_effect");

struct Sounds : View {
  Sounds() : View(Place::Global()) {}
  Field<"net_snds"> net_snds{*this};
};
const Sounds sounds;

// The placement sound, unless a voice is already playing.
void PlacementSound() {
  bool quiet = true;
  const Value table = sounds.net_snds.value();
  const Num length = array_length(table);
  for (int32_t i = kFirstVoiceEntry; i < length.real(); ++i) {
    if (audio_is_playing(array_get(table, i))) {
      quiet = false;
      break;
    }
  }
  if (!quiet) return;
  const Value sound =
      choose(SoundRef(snd_clone_place_rare), SoundRef(snd_taunt), SoundRef(snd_taunt), SoundRef(snd_taunt));
  audio_play_sound(sound, 0, false);
  net_sound_emit(sound);
}

void AskForClone(const Killer& self) {
  const Value buffer = cpacket_tcp(killer::kMsgPlaceClone, false);
  BufferWrite(buffer, buf::kU16, self.x.value());
  BufferWrite(buffer, buf::kU16, self.y.value());
  BufferWrite(buffer, buf::kS8, self.image_xscale.value());
  send_server_tcp(buffer);
  PlacementSound();
  self.cloneTimer = 180;
}

// The swap with the clone of `slot` (as the local player's slots name it):
// every clone of that id is asked for.
void AskForSwap(int32_t slot) {
  if (!instance_exists(ObjectRef(killer::obj_exeller_clone))) return;
  const Value player = global.player.value();
  // Without the local player no slot names a clone.
  if (!instance_exists(player)) return;
  const Killer local(Place::Of(player));
  With(ObjectRef(killer::obj_exeller_clone), [&](CInstance* i) {
    const ExellerClone clone(i);
    if (IsEqual(clone.nid.CompareWith(local.clones[slot].value()))) {
      const Value buffer = cpacket_tcp(killer::kMsgUseClone, false);
      BufferWrite(buffer, buf::kU16, clone.nid.value());
      send_server_tcp(buffer);
    }
    return true;
  });
}

// The special key: true when it asked for a swap, which ends the call.
bool SpecialKey(const Killer& self) {
  if (!global.playerControls || !keyboard_check_pressed(global.KeyC)) return false;
  if (keyboard_check(global.KeyUp) && self.clones[0].value() != -1) {
    AskForSwap(0);
    return true;
  }
  if (keyboard_check(global.KeyDown) && self.clones[1].value() != -1) {
    AskForSwap(1);
    return true;
  }
  if (!keyboard_check(global.KeyDown) && !keyboard_check(global.KeyUp) && self.cloneCount < 2 &&
      self.cloneTimer <= 0) {
    AskForClone(self);
  }
  return false;
}

void AttackKey(const Killer& self) {
  if (!global.playerControls || !keyboard_check_pressed(global.KeyB)) return;
  if (!(self.attackTimer <= 0) || !(self.invisTimer <= 0)) return;
  if (keyboard_check(global.KeyLeft)) {
    self.image_xscale = -1;
  } else if (keyboard_check(global.KeyRight)) {
    self.image_xscale = 1;
  }
  self.image_index = 0;
  self.attackTimer = self.isGrounded ? 60 : 120;
  self.isAttacking = true;
  self.isJumping = false;
  self.isSpinning = false;
  audio_play_sound(SoundRef(snd_attack), 0, false);
  net_sound_emit(SoundRef(snd_attack));
}

// A fall during the dash is slowed; dust every fourth pixel on the ground.
void Attacking(const Killer& self) {
  if (!self.isAttacking) return;
  if (self.yspd > 0) self.yspd = self.isGrounded ? 0 : 2.5;
  if (self.isGrounded && abs(self.xspd) > 0 && mod(floor(self.x), 4) == 0) {
    net_quick_effect(self.x - sign(self.image_xscale) * 8, self.y + 20, SpriteRef(spr_dust), Value(), Value(), Value(),
                     Value(), Value());
  }
}

}  // namespace

}  // namespace game

RValue* kwl_Script_scr_exeller_special(CInstance* selfInstance, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Killer self(selfInstance);
  if (self.won || self.lost) {
    self.isAttacking = false;
    self.attackTimer = 0;
  }
  if (global.playerControls && self.isJumping && keyboard_check_pressed(global.KeyA)) self.isJumping = false;
  if (self.cloneTimer > 0) self.cloneTimer -= 1;
  if (SpecialKey(self)) return result;
  AttackKey(self);
  Attacking(self);
  if (self.attackTimer > 0) self.attackTimer -= 1;
  return result;
}

// The script file's top-level code: the ability as a global function.
RValue* kwl_GlobalScript_scr_exeller_special(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  struct Binding : View {
    Binding() : View(Place::Global()) {}
    Field<"scr_exeller_special"> scr_exeller_special{*this};
  };
  Binding().scr_exeller_special = MethodOf(&kwl_Script_scr_exeller_special, reinterpret_cast<QkObjectBase*>(self));
  return result;
}
