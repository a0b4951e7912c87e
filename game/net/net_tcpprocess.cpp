// net_tcpprocess: the first reader of every reliable message. Six ids are
// handled here in every client state; every other id goes to the handler of
// the current state. The result tells the poll loop to stop for this step.
#include "game/hud/camera.h"
#include "game/net/net.h"
#include "runtime/value/instance.h"

using namespace kwl;

namespace game {

namespace {

// The first six are incoming ids that Process handles itself; kReturnToLobby is outgoing, sent by
// SendToLobby.
constexpr int kPlayerLeft = 3, kServerError = 4, kLobbyCountdown = 8, kKillerChance = 15, kLobbyRedirect = 21,
              kSendToLobby = 31, kReturnToLobby = 123;

struct Lobby : View {
  using View::View;
  Field<"countScale"> countScale{*this};
  Field<"isCounting"> isCounting{*this};
  Field<"countdown"> countdown{*this};
};

struct Puppet : View {
  using View::View;
  Field<"master_id"> master_id{*this};
};

struct Body : View {
  using View::View;
  Field<"image_index"> image_index{*this};
  Field<"exists"> exists{*this};
};

struct Waiting : View {
  Waiting() : View(Place::Target(object::obj_menu_waiting)) {}
  Field<"players"> players{*this};
};

struct Record : View {
  using View::View;
  // An index into avCharacters, 0 to 6; PlayerLeft takes -1 as no character.
  Field<"character"> character{*this};
};

struct MatchGlobals : View {
  MatchGlobals() : View(Place::Global()) {}
  Field<"ringId"> ringId{*this};
};

Value Read(const Value& buffer, int type) { return buffer_read_s(buffer, type); }
bool InState(const NetClient& c, int s) { return c.state == s; }
bool InRoom(int32_t room) { return builtin.room == room; }
void Log(const Value& text) { Call(kFn<"show_debug_message">, text); }

// Takes a player out of whatever the current state shows. The record in self.players is deleted
// last, because the steps before it need its character. A nid missing from self.players ends the
// work after the waiting screen's part.
void PlayerLeft(const NetClient& self, const Value& buffer) {
  const Value nid = Read(buffer, buf::kU16);
  // The waiting screen keeps a map of its own, apart from self.players, so it is served before the
  // test that returns for an unknown nid.
  if (InState(self, client_state::kPending) && InRoom(room::room_waiting) &&
      instance_exists(ObjectRef(object::obj_menu_waiting))) {
    const Value waiting = Waiting().players.value();
    if (Call(kFn<"ds_map_exists">, waiting, nid).truthy()) {
      Call(kFn<"ds_map_delete">, waiting, nid);
      audio_play_sound(SoundRef(sound::snd_hurt), 0, false);
    }
  }
  const Value players = self.players.value();
  if (!Call(kFn<"ds_map_exists">, players, nid).truthy()) return;
  const Value record = Call(kFn<"ds_map_find_value">, players, nid);
  // A record that is not a struct (or a character outside the table) came from
  // a bad message: its character is not freed.
  const bool isRecord = Call(kFn<"is_struct">, record).truthy();
  const Value character = isRecord ? Record(Place::Of(record)).character.value() : Value(-1);
  // Frees the character for others: a leaver with character 3 sets avCharacters[3] to true. The
  // range test keeps a number from the network from indexing outside 0 to 6.
  if (InState(self, client_state::kCharSelect) && character != -1) {
    if (character >= 0 && character <= 6) {
      self.avCharacters[character.integer()] = Value(true);
    } else {
      Log(Call(kFn<"string_concat">, "client: a leaving player's character is out of range: ", character));
    }
  }
  const Num state = self.state;
  if (state == client_state::kLobby || state == client_state::kVote || state == client_state::kCharSelect) {
    With(ObjectRef(object::obj_lobby), [&](CInstance*) {
      lobby_player_left(nid);
      return true;
    });
  }
  if (state == client_state::kMatch && instance_exists(ObjectRef(object::obj_player_puppet))) {
    // Returning true goes on to the next puppet. Without arguments, instance_destroy destroys the
    // instance With is on, here the leaver's puppet; the camera gets its id first, while it still
    // exists.
    With(ObjectRef(object::obj_player_puppet), [&](CInstance* puppet) {
      if (Puppet(puppet).master_id.CompareWith(nid) != 0) return true;
      // A dead player's camera may be spectating the puppet, or the ending's
      // camera be locked on the killer's: it chooses again.
      camera::ForgetSpectated(Value(double(puppet->i_id)));
      Call(kFn<"instance_destroy">);
      return true;
    });
    if (InRoom(room::room_act9)) {
      With(ObjectRef(object::obj_act9_bodies), [&](CInstance* body) {
        const Body b(body);
        // The bodies' frames start at 0 for character 1, so character 3 matches the body showing
        // frame 2. Returning false ends the search after one body.
        if (b.image_index == character.num() - 1) {
          b.exists = false;
          return false;
        }
        return true;
      });
    }
  }
  Call(kFn<"ds_map_delete">, players, nid);
  Log(Call(kFn<"string_concat">, "client: ", nid, " left."));
}

void ServerError(const Value& buffer) {
  const Value text = Read(buffer, buf::kString);
  Call(kFn<"show_message_async">, text);
  global.errorCode = 1;
  Call(kFn<"room_goto">, RoomRef(room::room_message));
}

// In other states this returns before the tick is played. Both values are read ahead of With,
// since a read inside the callback would move the buffer on for each lobby instance.
void LobbyCountdown(const NetClient& self, const Value& buffer) {
  if (!InState(self, client_state::kLobby) && !InState(self, client_state::kCharSelect)) return;
  const Value counting = Read(buffer, buf::kBool);
  const Value countdown = Read(buffer, buf::kU8);
  With(ObjectRef(object::obj_lobby), [&](CInstance* instance) {
    const Lobby lobby(instance);
    lobby.countScale = 1.5;
    lobby.isCounting = counting;
    lobby.countdown = countdown;
    return true;
  });
  audio_play_sound(SoundRef(sound::snd_tick), 0, false);
}

void LobbyRedirect(const NetClient& self, const Value& buffer) {
  // Whatever the port: a port no connection can use ends, as a failed connect
  // does, in the error room.
  const Value port = Read(buffer, buf::kS32);
  // The old connection is marked down and reset before net_join starts the new one, at the same ip
  // and the port just read.
  self.isConnected = false;
  CallExtension(quelnet_reset);
  net_join(self.ip.value(), port);
}

// Clears what the match left in the globals and the client, enters the lobby, then tells the
// server. The true result travels up as the order to stop polling, since state and room have just
// changed.
bool SendToLobby(const NetClient& self) {
  Call(kFn<"audio_stop_all">);
  MatchGlobals().ringId = 0;
  global.player = Noone();
  global.character = -1;
  global.exeCharacter = -1;
  global.playerControls = true;
  // A ds_map is not garbage collected, so the old one is destroyed by hand before its handle is
  // overwritten with the new one.
  Call(kFn<"ds_map_destroy">, self.players.value());
  self.players = Call(kFn<"ds_map_create">);
  self.exeId = -1;
  self.avCharacters = FreshCharacterArray();
  self.gameEnds = false;
  self.state = client_state::kLobby;
  Call(kFn<"room_goto">, RoomRef(room::room_lobby));
  send_server_tcp(cpacket_tcp(kReturnToLobby, false));
  return true;
}

// The handler of the client state, or null for a state outside the table.
const Script* StateHandler(const NetClient& self) {
  // One entry per state, in numeric order. The index s + 1 presumes that kPending is -1 and the
  // states have no gaps, so kPending picks entry 0 and kResults, at 4, entry 5.
  static const Script* const kHandlers[] = {&net_state_pending, &net_state_lobby, &net_state_vote,
                                            &net_state_charselect, &net_state_game, &net_state_results};
  for (int s = client_state::kPending; s <= client_state::kResults; ++s) {
    if (InState(self, s)) return kHandlers[s + 1];
  }
  return nullptr;
}

// Reads the header, flag then id, which leaves the buffer at the payload for the handler. The id
// alone picks the branch, so a common message refused for its flag is dropped and not offered to
// the state handler. A lobby redirect is followed whatever its flag.
bool Process(const NetClient& self, const Value& buffer) {
  const Value flag = Read(buffer, buf::kU8);
  const Value id = Read(buffer, buf::kU8);
  const bool plain = flag == 0;
  const Num n = id.num();
  if (n == kPlayerLeft) {
    if (plain) PlayerLeft(self, buffer);
  } else if (n == kServerError) {
    if (plain) ServerError(buffer);
  } else if (n == kLobbyCountdown) {
    if (plain) LobbyCountdown(self, buffer);
  } else if (n == kKillerChance) {
    if (plain) self.chance = Read(buffer, buf::kU8);
  } else if (n == kLobbyRedirect) {
    LobbyRedirect(self, buffer);
  } else if (n == kSendToLobby) {
    if (plain) return SendToLobby(self);
  } else if (const Script* handler = StateHandler(self)) {
    // The handler takes id before flag, the reverse of their order in the message. Its result
    // becomes the stop signal.
    return (*handler)(buffer, id, flag).truthy();
  }
  return false;
}

}  // namespace

}  // namespace game

RValue* kwl_Script_net_tcpprocess(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  using namespace game;
  Frame frame(__func__, self, other);
  const Value buffer = argc > 0 ? Value::Of(*args[0]) : Value();
  bool stop = false;
  With(ObjectRef(object::obj_netclient), [&](CInstance* instance) {
    // Process stands left of the || so that it runs even when stop is already true.
    stop = Process(NetClient(instance), buffer) || stop;
    return true;
  });
  return Return(result, Value(stop));
}

// The script file's top-level code: the reader as a global function.
RValue* kwl_GlobalScript_net_tcpprocess(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  game::BindScripts(self, {{kVar<"net_tcpprocess">, kwl_Script_net_tcpprocess}});
  return result;
}
