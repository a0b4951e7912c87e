// In-match messages 49 and 100 of RavineMist's shard hunt: the server places a
// shard resting or falling, names who collected one, sets the exit's count
// (with a sound when it grows) and moves a shard. A message for no shard
// changes nothing and credits nobody.
#include "game/stage/shard.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sprite::spr_shard_collect;
using game::sound::snd_shard_count;

const Script net_quick_effect("kwl_Script_net_quick_effect");

// Views whichever instance holds the tally, a puppet or the local player, so both are credited
// through the same field.
struct Collector : View {
  using View::View;
  Field<"shards"> shards{*this};
};

struct Records : View {
  Records() : View(Place::Target(object::obj_achivements)) {}
  Field<"rShardsCollected"> rShardsCollected{*this};
};

struct Clock : View {
  Clock() : View(Place::Global()) {}
  Field<"timeMinutes"> timeMinutes{*this};
};

// Returns the first shard in instance order whose gid equals the given one, or null when none
// matches. Returning false from the callback ends the walk, so with duplicate gids only the first
// is found.
CInstance* FirstShard(const Value& gid) {
  CInstance* found = nullptr;
  With(ObjectRef(object::obj_ravintmist_shard), [&](CInstance* instance) {
    if (!Equal(Shard(instance).gid.value(), gid)) return true;
    found = instance;
    return false;
  });
  return found;
}

// The fields are written after creation, so they replace whatever the shard's Create event set.
// grv and ground are kept opposite: a falling shard gets grv true and ground false, a resting one
// the reverse.
void Put(const Value& gid, const Value& x, const Value& y, bool falling) {
  const Value made =
      instance_create_depth(x.num(), y.num(), 0, ObjectRef(object::obj_ravintmist_shard));
  const Shard shard(Place::Of(made));
  shard.x = x;
  shard.y = y;
  shard.gid = gid;
  shard.grv = falling;
  shard.ground = !falling;
}

void Collected(const NetClient& client, const Value& gid, const Value& collector) {
  if (!instance_exists(ObjectRef(object::obj_ravintmist_shard))) return;
  if (CInstance* instance = FirstShard(gid)) {
    const Shard shard(instance);
    // Runs with the shard itself as the current instance; its position is read for the effect
    // before it is destroyed.
    With(Value(double(instance->i_id)), [&](CInstance*) {
      net_quick_effect(shard.x.value(), shard.y.value(), SpriteRef(spr_shard_collect));
      instance_destroy(Value(double(instance->i_id)));
      return false;
    });
  }
  // Another client's pickup goes to the first puppet whose master_id is the collector, then
  // returns, so the local tally and record stay untouched.
  if (!Equal(collector, client.nid.value())) {
    if (!instance_exists(ObjectRef(object::obj_player_puppet))) return;
    With(ObjectRef(object::obj_player_puppet), [&](CInstance* instance) {
      if (!Equal(StagePuppet(instance).master_id.value(), collector)) return true;
      Collector(instance).shards += 1;
      return false;
    });
    return;
  }
  const Value p = global.player.value();
  if (!instance_exists(p)) return;
  Collector(Place::Of(p)).shards += 1;
  // The record grows only for this client's own pickup while timeMinutes is below 1: at 0 it
  // counts, at 1 it no longer does.
  if (Clock().timeMinutes < 1) Records().rShardsCollected += 1;
}

void Count(const Value& buffer) {
  if (!instance_exists(ObjectRef(object::obj_ravinemist_controller))) return;
  const Value count = buffer_read_s(buffer, buf::kU8);
  With(ObjectRef(object::obj_ravinemist_controller), [&](CInstance* instance) {
    const ShardCounter counter(instance);
    // The old count must be saved before it is overwritten, since the comparison below needs both.
    // Going from 2 to 3 plays the sound; a repeated 3 or a drop to 1 is silent.
    counter.prevShardCount = counter.shardCount.value();
    counter.shardCount = count;
    if (counter.shardCount > counter.prevShardCount) audio_play_sound(SoundRef(snd_shard_count), 0, false);
    return false;
  });
}

}  // namespace

MatchResult OnShardEvent(const NetClient& self, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  // The kind byte decides which fields follow, so each branch reads its own in the order sent; an
  // unknown kind reads nothing more.
  const Value kind = buffer_read_s(buffer, buf::kU8);
  if (kind == 0 || kind == 1) {
    const Value gid = buffer_read_s(buffer, buf::kU16);
    const Value x = buffer_read_s(buffer, buf::kU16);
    const Value y = buffer_read_s(buffer, buf::kU16);
    Put(gid, x, y, kind == 1);
  } else if (kind == 2) {
    const Value gid = buffer_read_s(buffer, buf::kU16);
    const Value collector = buffer_read_s(buffer, buf::kU16);
    Collected(self, gid, collector);
  } else if (kind == 3) {
    Count(buffer);
  }
  return MatchResult::kFinished;
}

MatchResult OnShardMoved(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value gid = buffer_read_s(buffer, buf::kU16);
  const Value x = buffer_read_s(buffer, buf::kU16);
  // Coordinates are unsigned 16-bit, so they are whole numbers from 0 to 65535. Only the position
  // changes; grv and ground keep their values.
  const Value y = buffer_read_s(buffer, buf::kU16);
  if (!instance_exists(ObjectRef(object::obj_ravintmist_shard))) return MatchResult::kFinished;
  if (CInstance* instance = FirstShard(gid)) {
    const Shard shard(instance);
    shard.x = x;
    shard.y = y;
  }
  return MatchResult::kFinished;
}

}  // namespace game::stage
