// net_wrapper: joining a server. The address may carry a port after its last
// colon; the port is remembered for later joins with a bare host.
#include "game/net/net.h"

using namespace kwl;

namespace game {

namespace {

// The port an address carries after its last colon, or 0 when it carries none
// (nothing after the colon, not only digits, or out of 1 .. 65535).
double PortOf(const Value& address, int32_t colon) {
  const Num length = Call(kFn<"string_length">, address).num();
  const Value text = Call(kFn<"string_copy">, address, colon + 1, length - colon);
  if (Equal(text, Value("")) || !Equal(Call(kFn<"string_digits">, text), text)) return 0;
  const double n = Call(kFn<"real">, text).num().real();
  return n > 0 && n < 65536 ? n : 0;
}

}  // namespace

}  // namespace game

// net_join(address, [lobby]): stores the host and port on the client object and,
// unless it is connected already, goes to the connecting room.
RValue* kwl_Script_net_join(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  using namespace game;
  Frame frame(__func__, self, other);
  const Value address = argc > 0 ? Value::Of(*args[0]) : Value();
  Value lobby = argc > 1 ? Value::Of(*args[1]) : Value();
  if (lobby.kindOf() == VALUE_UNDEFINED) lobby = -1;
  bool connected = false;
  With(ObjectRef(object::obj_netclient), [&](CInstance* instance) {
    const NetClient client(instance);
    Value host = address;
    const int32_t colon = Call(kFn<"string_last_pos">, ":", host).integer();
    if (colon > 0) {
      const double port = PortOf(host, colon);
      if (port > 0) {
        client.base_port = port;
        host = Call(kFn<"string_copy">, host, 1, colon - 1);
      }
    }
    client.ip = host;
    if (lobby == -1) {
      client.port = client.base_port;
    } else {
      client.port = lobby;
    }
    client.want_lobby = lobby;
    if (client.isConnected) {
      connected = true;
      return false;
    }
    Call(kFn<"room_goto">, RoomRef(room::room_connecting));
    return true;
  });
  if (connected) return result;
  return Return(result, Value(true));
}

// The script file's top-level code: joining and polling as global functions.
RValue* kwl_GlobalScript_net_wrapper(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  game::BindScripts(self, {{kVar<"net_join">, kwl_Script_net_join}, {kVar<"net_poll">, kwl_Script_net_poll}});
  return result;
}
