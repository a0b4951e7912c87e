// net_reset: ends the connection and starts the game afresh.
#include "game/net/net.h"

using namespace kwl;

RValue* kwl_Script_net_reset(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  if (instance_exists(ObjectRef(object::obj_netclient))) instance_destroy(ObjectRef(object::obj_netclient));
  CallExtension(quelnet_reset);
  Call(kFn<"game_restart">);
  return result;
}

// The script file's top-level code: the reset as a global function.
RValue* kwl_GlobalScript_net_reset(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  game::BindScripts(self, {{kVar<"net_reset">, kwl_Script_net_reset}});
  return result;
}
