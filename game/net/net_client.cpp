// net_client: how every message is built and sent (a flag byte, an id byte and
// the id's fields, written into one of two shared 256-byte build buffers), the
// bounded read the handlers use, and the two value-cleaning helpers.
#include <cmath>

#include "game/globals/globals.h"
#include "game/net/net.h"

using namespace kwl;

namespace game {

namespace {

struct BuildBuffers : View {
  BuildBuffers() : View(Place::Global()) {}
  Field<"tcp_buffer"> tcp_buffer{*this};
  Field<"udp_buffer"> udp_buffer{*this};
};
const BuildBuffers build;

Value Argument(int argc, RValue** args, int k) { return k < argc ? Value::Of(*args[k]) : Value(); }

// Starts a message in `buffer`: write position 0, the flag byte, the id byte.
Value Start(const Value& buffer, int argc, RValue** args) {
  const Value id = Argument(argc, args, 0);
  Value flag = Argument(argc, args, 1);
  if (flag.kindOf() == VALUE_UNDEFINED) flag = false;
  Call(kFn<"buffer_seek">, buffer, buf::kSeekStart, 0);
  BufferWrite(buffer, buf::kU8, flag);
  BufferWrite(buffer, buf::kU8, Value(id.num()));
  return buffer;
}

// Hands the bytes written so far to the extension, once per client object: the
// send is not tied to the connection flag, only to the object's existence.
void Send(int argc, RValue** args, bool reliable) {
  const Value buffer = Argument(argc, args, 0);
  With(ObjectRef(object::obj_netclient), [&](CInstance*) {
    CallExtension(quelnet_send, Call(kFn<"buffer_get_address">, buffer), Call(kFn<"buffer_tell">, buffer),
                  reliable);
    return true;
  });
}

}  // namespace

Value BufferRead(const Value& buffer, int type) { return Call(kFn<"buffer_read">, buffer, type); }

namespace {
struct PlayerTag : View {
  using View::View;
  Field<"master_id"> master_id{*this};
};
}  // namespace

CInstance* FirstOfPlayer(int32_t object, const Value& nid) {
  CInstance* found = nullptr;
  With(ObjectRef(object), [&](CInstance* instance) {
    if (!Equal(PlayerTag(instance).master_id.value(), nid)) return true;
    found = instance;
    return false;
  });
  return found;
}

void BufferWrite(const Value& buffer, int type, const Value& value) {
  Call(kFn<"buffer_write">, buffer, type, value);
}

Value FreshCharacterArray() {
  Value a;
  array_set(a, 0, false);
  for (int k = 1; k <= 6; ++k) array_set(a, k, true);
  return a;
}

void ResetMatchAndEnterLobby(const NetClient& client) {
  Call(kFn<"audio_stop_all">);
  global.ringId = 0;
  global.player = Noone();
  global.character = -1;
  global.exeCharacter = -1;
  global.playerControls = true;
  Call(kFn<"ds_map_destroy">, client.players.value());
  client.players = Call(kFn<"ds_map_create">);
  client.exeId = -1;
  client.avCharacters = FreshCharacterArray();
  client.state = client_state::kLobby;
  Call(kFn<"room_goto">, RoomRef(room::room_lobby));
}

void BindScripts(CInstance* self, std::initializer_list<Binding> bindings) {
  QkObjectBase* object = reinterpret_cast<QkObjectBase*>(self);
  const Place place = Place::Object(object);
  for (const Binding& b : bindings) {
    Value method = MethodOf(b.script, object);
    place.Set(b.name, &method);
  }
}

}  // namespace game

RValue* kwl_Script_cpacket_tcp(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  Value out = game::Start(game::build.tcp_buffer.value(), argc, args);
  return game::Return(result, out);
}

RValue* kwl_Script_cpacket_udp(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  Value out = game::Start(game::build.udp_buffer.value(), argc, args);
  return game::Return(result, out);
}

RValue* kwl_Script_send_server_tcp(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  game::Send(argc, args, true);
  return result;
}

RValue* kwl_Script_send_server_udp(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  game::Send(argc, args, false);
  return result;
}

// One value of `type`, or -1 when it would pass the buffer's end (its capacity,
// not the message's length). A string's size counts as 0: only a read that
// starts past the end is refused.
RValue* kwl_Script_buffer_read_s(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  const Value buffer = game::Argument(argc, args, 0);
  const Value type = game::Argument(argc, args, 1);
  const Num size = Call(kFn<"buffer_sizeof">, type).num();
  const Num position = Call(kFn<"buffer_tell">, buffer).num();
  const Num total = Call(kFn<"buffer_get_size">, buffer).num();
  Value out = position.real() + size.real() > total.real() ? Value(-1) : Call(kFn<"buffer_read">, buffer, type);
  return game::Return(result, out);
}

// A speed from the network, safe to move by: NaN and infinities become 0, the
// rest is held within -64 .. 64.
RValue* kwl_Script_net_sanitize_speed(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  const double v = game::Argument(argc, args, 0).num().real();
  double out = 0;
  if (std::isfinite(v)) out = v < -64 ? -64 : (v > 64 ? 64 : v);
  return game::Return(result, Value(out));
}

// A coordinate sent as u16 back to a room coordinate: -4096 .. 61439.
RValue* kwl_Script_net_unwrap_coord(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  const Value v = game::Argument(argc, args, 0);
  Value out = v > 61439 ? Value(v.num() - 65536) : v;
  return game::Return(result, out);
}

// The script file's top-level code: the two build buffers, and its scripts as
// global functions.
RValue* kwl_GlobalScript_net_client(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  game::build.tcp_buffer = Call(kFn<"buffer_create">, game::buf::kMessageSize, game::buf::kFixed, 1);
  game::build.udp_buffer = Call(kFn<"buffer_create">, game::buf::kMessageSize, game::buf::kFixed, 1);
  game::BindScripts(self, {
                              {kVar<"cpacket_tcp">, kwl_Script_cpacket_tcp},
                              {kVar<"cpacket_udp">, kwl_Script_cpacket_udp},
                              {kVar<"send_server_tcp">, kwl_Script_send_server_tcp},
                              {kVar<"send_server_udp">, kwl_Script_send_server_udp},
                              {kVar<"buffer_read_s">, kwl_Script_buffer_read_s},
                              {kVar<"net_sanitize_speed">, kwl_Script_net_sanitize_speed},
                              {kVar<"net_unwrap_coord">, kwl_Script_net_unwrap_coord},
                          });
  return result;
}
