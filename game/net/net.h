// The game's network client: the persistent client object obj_netclient and
// the scripts around it (connection lifecycle, message building and sending,
// polling, reliable dispatch, identity). Every call into the network goes
// through the network extension's functions (quelnet_*).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/globals/globals.h"
#include "game/kwl/kwl.h"

namespace game {

// The variables of obj_netclient, in the order its Create event sets them.
struct NetClient : kwl::View {
  using View::View;
  Field<"isConnected"> isConnected{*this};
  Field<"isReady"> isReady{*this};
  Field<"isServerReady"> isServerReady{*this};
  Field<"nid"> nid{*this};
  Field<"frame"> frame{*this};
  Field<"gameEnds"> gameEnds{*this};
  Field<"reconnAttempts"> reconnAttempts{*this};
  Field<"want_lobby"> want_lobby{*this};
  Field<"buffer"> buffer{*this};
  Field<"ip"> ip{*this};
  Field<"port"> port{*this};
  Field<"base_port"> base_port{*this};
  Field<"ping"> ping{*this};
  Field<"udp_timeout"> udp_timeout{*this};
  Field<"state"> state{*this};
  Field<"sendTimeout"> sendTimeout{*this};
  Field<"isInit"> isInit{*this};
  Field<"exeId"> exeId{*this};
  Field<"chance"> chance{*this};
  Field<"lvlId"> lvlId{*this};
  Field<"pings"> pings{*this};
  Field<"players"> players{*this};
  Field<"avCharacters"> avCharacters{*this};
  Field<"depth"> depth{*this};
};

// Client states: which handler reads the next reliable message.
namespace client_state {
constexpr int kPending = -1, kLobby = 0, kVote = 1, kCharSelect = 2, kMatch = 3, kResults = 4;
}  // namespace client_state

// Engine buffer data types and kinds the messages use.
namespace buf {
constexpr int kU8 = 1, kS8 = 2, kU16 = 3, kS16 = 4, kU32 = 5, kS32 = 6, kF16 = 7, kF32 = 8, kF64 = 9, kBool = 10,
              kString = 11, kU64 = 12;
constexpr int kFixed = 0;
constexpr int kSeekStart = 0;
// Every message buffer: the build buffers and the receive buffer.
constexpr int kMessageSize = 256;
}  // namespace buf

// The port a join without one connects to.
constexpr int kDefaultPort = 8606;

// The client object's first instance, as `obj_netclient.x` reads it.
inline const NetClient obj_netclient{kwl::Place::Target(object::obj_netclient)};

// The network extension's functions.
inline const kwl::Fn& quelnet_connect = kwl::kFn<"quelnet_connect">;
inline const kwl::Fn& quelnet_send = kwl::kFn<"quelnet_send">;
inline const kwl::Fn& quelnet_poll = kwl::kFn<"quelnet_poll">;
inline const kwl::Fn& quelnet_reset = kwl::kFn<"quelnet_reset">;

// Scripts of the client, through their rows.
inline const kwl::Script cpacket_tcp("kwl_Script_cpacket_tcp");
inline const kwl::Script cpacket_udp("kwl_Script_cpacket_udp");
inline const kwl::Script send_server_tcp("kwl_Script_send_server_tcp");
inline const kwl::Script send_server_udp("kwl_Script_send_server_udp");
inline const kwl::Script buffer_read_s("kwl_Script_buffer_read_s");
inline const kwl::Script net_join("kwl_Script_net_join");
inline const kwl::Script net_reset("kwl_Script_net_reset");
inline const kwl::Script net_poll("kwl_Script_net_poll");
inline const kwl::Script net_identity("kwl_Script_net_identity");
inline const kwl::Script net_tcpprocess("kwl_Script_net_tcpprocess");
inline const kwl::Script net_udpprocess("kwl_Script_net_udpprocess");
inline const kwl::Script net_state_pending("kwl_Script_net_state_pending");
inline const kwl::Script net_state_lobby("kwl_Script_net_state_lobby");
inline const kwl::Script net_state_vote("kwl_Script_net_state_vote");
inline const kwl::Script net_state_charselect("kwl_Script_net_state_charselect");
inline const kwl::Script net_state_game("kwl_Script_net_state_game");
inline const kwl::Script net_state_results("kwl_Script_net_state_results");
inline const kwl::Script lobby_player_left("kwl_Script_lobby_player_left");

// Engine buffer helpers with the script's arguments.
kwl::Value BufferRead(const kwl::Value& buffer, int type);
void BufferWrite(const kwl::Value& buffer, int type, const kwl::Value& value);
// The first instance of `object`, in instance order, whose master_id is the
// player id `nid`, or null (puppets and revival indicators are found so).
CInstance* FirstOfPlayer(int32_t object, const kwl::Value& nid);
// A new 7-element array: false, then true six times (every character but 0 free).
kwl::Value FreshCharacterArray();
// The client's match state dropped and the lobby room entered: the sound stops,
// the local player and characters are forgotten, the player map is new. Both the
// level's own close and a match end with no level controller come back this way.
void ResetMatchAndEnterLobby(const NetClient& client);
// Binds compiled scripts as methods of the object `self` (a script file's
// top-level code runs on the global object), under the given names.
struct Binding {
  const kwl::Var& name;
  CompiledScriptFn script;
};
void BindScripts(CInstance* self, std::initializer_list<Binding> bindings);
// Whether the cancel key was pressed or the cancel button clicked in this step.
bool CancelPressed();
// The connected event of the poll loop (connected outside the connecting room:
// the connection is reset).
void OnConnected(const NetClient& client);
// A script's result: the value stored into the caller's result slot.
inline RValue* Return(RValue* result, const kwl::Value& value) { return RValue_Assign(result, &value); }

}  // namespace game

// The compiled scripts of the client.
#define GAME_NET_SCRIPT(name) RValue* name(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
GAME_NET_SCRIPT(kwl_Script_cpacket_tcp);
GAME_NET_SCRIPT(kwl_Script_cpacket_udp);
GAME_NET_SCRIPT(kwl_Script_send_server_tcp);
GAME_NET_SCRIPT(kwl_Script_send_server_udp);
GAME_NET_SCRIPT(kwl_Script_buffer_read_s);
GAME_NET_SCRIPT(kwl_Script_net_sanitize_speed);
GAME_NET_SCRIPT(kwl_Script_net_unwrap_coord);
GAME_NET_SCRIPT(kwl_Script_net_join);
GAME_NET_SCRIPT(kwl_Script_net_poll);
GAME_NET_SCRIPT(kwl_Script_net_reset);
GAME_NET_SCRIPT(kwl_Script_net_identity);
GAME_NET_SCRIPT(kwl_Script_net_tcpprocess);
#undef GAME_NET_SCRIPT
