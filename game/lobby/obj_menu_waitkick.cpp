// obj_menu_waitkick: the kick, ban or op selector the server opens on the
// waiting screen. The player walks the screen's listed players (everyone but
// the local player) with Left and Right, confirms with the accept key (the
// choice goes to the server as message `packet`) or cancels with the back
// key. While it is open the waiting screen's `voteKick` holds its keys back.
#include "game/lobby/kick_selector.h"
#include "game/lobby/waiting.h"

using namespace kwl;

namespace game::waiting {

namespace {

using lobby::kick::Selection;
using lobby::kick::Selector;

// The ind-th listed player of the waiting screen, leaving out the local player.
// Without a waiting screen nobody is listed and the selector closes.
Selection Select(const Selector& self) {
  Selection s;
  if (!instance_exists(ObjectRef(object::obj_menu_waiting))) return s;
  const Value players = Waiting(Place::Target(object::obj_menu_waiting)).players.value();
  Value key = Call(kFn<"ds_map_find_first">, players);
  while (key.kindOf() != VALUE_UNDEFINED) {
    const Value record = Call(kFn<"ds_map_find_value">, players, key);
    key = Call(kFn<"ds_map_find_next">, players, key);
    if (!Call(kFn<"is_struct">, record).truthy()) continue;
    if (Record(Place::Of(record)).nid == obj_netclient.nid.num()) continue;
    if (self.ind == s.count) {
      s.selected = record;
      s.chosen = true;
    }
    ++s.count;
  }
  return s;
}

}  // namespace

}  // namespace game::waiting

void kwl_Object_obj_menu_waitkick_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::waiting;
  Frame frame(__func__, selfInstance, other);
  const Selector self(selfInstance);
  self.packet = Value::Integer(game::lobby::kick::kVoteKick);
  self.ind = 0;
  With(ObjectRef(game::object::obj_menu_waiting), [&](CInstance* instance) {
    game::lobby::lobby_add_message("\\()~", "choose the player");
    game::lobby::lobby_add_message("\\()~", "(press \\x~ to cancel)");
    Waiting(instance).voteKick = true;
    return true;
  });
}

void kwl_Object_obj_menu_waitkick_Draw_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::waiting;
  Frame frame(__func__, selfInstance, other);
  const Selector self(selfInstance);
  lobby::kick::Draw(self, Select(self));
}

void kwl_Object_obj_menu_waitkick_Destroy_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::waiting;
  Frame frame(__func__, selfInstance, other);
  With(ObjectRef(game::object::obj_menu_waiting), [&](CInstance* instance) {
    Waiting(instance).voteKick = false;
    return true;
  });
}
