// Server messages about one player's standing: a player caught cheating (138:
// a mark on that player's puppet, or a marker where the server saw the local
// player) and a teleport of the local player (43).
#include <cmath>

#include "game/net/net_match.h"

using namespace kwl;

namespace game {

namespace {

constexpr int32_t obj_player_POVODOK = 222;

struct Puppet : View {
  using View::View;
  Field<"master_id"> master_id{*this};
  Field<"is_cheating"> is_cheating{*this};
};

struct Placed : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

// A position the game can stand a player or a marker on: a non-finite one
// (a damaged or hostile message) is dropped with one log line.
bool Usable(const Value& x, const Value& y, const char* what) {
  if (std::isfinite(x.num().real()) && std::isfinite(y.num().real())) return true;
  Call(kFn<"show_debug_message">, Call(kFn<"string_concat">, "client: ", what, " at a position that is no number: ignored"));
  return false;
}

}  // namespace

MatchResult OnCheatDetected(const NetClient& self, const Value& buffer, const Value&) {
  const Value nid = buffer_read_s(buffer, buf::kU16);
  const Value x = buffer_read_s(buffer, buf::kF32);
  const Value y = buffer_read_s(buffer, buf::kF32);
  if (Equal(nid, self.nid.value())) {
    if (Usable(x, y, "a cheat marker")) instance_create_depth(x.num(), y.num(), 0, ObjectRef(obj_player_POVODOK));
    return MatchResult::kFinished;
  }
  if (!instance_exists(ObjectRef(object::obj_player_puppet))) return MatchResult::kFinished;
  With(ObjectRef(object::obj_player_puppet), [&](CInstance* i) {
    const Puppet puppet(i);
    if (Equal(puppet.master_id.value(), nid)) puppet.is_cheating = 1;
    return true;
  });
  return MatchResult::kFinished;
}

MatchResult OnTeleport(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value x = buffer_read_s(buffer, buf::kF32);
  const Value y = buffer_read_s(buffer, buf::kF32);
  const Value player = global.player.value();
  if (!instance_exists(player) || !Usable(x, y, "a teleport")) return MatchResult::kFinished;
  const Placed placed(Place::Of(player));
  placed.x = x;
  placed.y = y;
  return MatchResult::kFinished;
}

}  // namespace game
