// RavineMist's shard hunt: the shards and the shard counter as their events
// and the server's messages read them.
#pragma once

#include "game/stage/stage.h"

namespace game::stage {

namespace object {
using game::object::obj_ravinemist_controller;
using game::object::obj_ravintmist_shard;
}  // namespace object

struct Shard : kwl::View {
  using View::View;
  Field<"gid"> gid{*this};
  Field<"grv"> grv{*this};
  Field<"ground"> ground{*this};
  Field<"yspd"> yspd{*this};
  Field<"coll"> coll{*this};
  Field<"cY"> cY{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
};

struct ShardCounter : kwl::View {
  using View::View;
  Field<"shardCount"> shardCount{*this};
  Field<"prevShardCount"> prevShardCount{*this};
  Field<"depth"> depth{*this};
};

// Message 49: a shard appears resting (0) or falling (1), is collected (2),
// or the exit's count changes (3).
MatchResult OnShardEvent(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
// Message 100: the server moves a shard.
MatchResult OnShardMoved(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);

}  // namespace game::stage
