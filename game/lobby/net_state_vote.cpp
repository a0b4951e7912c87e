// net_state_vote: the server's reliable messages during the map vote (client
// state 1), run with the network client as self: the running tallies, the
// vote's countdown and its end (the chosen map and the killer).
#include "game/lobby/lobby.h"

using namespace kwl;

namespace game::lobby {

namespace {

constexpr int kMapChosen = 7, kTallies = 24, kVoteTimer = 25;
// The last seconds of the vote tick and show larger digits.
constexpr int kTickFrom = 3;

void Tallies(const Value& buffer) {
  With(ObjectRef(game::object::obj_lobby), [&](CInstance* instance) {
    const Lobby lobby(instance);
    lobby.map1Votes = buffer_read_s(buffer, buf::kU8);
    lobby.map2Votes = buffer_read_s(buffer, buf::kU8);
    lobby.map3Votes = buffer_read_s(buffer, buf::kU8);
    return true;
  });
}

void VoteTimer(const Value& buffer) {
  With(ObjectRef(game::object::obj_lobby), [&](CInstance* instance) {
    const Lobby lobby(instance);
    lobby.countScale = 1;
    lobby.voteTimer = buffer_read_s(buffer, buf::kU8);
    if (lobby.voteTimer <= kTickFrom) {
      lobby.countScale = 1.5;
      audio_play_sound(SoundRef(sound::snd_tick), 0, false);
    }
    return true;
  });
}

}  // namespace

}  // namespace game::lobby

// net_state_vote(buffer, id, flag), with the client object as self.
RValue* kwl_Script_net_state_vote(CInstance* selfInstance, CInstance* other, RValue* result, int argc,
                                  RValue** args) {
  using namespace game;
  using namespace game::lobby;
  Frame frame(__func__, selfInstance, other);
  const Value buffer = argc > 0 ? Value::Of(*args[0]) : Value();
  const Num id = argc > 1 ? Value::Of(*args[1]).num() : Num(-1);
  const bool relayed = argc > 2 && Value::Of(*args[2]).truthy();
  if (relayed) return Return(result, Value(false));
  if (id == kTallies) {
    Tallies(buffer);
  } else if (id == kVoteTimer) {
    VoteTimer(buffer);
  } else if (id == kMapChosen) {
    MapChosen(NetClient(selfInstance), buffer, MapChosenFrom::kVote);
  }
  return Return(result, Value(false));
}

// The script file's top-level code: the handler as a global function.
RValue* kwl_GlobalScript_net_state_vote(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  game::BindScripts(self, {{kVar<"net_state_vote">, kwl_Script_net_state_vote}});
  return result;
}
