// obj_lobby_votekick: the selector the server opens in the lobby (vote to
// kick, ban, kick or op). The player walks the other players who are not
// pending with Left and Right, confirms with the accept key (the choice goes
// to the server as message `packet`) or cancels with the back key. While it is
// open the lobby's `voteKick` holds the lobby's keys back and the touch
// controls' joystick is in use.
#include "game/lobby/kick_selector.h"
#include "game/lobby/lobby.h"

using namespace kwl;

namespace game::lobby {

namespace {

using kick::Selection;
using kick::Selector;

using game::object::obj_controls;

struct Controls : View {
  Controls() : View(Place::Target(obj_controls)) {}
  Field<"jUse"> jUse{*this};
};

// The ind-th player of the lobby who is neither pending nor the local player.
Selection Select(const Selector& self) {
  Selection s;
  const Value players = obj_netclient.players.value();
  Value key = Call(kFn<"ds_map_find_first">, players);
  while (key.kindOf() != VALUE_UNDEFINED) {
    const Value record = Call(kFn<"ds_map_find_value">, players, key);
    key = Call(kFn<"ds_map_find_next">, players, key);
    if (!Call(kFn<"is_struct">, record).truthy()) continue;
    const Record r(Place::Of(record));
    if (r.pending || r.nid == obj_netclient.nid.num()) continue;
    if (self.ind == s.count) {
      s.selected = record;
      s.chosen = true;
    }
    ++s.count;
  }
  return s;
}

// The touch controls' joystick; a room without the controls has none to set.
void JoystickInUse(bool inUse) {
  if (instance_exists(ObjectRef(obj_controls))) Controls().jUse = inUse;
}

}  // namespace

}  // namespace game::lobby

void kwl_Object_obj_lobby_votekick_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::lobby;
  Frame frame(__func__, selfInstance, other);
  const Selector self(selfInstance);
  self.packet = Value::Integer(kick::kVoteKick);
  self.ind = 0;
  With(ObjectRef(game::object::obj_lobby), [&](CInstance* instance) {
    lobby_add_message("\\()~", "choose the player");
    lobby_add_message("\\()~", "(press \\x~ to cancel)");
    Lobby(instance).voteKick = true;
    return true;
  });
  JoystickInUse(true);
}

void kwl_Object_obj_lobby_votekick_Draw_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::lobby;
  Frame frame(__func__, selfInstance, other);
  const Selector self(selfInstance);
  // Outside the gathering state (or without a lobby) the choice is over.
  if (!instance_exists(ObjectRef(game::object::obj_lobby)) ||
      !(Lobby(Place::Target(game::object::obj_lobby)).state == lobby_state::kGathering)) {
    Call(kFn<"instance_destroy">);
    return;
  }
  kick::Draw(self, Select(self));
}

void kwl_Object_obj_lobby_votekick_Destroy_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::lobby;
  Frame frame(__func__, selfInstance, other);
  With(ObjectRef(game::object::obj_lobby), [&](CInstance* instance) {
    Lobby(instance).voteKick = false;
    return true;
  });
  JoystickInUse(false);
}
