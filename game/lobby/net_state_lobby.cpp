// net_state_lobby: the server's reliable messages while the client is in the
// lobby (client state 0), run with the network client as self: the roster,
// ready flags, chat, the player selectors, the start of the map vote and the
// choice of map and killer without a vote. The file's global code binds the
// roster and chat scripts that live beside it.
#include "game/lobby/lobby.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game::lobby {

namespace {

constexpr int kPlayerJoined = 2, kReadyChanged = 6, kMapChosen = 7, kPlayerListed = 14, kEnteredLobby = 16,
              kVoteKickSelector = 17, kBanSelector = 18, kKickSelector = 19, kOpSelector = 20, kVoteStarts = 23,
              kChat = 126;
constexpr int kServerId = 0, kFirstPlayerId = 1, kLastPlayerId = 65534;
constexpr int kVoteKickPacket = 127;
constexpr int kDsMap = 1;

struct Selector : View {
  using View::View;
  Field<"packet"> packet{*this};
};

struct Typed : View {
  Typed() : View(Place::Builtins()) {}
  Field<"keyboard_string"> keyboard_string{*this};
};

struct Backdrop : View {
  using View::View;
  Field<"mapData"> mapData{*this};
};

struct BackdropRow : View {
  using View::View;
  Field<"tiles"> tiles{*this};
  Field<"bg"> bg{*this};
};

Value Read(const Value& buffer, int type) { return buffer_read_s(buffer, type); }

bool AllArrived(std::initializer_list<const Value*> fields) {
  for (const Value* f : fields) {
    if (!Arrived(*f)) return false;
  }
  return true;
}

// Player ids run from 1 to 65534 (0 is the server's own, 65535 reads as -1 in
// the game's signed fields). A roster entry outside them, or for the local
// player's own id (which would give it a record and a second place on the
// screen), is refused.
bool IsOtherPlayer(const NetClient& self, const Value& nid, const char* what) {
  if (!(nid >= kFirstPlayerId && nid <= kLastPlayerId)) {
    Log(what, " for player id ", nid, ", outside 1 to 65534, ignored");
    return false;
  }
  if (self.nid.CompareWith(nid) != 0) return true;
  Log(what, " for the local player's own id ", nid, " ignored");
  return false;
}

// Whether the roster takes a record for the id: a client without its roster
// map (no live connection) keeps none, a full roster no new player. Asked
// before the record is made, so that a flood of players makes no records.
bool Takes(const NetClient& self, const Value& nid) {
  const Value players = self.players.value();
  if (!Call(kFn<"ds_exists">, players, kDsMap).truthy()) {
    Log("no roster to keep player ", nid, " in");
    return false;
  }
  // Set while the full roster has turned a player away and said so.
  static bool told = false;
  return RosterTakes(players, nid, "the lobby", &told);
}

void Store(const NetClient& self, const Value& nid, const Value& record) {
  Call(kFn<"ds_map_set">, self.players.value(), nid, record);
}

void Show(const NetClient& self, const Value& nid, const Value& playSound) {
  Value record;
  if (!FindRecord(self, nid, &record)) return;
  With(ObjectRef(game::object::obj_lobby), [&](CInstance*) {
    lobby_player_joined(record, playSound);
    return true;
  });
}

void PlayerJoined(const NetClient& self, const Value& buffer) {
  const Value nid = Read(buffer, buf::kU16);
  const Value nickname = Read(buffer, buf::kString);
  const Value icon = Read(buffer, buf::kU8);
  const Value pet = Read(buffer, buf::kS8);
  if (!AllArrived({&nid, &nickname, &icon, &pet})) return Log("a player-joined message cut short ignored");
  if (!IsOtherPlayer(self, nid, "a player-joined message") || !Takes(self, nid)) return;
  const Value record = JoinedRecord(-1, -1, -1);
  const Record r(Place::Of(record));
  r.pending = false;
  r.nid = nid;
  r.nickname = nickname;
  r.icon = icon;
  r.pet = pet;
  Store(self, nid, record);
  Show(self, nid, Value());
}

void PlayerListed(const NetClient& self, const Value& buffer) {
  const Value nid = Read(buffer, buf::kU16);
  const Value ready = Read(buffer, buf::kBool);
  const Value nickname = Read(buffer, buf::kString);
  const Value icon = Read(buffer, buf::kU8);
  const Value pet = Read(buffer, buf::kS8);
  if (!AllArrived({&nid, &ready, &nickname, &icon, &pet})) return Log("a lobby-member message cut short ignored");
  if (!IsOtherPlayer(self, nid, "a lobby-member message") || !Takes(self, nid)) return;
  Store(self, nid, ListedRecord(nid, nickname, -1, -1, ready, icon, pet));
  if (instance_exists(ObjectRef(game::object::obj_lobby))) Show(self, nid, false);
}

void ReadyChanged(const NetClient& self, const Value& buffer) {
  const Value nid = Read(buffer, buf::kU16);
  const Value ready = Read(buffer, buf::kBool);
  Value record;
  if (!Arrived(ready) || !FindRecord(self, nid, &record)) return;
  Record(Place::Of(record)).isReady = ready;
  audio_play_sound(SoundRef(sound::snd_ready), 0, false);
}

void EnteredLobby(const NetClient& self) {
  With(ObjectRef(game::object::obj_lobby), [&](CInstance* instance) {
    const Value entry = LocalEntry(self.nid.value(), global.nickname.value());
    lobby_player_joined(entry);
    Lobby(instance).canUse = true;
    return true;
  });
}

// A selector that sends `packet` with the chosen player: the vote to kick keeps
// the integer 127 its Create event gives it, the others get their id as a
// 64-bit integer.
void OpenSelector(int packet) {
  const Selector selector(Place::Of(instance_create_depth(0, 0, 0, ObjectRef(object::obj_lobby_votekick))));
  if (packet != kVoteKickPacket) selector.packet = Call(kFn<"int64">, packet);
  Typed().keyboard_string = "";
}

// Loads the backdrop pictures of one candidate map ahead of the vote screen.
void Prefetch(CInstance* backdrop, const Value& map) {
  const Value rows = Backdrop(backdrop).mapData.value();
  if (!Call(kFn<"is_array">, rows).truthy() || !(map < array_length(rows))) return;
  const Value row = array_get(rows, map.integer());
  if (!Call(kFn<"is_struct">, row).truthy()) return;
  const BackdropRow r(Place::Of(row));
  const Value tiles = r.tiles.value();
  if (Call(kFn<"is_array">, tiles).truthy()) {
    const int32_t count = Real_ToInt32(array_length(tiles).real());
    for (int32_t i = 0; i < count; ++i) Call(kFn<"sprite_prefetch">, array_get(tiles, i));
  }
  Call(kFn<"sprite_prefetch">, r.bg.value());
}

void VoteStarts(const NetClient& self, const Value& buffer) {
  const Value maps[] = {Read(buffer, buf::kU8), Read(buffer, buf::kU8), Read(buffer, buf::kU8)};
  for (const Value& m : maps) {
    // The vote screen draws each offered map from the registry: a map outside
    // it would end the game there, so the vote is not opened.
    if (!Arrived(m) || !(m < kMaps)) return Log("a vote offering map ", m, ", not one of the ", kMaps, " maps, ignored");
  }
  HideLayer("Pelcoin1");
  HideLayer("Pelcoin2");
  With(ObjectRef(game::object::obj_lobby), [&](CInstance* instance) {
    const Lobby lobby(instance);
    lobby.state = lobby_state::kVote;
    lobby.map1 = maps[0];
    lobby.map2 = maps[1];
    lobby.map3 = maps[2];
    return true;
  });
  With(ObjectRef(object::obj_lobby_prolet), [&](CInstance* instance) {
    for (const Value& m : maps) Prefetch(instance, m);
    return true;
  });
  With(ObjectRef(object::obj_lobby_icon), [&](CInstance* instance) {
    Icon(instance).hidden = true;
    return true;
  });
  HideLayer("Background");
  self.state = client_state::kVote;
}

void ChatLine(const NetClient& self, const Value& buffer) {
  const Value nid = Read(buffer, buf::kU16);
  const Value text = Read(buffer, buf::kString);
  if (!AllArrived({&nid, &text})) return Log("a chat message cut short ignored");
  Value name;
  if (nid == kServerId) {
    name = "(server)";
  } else {
    Value record;
    if (!FindRecord(self, nid, &record)) return;
    name = Record(Place::Of(record)).nickname.value();
  }
  With(ObjectRef(game::object::obj_lobby), [&](CInstance*) {
    lobby_add_message(name, text);
    return true;
  });
}

}  // namespace

}  // namespace game::lobby

// net_state_lobby(buffer, id, flag), with the client object as self.
RValue* kwl_Script_net_state_lobby(CInstance* selfInstance, CInstance* other, RValue* result, int argc,
                                   RValue** args) {
  using namespace game;
  using namespace game::lobby;
  Frame frame(__func__, selfInstance, other);
  const NetClient self(selfInstance);
  const Value buffer = argc > 0 ? Value::Of(*args[0]) : Value();
  const Num id = argc > 1 ? Value::Of(*args[1]).num() : Num(-1);
  const bool relayed = argc > 2 && Value::Of(*args[2]).truthy();
  if (id == kEnteredLobby) {
    EnteredLobby(self);
  } else if (id == kVoteKickSelector) {
    OpenSelector(kVoteKickPacket);
  } else if (id == kBanSelector) {
    OpenSelector(128);
  } else if (id == kKickSelector) {
    OpenSelector(129);
  } else if (id == kOpSelector) {
    OpenSelector(130);
  } else if (relayed) {
    // Every other message of the lobby comes from the server itself.
  } else if (id == kPlayerJoined) {
    PlayerJoined(self, buffer);
  } else if (id == kReadyChanged) {
    ReadyChanged(self, buffer);
  } else if (id == kMapChosen) {
    MapChosen(self, buffer, MapChosenFrom::kLobby);
  } else if (id == kPlayerListed) {
    PlayerListed(self, buffer);
  } else if (id == kVoteStarts) {
    VoteStarts(self, buffer);
  } else if (id == kChat) {
    ChatLine(self, buffer);
  }
  return Return(result, Value(false));
}

// The script file's top-level code: the roster and chat scripts and the
// handler as global functions.
RValue* kwl_GlobalScript_net_state_lobby(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  game::BindScripts(self, {{kVar<"lobby_player_joined">, kwl_Script_lobby_player_joined},
                           {kVar<"lobby_player_left">, kwl_Script_lobby_player_left},
                           {kVar<"lobby_add_message">, kwl_Script_lobby_add_message},
                           {kVar<"net_state_lobby">, kwl_Script_net_state_lobby}});
  return result;
}
