// The server's word on revivals, heals and shards: the local player revived
// (116) and credited for a revival it took part in (115), a revival indicator
// shown or hidden (114), a heal of the local player (111) and its sparkle (112),
// both passed on from the healer, and a player's shards cleared (35).
#include "game/net/net_match.h"

using namespace kwl;

namespace game {

namespace {

using game::object::obj_deserttown_i, game::object::obj_heal_particle, game::object::obj_revival_puppet;
using game::sound::snd_heal;
constexpr int kMsgDeathState = 120;

const Script net_sound_emit("kwl_Script_net_sound_emit");

struct LocalPlayer : View {
  using View::View;
  Field<"hp"> hp{*this};
  Field<"isDead"> isDead{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"reviveObj"> reviveObj{*this};
  Field<"hurttime"> hurttime{*this};
  Field<"rings"> rings{*this};
  Field<"shards"> shards{*this};
};

// One view for several objects: show is written on obj_deserttown_i and obj_revival_puppet, shards
// on a player's puppet.
struct Marked : View {
  using View::View;
  Field<"master_id"> master_id{*this};
  Field<"show"> show{*this};
  Field<"shards"> shards{*this};
};

struct RevivalRecords : View {
  RevivalRecords() : View(Place::Target(object::obj_achivements)) {}
  Field<"revivals"> revivals{*this};
  Field<"revivalLast"> revivalLast{*this};
  Field<"rShardsCollected"> rShardsCollected{*this};
  Field<"achivements"> achivements{*this};
  Field<"pelcoins"> pelcoins{*this};
  Field<"save"> save{*this};
  Field<"show"> show{*this};
  Field<"alarm"> alarm{*this};
};
// Shared by the handlers below. It names the object, not a checked instance, so each handler tests
// that obj_achivements exists before using it.
const RevivalRecords records;

// Achievement k with its reward, unless it is owned already.
void Grant(int k, double reward) {
  if (records.achivements[k]) return;
  CInstance* instance = Instance_Resolve(object::obj_achivements);
  // Flag and reward are both set before the first save, so no save holds one without the other.
  // The pop-up comes last.
  records.achivements[k] = true;
  records.pelcoins += reward;
  CallMethodOn(instance, records.save.value());
  CallMethodOn(instance, records.save.value());
  CallMethodOn(instance, records.show.value());
}

}  // namespace

// Revives the local player at most twice, counted by revivalTimes. With 0 it sends 0 and moves to
// 1, with 1 it sends 1 and moves to 2; at 2 the message is dropped before anything is sent or
// changed.
MatchResult OnLocalRevived(const NetClient&, const Value&, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value player = global.player.value();
  if (!instance_exists(player)) return MatchResult::kFinished;
  const LocalPlayer local(Place::Of(player));
  if (local.revivalTimes >= 2) return MatchResult::kFinished;
  const Value buffer = cpacket_tcp(kMsgDeathState);
  BufferWrite(buffer, buf::kBool, false);
  // Written before the increment below, so the server receives the number of revivals used before
  // this one.
  BufferWrite(buffer, buf::kU8, local.revivalTimes.value());
  send_server_tcp(buffer);
  With(ObjectRef(obj_deserttown_i), [](CInstance* i) {
    Marked(i).show = true;
    return true;
  });
  local.hp = 40;
  local.isDead = false;
  local.revivalTimes += 1;
  // A killer keeps no revival marker: there is none to take away.
  const Value id = Call(kFn<"instance_find">, player, 0);
  if (Call(kFn<"variable_instance_exists">, id, "reviveObj").truthy()) {
    // instance_destroy without an argument removes the instance With is currently on, here the
    // marker, not the player.
    With(local.reviveObj.value(), [](CInstance*) {
      Call(kFn<"instance_destroy">);
      return true;
    });
  }
  // -4 is GameMaker's noone. It is also written to a player that had no reviveObj, so the
  // existence test above passes next time, and With on noone then visits nothing.
  local.reviveObj = -4;
  local.hurttime = 240;
  global.cameraMode = 0;
  return MatchResult::kFinished;
}

// Rings are taken even when there is no achievements record, because they are cleared before that
// check. In room_fartzone the revival still counts and restarts the alarm, but grants nothing.
MatchResult OnReviveCredit(const NetClient&, const Value&, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value player = global.player.value();
  if (!instance_exists(player)) return MatchResult::kFinished;
  LocalPlayer(Place::Of(player)).rings = 0;
  // The achievements record is there for a whole run; without it nothing is counted.
  if (!instance_exists(ObjectRef(object::obj_achivements))) return MatchResult::kFinished;
  records.revivals += 1;
  const bool counted = builtin.room != room::room_fartzone;
  // Tested before revivalLast is set below, so a first revival only arms it and a second one that
  // finds it still true earns achievement 5. Setting it earlier would grant that on the first
  // revival.
  if (records.revivalLast && counted) Grant(5, 100);
  records.alarm[0] = 60;
  records.revivalLast = true;
  if (!counted) return MatchResult::kFinished;
  // The tests are separate, not a chain, so one revival can catch up on several grants. If the
  // count goes from 2 to 3 with none of them owned, it pays 25 + 50 + 200 = 275; owned ones are
  // skipped inside Grant.
  if (records.revivals >= 1) Grant(3, 25);
  if (records.revivals >= 2) Grant(4, 50);
  if (records.revivals >= 3) Grant(6, 200);
  return MatchResult::kFinished;
}

MatchResult OnRevivalShow(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value show = buffer_read_s(buffer, buf::kBool);
  const Value nid = buffer_read_s(buffer, buf::kU16);
  CInstance* indicator = FirstOfPlayer(obj_revival_puppet, nid);
  // Only the first indicator found for that player changes; a player without one is ignored.
  if (indicator != nullptr) Marked(indicator).show = show;
  return MatchResult::kFinished;
}

MatchResult OnHealPlayer(const NetClient& self, const Value& buffer, const Value&) {
  const Value nid = buffer_read_s(buffer, buf::kU16);
  // Only the healed player's own client applies a heal.
  if (!Equal(nid, self.nid.value())) return MatchResult::kFinished;
  const Value player = global.player.value();
  if (!instance_exists(player)) return MatchResult::kFinished;
  const LocalPlayer local(Place::Of(player));
  // At 100 hp or more the heal is dropped before the sound, so neither this client nor the others
  // hear it.
  if (local.hp >= 100) return MatchResult::kFinished;
  audio_play_sound(SoundRef(snd_heal), 0, false);
  // The line above plays the sound here; this one announces it to the other players.
  net_sound_emit(SoundRef(snd_heal));
  local.hp += 20;
  return MatchResult::kFinished;
}

// Checks neither a player id nor the flag, so the sparkle appears on every client that gets the
// message, whoever was healed.
MatchResult OnHealParticle(const NetClient&, const Value& buffer, const Value&) {
  const Value x = buffer_read_s(buffer, buf::kU16);
  const Value y = buffer_read_s(buffer, buf::kU16);
  instance_create_depth(x.num(), y.num(), -10, ObjectRef(obj_heal_particle));
  return MatchResult::kFinished;
}

// All three fields are read before the tests, in the order they were sent. Nothing happens unless
// apply is set and at least one player puppet exists, even when the message names the local
// player.
MatchResult OnShardsReset(const NetClient& self, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value nid = buffer_read_s(buffer, buf::kU16);
  const Value apply = buffer_read_s(buffer, buf::kBool);
  const Value revivals = buffer_read_s(buffer, buf::kU8);
  if (!apply.truthy()) return MatchResult::kFinished;
  if (!instance_exists(ObjectRef(object::obj_player_puppet))) return MatchResult::kFinished;
  // For another player only the puppet's shards are cleared; the revival count in the message is
  // used for the local player alone.
  if (!Equal(nid, self.nid.value())) {
    CInstance* puppet = FirstOfPlayer(object::obj_player_puppet, nid);
    if (puppet != nullptr) Marked(puppet).shards = 0;
    return MatchResult::kFinished;
  }
  const Value player = global.player.value();
  if (!instance_exists(player)) return MatchResult::kFinished;
  const LocalPlayer local(Place::Of(player));
  // Replaces the count that OnLocalRevived checks against its limit: a 0 here allows two more
  // revivals, a 2 allows none.
  local.revivalTimes = revivals;
  local.shards = 0;
  // The collected count in the record goes back to 0 together with the shards, but only if the
  // record exists.
  if (instance_exists(ObjectRef(object::obj_achivements))) records.rShardsCollected = 0;
  return MatchResult::kFinished;
}

}  // namespace game
