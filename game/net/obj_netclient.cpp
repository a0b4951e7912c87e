// obj_netclient: the one persistent network client object. Create, Destroy,
// Room Start, the silence check of its Step and its Post-Draw; the End Step
// (polling and the periodic sends) is in obj_netclient_end_step.cpp.
#include "game/net/net.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game {

namespace {

constexpr int kUdpSilenceSteps = 300;
constexpr int kFirstSendTimeout = 60;
constexpr int kRoomSendTimeout = 30;

struct Achievements : View {
  Achievements() : View(Place::Target(object::obj_achivements)) {}
  Field<"changed"> changed{*this};
};

// A player's record in the `players` map (built by the lobby).
struct PlayerRecord : View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"nickname"> nickname{*this};
  Field<"character"> character{*this};
  Field<"exeCharacter"> exeCharacter{*this};
  Field<"pet"> pet{*this};
};

struct Puppet : View {
  using View::View;
  Field<"nickname"> nickname{*this};
  Field<"character"> character{*this};
  Field<"exeCharacter"> exeCharacter{*this};
  Field<"master_id"> master_id{*this};
  Field<"target"> target{*this};
  Field<"secret"> secret{*this};
};

struct PetTable : View {
  PetTable() : View(Place::Global()) {}
  Field<"pets"> pets{*this};
  Field<"levels"> levels{*this};
};
const PetTable tables;

struct LevelEntry : View {
  using View::View;
  Field<"rid"> rid{*this};
  Field<"group"> group{*this};
};

// The puppet of one other player, with its tail and pet.
void CreatePuppet(const NetClient& client, const Value& record) {
  const PlayerRecord r(Place::Of(record));
  const Value puppetId = instance_create_depth(0, 0, 0, ObjectRef(object::obj_player_puppet));
  const Puppet puppet(Place::Of(puppetId));
  puppet.nickname = r.nickname.value();
  puppet.character = r.character.value();
  puppet.exeCharacter = r.exeCharacter.value();
  puppet.master_id = r.nid.value();
  Call(kFn<"ds_map_set">, client.pings.value(), r.nid.value(), 0);
  if (puppet.character == 1) {
    const Value tail = instance_create_depth(0, 0, 0, ObjectRef(object::obj_puppet_tail));
    Puppet(Place::Of(tail)).target = puppetId;
  }
  if (r.pet != -1) {
    const Value x = Call(kFn<"variable_instance_get">, puppetId, "x");
    const Value y = Call(kFn<"variable_instance_get">, puppetId, "y");
    if (r.pet < 7) {
      const Num index = max(r.pet.num(), Num(0));
      const Value pet = instance_create_depth(x.num(), y.num(), 0, array_get(tables.pets.value(), Real_ToInt32(index.real())));
      Puppet(Place::Of(pet)).target = puppetId;
    } else {
      const Value pet = instance_create_depth(x.num(), y.num(), 0, array_get(tables.pets.value(), 7));
      const Puppet p(Place::Of(pet));
      p.target = puppetId;
      p.secret = r.pet.num() - 7;
    }
  }
}

// Walks `players` in the map's own order; `tails` picks the records of
// character 1 (made last) or all others.
void CreatePuppets(const NetClient& client, bool tails) {
  const Value players = client.players.value();
  Value key = Call(kFn<"ds_map_find_first">, players);
  const Num size = Call(kFn<"ds_map_size">, players).num();
  for (int32_t k = 0; k < Real_ToInt32(size.real()); ++k) {
    if (!Equal(key, client.nid.value())) {
      const Value record = Call(kFn<"ds_map_find_value">, players, key);
      const bool isTails = PlayerRecord(Place::Of(record)).character == 1;
      if (isTails == tails) CreatePuppet(client, record);
    }
    key = Call(kFn<"ds_map_find_next">, players, key);
  }
}

}  // namespace

void OnConnected(const NetClient& client) {
  Call(kFn<"show_debug_message">, "connected!");
  if (!(builtin.room == room::room_connecting)) {
    net_reset();
    return;
  }
  Call(kFn<"ds_map_clear">, client.pings.value());
  Call(kFn<"ds_map_clear">, client.players.value());
  client.isReady = false;
  client.state = client_state::kPending;
  client.udp_timeout = kUdpSilenceSteps;
  client.sendTimeout = kFirstSendTimeout;
  client.isInit = false;
  client.exeId = 0;
  client.chance = 0;
  client.lvlId = -1;
  client.avCharacters = FreshCharacterArray();
  client.isConnected = true;
  Call(kFn<"room_goto">, RoomRef(room::room_waiting));
}

}  // namespace game

void kwl_Object_obj_netclient_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const NetClient self(selfInstance);
  self.isConnected = false;
  self.isReady = false;
  self.isServerReady = false;
  self.nid = -1;
  self.frame = 0;
  self.gameEnds = false;
  self.reconnAttempts = 0;
  self.want_lobby = -1;
  self.buffer = Call(kFn<"buffer_create">, buf::kMessageSize, buf::kFixed, 1);
  self.ip = "";
  self.port = kDefaultPort;
  self.base_port = kDefaultPort;
  self.ping = 0;
  self.udp_timeout = kUdpSilenceSteps;
  self.state = client_state::kPending;
  self.sendTimeout = kFirstSendTimeout;
  self.isInit = false;
  self.exeId = 0;
  self.chance = 0;
  self.lvlId = -1;
  self.pings = Call(kFn<"ds_map_create">);
  self.players = Call(kFn<"ds_map_create">);
  self.avCharacters = FreshCharacterArray();
  self.depth = -9999999;
}

// The object goes at every reset and error: its map of pings and its receive
// buffer go with it, so that restarts do not pile them up.
void kwl_Object_obj_netclient_Destroy_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const NetClient self(selfInstance);
  Call(kFn<"ds_map_destroy">, self.players.value());
  Call(kFn<"ds_map_destroy">, self.pings.value());
  Call(kFn<"buffer_delete">, self.buffer.value());
}

// The silence check: a running match without an unreliable message for 300
// steps ends with error 4.
void kwl_Object_obj_netclient_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const NetClient self(selfInstance);
  if (!self.isConnected) return;
  if (!instance_exists(ObjectRef(object::obj_level)) || self.gameEnds || !self.isServerReady) {
    self.udp_timeout = kUdpSilenceSteps;
    return;
  }
  const Num t = self.udp_timeout;
  self.udp_timeout -= 1;
  if (t <= 0) {
    global.errorCode = 4;
    Call(kFn<"room_goto">, RoomRef(room::room_message));
  }
}

// Room Start: the counters of a new room, the lobby's and menu's resets, a
// map's texture groups and the other players' puppets.
void kwl_Object_obj_netclient_Other_4(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const NetClient self(selfInstance);
  if (!self.isConnected) return;
  const bool lobby = builtin.room == room::room_lobby;
  if (lobby) {
    self.isServerReady = false;
    self.ping = 0;
  }
  if (lobby || builtin.room == room::room_menu) Call(kFn<"ds_map_clear">, self.pings.value());
  if (self.lvlId != -1) {
    const Value entry = array_get(tables.levels.value(), Real_ToInt32(self.lvlId.num().real()));
    const LevelEntry level(Place::Of(entry));
    if (builtin.room.CompareWith(level.rid.value()) == 0) {
      Call(kFn<"draw_texture_flush">);
      Call(kFn<"texturegroup_load">, level.group.value());
      Call(kFn<"texturegroup_load">, "Game");
    }
  }
  self.sendTimeout = kRoomSendTimeout;
  self.udp_timeout = kUdpSilenceSteps;
  self.isInit = false;
  if (instance_exists(ObjectRef(object::obj_level)) && self.isReady) {
    Achievements().changed = Call(kFn<"@@NewKwLArray@@">);
    CreatePuppets(self, false);
    CreatePuppets(self, true);
  }
}

// Post-Draw: the room's first frame has been drawn.
void kwl_Object_obj_netclient_Draw_77(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const NetClient self(selfInstance);
  if (self.isConnected && !self.isInit) self.isInit = true;
}
