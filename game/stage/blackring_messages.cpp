// The in-match messages of black rings: 46 (a killer placed one), 63 (placed at
// a marker, or taken and removed) and 64 (one struck the local player).
#include "game/stage/stage.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sprite::spr_menace_ring, game::sprite::spr_menace_vanish, game::sprite::spr_blackring_vanish;
using game::sound::snd_ring_lost, game::sound::snd_blackring_damage;
constexpr int kPlayerStat = 136, kStatDamageTaken = 3, kDamage = 20, kRingsAbsorbing = 5;

const Script scr_effect_quick("kwl_Script_scr_effect_quick");
const Script scr_player_instakill("kwl_Script_scr_player_instakill");
const Script net_sound_emit("kwl_Script_net_sound_emit");

struct Records : View {
  Records() : View(Place::Target(object::obj_achivements)) {}
  Field<"wasHurt"> wasHurt{*this};
};

struct Level : View {
  Level() : View(Place::Target(object::obj_level)) {}
  Field<"bloodFade"> bloodFade{*this};
};

bool IsMenace(const Value& palette) { return Equal(palette, Value("menace")); }

MatchResult Left() { return MatchResult::kLeft; }

}  // namespace

// Works out the killer's palette and, when the killer is another player, that player's puppet. If
// the local player is character 0, the puppet stays noone and the global palette serves. False
// comes back only when the local player is another character and no puppet exists; with puppets
// but none of character 0 the result is still true, with an undefined palette that IsMenace does
// not match.
bool KillerPalette(Value* palette, Value* puppet) {
  *puppet = Noone();
  if (global.character == 0) {
    *palette = global.palleteName.value();
    return true;
  }
  *palette = Value();
  if (!instance_exists(ObjectRef(object::obj_player_puppet))) return false;
  With(ObjectRef(object::obj_player_puppet), [&](CInstance* instance) {
    // The walk goes on after a match, so the last puppet of character 0 wins.
    if (StagePuppet(instance).character == 0) *puppet = Value(double(instance->i_id));
    return true;
  });
  if (!IsNoone(*puppet)) *palette = StagePuppet(Place::Of(*puppet)).palleteName.value();
  return true;
}

MatchResult OnBlackRingSpawn(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value nid = buffer_read_s(buffer, buf::kU16);
  const Value x = buffer_read_s(buffer, buf::kU16);
  const Value y = buffer_read_s(buffer, buf::kU16);
  const BlackRing ring(Place::Of(instance_create_depth(x.num(), y.num(), 0, ObjectRef(object::obj_blackring))));
  ring.nid = nid;
  // Set before the lookup, because the early return below leaves the new ring in the room and its
  // tar must already hold noone.
  ring.tar = Noone();
  Value palette, killer;
  if (!KillerPalette(&palette, &killer)) return Left();
  ring.tar = killer;
  if (IsMenace(palette)) ring.sprite_index = SpriteRef(spr_menace_ring);
  return MatchResult::kFinished;
}

MatchResult OnBlackRing(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value action = buffer_read_s(buffer, buf::kU8);
  const Value nid = buffer_read_s(buffer, buf::kU16);
  if (action == 0) {
    // Ring numbers start at 1; 0 (or a short message's -1) names no marker.
    if (!(nid >= 1)) return Left();
    // Ring numbers count from 1 and instance_find from 0, so nid 1 takes the first marker. A
    // number past the last marker finds noone, and the next check leaves.
    const Value marker = Call(kFn<"instance_find">, ObjectRef(object::obj_blackring_spawner), nid.num() - 1);
    if (!instance_exists(marker)) return Left();
    const BlackRing at(Place::Of(marker));
    const BlackRing ring(Place::Of(instance_create_depth(at.x, at.y, 0, ObjectRef(object::obj_blackring))));
    ring.nid = nid;
  } else if (action == 1) {
    if (!instance_exists(ObjectRef(object::obj_blackring))) return Left();
    // Stays finished when no ring has this number, so a repeated removal changes nothing while
    // other rings remain.
    MatchResult result = MatchResult::kFinished;
    With(ObjectRef(object::obj_blackring), [&](CInstance* instance) {
      const BlackRing ring(instance);
      if (!Equal(ring.nid.value(), nid)) return true;
      Value palette, killer;
      if (!KillerPalette(&palette, &killer)) {
        result = MatchResult::kLeft;
        return false;
      }
      const int32_t vanish = IsMenace(palette) ? spr_menace_vanish : spr_blackring_vanish;
      scr_effect_quick(ring.x, ring.y, SpriteRef(vanish), Value(), Value(), Value(), Value());
      // The effect above reads the ring's position, so the ring is destroyed only after it.
      instance_destroy(Value(double(instance->i_id)));
      return false;
    });
    return result;
  }
  return MatchResult::kFinished;
}

MatchResult OnBlackRingHit(const NetClient&, const Value&, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value p = global.player.value();
  if (!instance_exists(p)) return Left();
  const LocalPlayer player(Place::Of(p));
  // Marked before the rings are tested, so a hit that they absorb counts as being hurt too.
  Records().wasHurt = true;
  // With 7 rings the hit takes 5, leaves 2 and costs no hp; with 4 the rings stay and hp drops by
  // 20 instead.
  if (player.rings >= kRingsAbsorbing) {
    player.rings -= kRingsAbsorbing;
    audio_play_sound(SoundRef(snd_ring_lost), 0, false);
    net_sound_emit(SoundRef(snd_ring_lost));
    return Left();
  }
  player.hp -= kDamage;
  // The report carries the full 20 even when less hp was left: 15 hp drops to -5, is reported as
  // 20 and is then set to 0.
  const Value b = cpacket_tcp(kPlayerStat);
  BufferWrite(b, buf::kU8, kStatDamageTaken);
  BufferWrite(b, buf::kU8, kDamage);
  send_server_tcp(b);
  if (player.hp <= 0) {
    player.hp = 0;
    scr_player_instakill();
  }
  if (instance_exists(ObjectRef(object::obj_level))) Level().bloodFade = 0.4;
  net_sound_emit(SoundRef(snd_blackring_damage));
  audio_play_sound(SoundRef(snd_blackring_damage), 0, false);
  return MatchResult::kFinished;
}

}  // namespace game::stage
