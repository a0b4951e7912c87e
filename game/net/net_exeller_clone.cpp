// The server's word on the exeller's clones (in-match message 69): a clone
// placed (kind 0) is made on every client, and on the exeller's own client it
// takes a slot of the killer; a clone used (any other kind) takes the exeller
// to it there, frees its slot and starts the long clone cooldown, and the
// clone goes away everywhere.
#include "game/killers/exeller.h"
#include "game/net/net_match.h"
#include "runtime/value/instance.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game {

namespace {

constexpr int kPlaced = 0;
using game::sound::snd_clone_placed, game::sound::snd_vanish;
using game::sprite::spr_demon_rise;
constexpr double kUsedCooldown = 1800;

const Script net_sound_emit("kwl_Script_net_sound_emit");
const Script net_quick_effect("kwl_Script_net_quick_effect");

struct PlayerName : View {
  using View::View;
  Field<"nickname"> nickname{*this};
};

struct CloneRecords : View {
  CloneRecords() : View(Place::Target(object::obj_achivements)) {}
  Field<"alarm"> alarm{*this};
  Field<"rUsedClone"> rUsedClone{*this};
};

struct StompIndicator : View {
  StompIndicator() : View(Place::Target(killer::obj_exetior_indicator)) {}
  Field<"showTimer"> showTimer{*this};
};

// The local killer, when it keeps clone slots: only the exeller does, and a
// message about clones reaching another killer's client changes no killer.
bool KeepsSlots(const Value& player) {
  if (global.character != 0 || !instance_exists(player)) return false;
  const Value id = Call(kFn<"instance_find">, player, 0);
  if (!Call(kFn<"variable_instance_exists">, id, "clones").truthy()) return false;
  const Value clones = Killer(Place::Of(player)).clones.value();
  return Call(kFn<"is_array">, clones).truthy() && array_length(clones) >= 2;
}

void Flash(const ExellerClone& clone) {
  net_quick_effect(clone.x, clone.y + 32, SpriteRef(spr_demon_rise), false, 1, 0, 0, 2);
}

void Sound(int32_t sound) {
  net_sound_emit(SoundRef(sound));
  audio_play_sound(SoundRef(sound), 0, false);
}

MatchResult Placed(const NetClient& self, const Value& buffer) {
  const Value nid = buffer_read_s(buffer, buf::kU16);
  const Value owner = buffer_read_s(buffer, buf::kU16);
  const Value x = buffer_read_s(buffer, buf::kU16);
  const Value y = buffer_read_s(buffer, buf::kU16);
  const Value scale = buffer_read_s(buffer, buf::kS8);
  const ExellerClone clone(Place::Of(instance_create_depth(x.num(), y.num(), 0, ObjectRef(killer::obj_exeller_clone))));
  clone.nid = nid;
  clone.pindex = 0;
  clone.image_xscale = scale;
  const Value players = self.players.value();
  if (Call(kFn<"ds_map_exists">, players, owner).truthy()) {
    clone.pname = PlayerName(Place::Of(Call(kFn<"ds_map_find_value">, players, owner))).nickname.value();
  }
  const Value player = global.player.value();
  if (KeepsSlots(player)) {
    const Killer local(Place::Of(player));
    if (local.clones[0].value() != -1) clone.pindex = 1;
    local.clones[Real_ToInt32(clone.pindex.num().real())] = nid;
    local.cloneCount += 1;
    Sound(snd_clone_placed);
  }
  Flash(clone);
  return MatchResult::kFinished;
}

MatchResult Used(const Value& buffer) {
  const Value nid = buffer_read_s(buffer, buf::kU16);
  if (!instance_exists(ObjectRef(killer::obj_exeller_clone))) return MatchResult::kFinished;
  CInstance* found = nullptr;
  With(ObjectRef(killer::obj_exeller_clone), [&](CInstance* i) {
    if (!IsEqual(ExellerClone(i).nid.CompareWith(nid))) return true;
    found = i;
    return false;
  });
  if (found == nullptr) return MatchResult::kFinished;
  const ExellerClone clone(found);
  const Value player = global.player.value();
  if (KeepsSlots(player)) {
    const Killer local(Place::Of(player));
    local.x = clone.x;
    local.y = clone.y;
    local.clones[Real_ToInt32(clone.pindex.num().real())] = -1;
    local.cloneTimer = kUsedCooldown;
    local.cloneCount -= 1;
    // A kill within the next second counts as one after a swap.
    if (instance_exists(ObjectRef(object::obj_achivements))) {
      const CloneRecords records;
      records.alarm[3] = 60;
      records.rUsedClone = true;
    }
    if (instance_exists(ObjectRef(killer::obj_exetior_indicator))) StompIndicator().showTimer = 420;
    Sound(snd_vanish);
    Flash(clone);
  }
  instance_destroy(Value(double(found->i_id)));
  return MatchResult::kFinished;
}

}  // namespace

MatchResult OnExellerClone(const NetClient& self, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value kind = buffer_read_s(buffer, buf::kU8);
  if (kind == kPlaced) return Placed(self, buffer);
  return Used(buffer);
}

}  // namespace game
