// net_state_pending: the reliable messages of a fresh connection, before the
// lobby (the waiting room): the server's answer to the lobby request, its
// identity request, the running match's clock and roster, chat, the operator
// selectors and the end of the running match.
#include <cmath>

#include "game/level/level.h"
#include "game/lobby/lobby.h"
#include "game/net/net.h"

using namespace kwl;

RValue* kwl_Script____struct___38_40_net_state_pending_40_net_state_pending(CInstance* self, CInstance* other,
                                                                             RValue* result, int argc, RValue** args);
RValue* kwl_Script____struct___39_40_net_state_pending_40_net_state_pending(CInstance* self, CInstance* other,
                                                                             RValue* result, int argc, RValue** args);

namespace game {

namespace {

constexpr int kAdmission = 1, kWaitingRoster = 5, kBanSelector = 18, kKickSelector = 19, kOpSelector = 20,
              kMatchClock = 32, kChat = 126, kGotoResults = 133, kIdentityRequest = 137, kReturnToLobby = 123;
using game::object::obj_menu_waitkick;
using game::object::obj_minigame;
using game::room::room_results;
using game::sound::snd_tick;
using game::sound::snd_ring;
using game::sound::snd_waiting_music;
using game::sprite::spr_waiting_refused;
// The marker by which the waiting screen tells a player of the running match.
constexpr int kInMatchIcon = 19954;

struct WaitingScreen : View {
  using View::View;
  Field<"sprite_index"> sprite_index{*this};
  Field<"players"> players{*this};
  Field<"draw_clock"> draw_clock{*this};
  Field<"time_minutes"> time_minutes{*this};
  Field<"time_seconds"> time_seconds{*this};
  Field<"timeFrame"> timeFrame{*this};
};

struct WaitingRecord : View {
  using View::View;
  Field<"nickname"> nickname{*this};
};

struct Minigame : View {
  using View::View;
  Field<"show"> show{*this};
  Field<"alarm"> alarm{*this};
};

struct Selector : View {
  using View::View;
  Field<"packet"> packet{*this};
};

struct Typed : View {
  Typed() : View(Place::Builtins()) {}
  Field<"keyboard_string"> keyboard_string{*this};
};

const Script lobby_add_message("kwl_Script_lobby_add_message");
const Script scr_play_music("kwl_Script_scr_play_music");

Value Read(const Value& buffer, int type) { return buffer_read_s(buffer, type); }

// The script's two record literals, each a constructor of its own.
const Script kInMatchRecord("kwl_Script____struct___38@net_state_pending@net_state_pending");
const Script kWaitingRecord("kwl_Script____struct___39@net_state_pending@net_state_pending");

// A constructor's argument i, or undefined when fewer were passed.
Value Argument(int argc, RValue** args, int i) { return i < argc ? Value::Of(*args[i]) : Value(); }

// The members of a record of the waiting screen, in the literal's order.
void FillRecord(CInstance* self, const Script& constructor, const Value& nid, const Value& icon,
                const Value& nickname, const Value& exe, const Value& chr) {
  BeginConstructor(self, constructor);
  const Place r = Place::Self(self);
  auto set = [&](const Var& member, Value v) { r.Set(member, &v); };
  set(kVar<"nid">, nid);
  set(kVar<"scale">, 0);
  set(kVar<"icon">, icon);
  set(kVar<"nickname">, nickname);
  set(kVar<"exe">, exe);
  set(kVar<"char">, chr);
}

bool Admission(const NetClient& self, const Value& buffer) {
  const Value accepted = Read(buffer, buf::kBool);
  self.nid = Read(buffer, buf::kU16);
  if (accepted.truthy()) {
    self.isReady = true;
    self.state = client_state::kLobby;
    Call(kFn<"room_goto">, RoomRef(room::room_lobby));
    send_server_tcp(cpacket_tcp(kReturnToLobby, false));
    return true;
  }
  scr_play_music(SoundRef(snd_waiting_music));
  // The room is loaded before the first message is handled, so the screen is
  // there; a client somewhere else changes nothing.
  With(ObjectRef(object::obj_menu_waiting), [&](CInstance* instance) {
    WaitingScreen(instance).sprite_index = SpriteRef(spr_waiting_refused);
    return true;
  });
  With(ObjectRef(obj_minigame), [&](CInstance* instance) {
    const Minigame m(instance);
    m.show = true;
    m.alarm[2] = Value(120);
    return true;
  });
  return false;
}

void MatchClock(const Value& buffer) {
  const Num t = Read(buffer, buf::kU16).num();
  if (!instance_exists(ObjectRef(object::obj_menu_waiting))) return;
  With(ObjectRef(object::obj_menu_waiting), [&](CInstance* instance) {
    const WaitingScreen w(instance);
    w.draw_clock = true;
    w.time_minutes = ceil((t + 1) / 3600) - 1;
    w.time_seconds = Num(std::fmod(ceil(t / 60).real(), 60.0));
    w.timeFrame += 1;
    if (w.time_minutes == 0 && w.time_seconds <= 10) audio_play_sound(SoundRef(snd_tick), 1, false);
    return true;
  });
}

void WaitingRoster(const Value& buffer) {
  const Value inMatch = Read(buffer, buf::kBool);
  const Value nid = Read(buffer, buf::kU16);
  const Value nickname = Read(buffer, buf::kString);
  // Set while a full roster has turned a player away and said so.
  static bool told = false;
  // Each screen gets a record of its own, made by the literal's constructor in its turn.
  const auto give = [&](CompiledScriptFn constructor, auto... members) {
    With(ObjectRef(object::obj_menu_waiting), [&](CInstance* instance) {
      const Value players = WaitingScreen(instance).players.value();
      if (!lobby::RosterTakes(players, nid, "the waiting screen", &told)) return true;
      const Value record = Call(kFn<"@@NewKwLObject@@">, MethodOf(constructor, nullptr), members...);
      Call(kFn<"ds_map_set">, players, nid, record);
      return true;
    });
  };
  if (inMatch.truthy()) {
    const Value killer = Read(buffer, buf::kBool);
    const Value character = Read(buffer, buf::kS8);
    give(kwl_Script____struct___38_40_net_state_pending_40_net_state_pending, nid, nickname, killer, character);
  } else {
    const Value icon = Read(buffer, buf::kS8);
    give(kwl_Script____struct___39_40_net_state_pending_40_net_state_pending, nid, icon, nickname, -1, -1);
  }
  if (!audio_is_playing(SoundRef(snd_ring))) audio_play_sound(SoundRef(snd_ring), 0, false);
}

void Chat(const Value& buffer) {
  const Value nid = Read(buffer, buf::kU16);
  const Value text = Read(buffer, buf::kString);
  With(ObjectRef(object::obj_menu_waiting), [&](CInstance* instance) {
    const Value players = WaitingScreen(instance).players.value();
    if (nid == 0) {
      lobby_add_message("(server)", text);
    } else if (Call(kFn<"ds_map_exists">, players, nid).truthy()) {
      const Value record = Call(kFn<"ds_map_find_value">, players, nid);
      if (Call(kFn<"is_struct">, record).truthy()) lobby_add_message(WaitingRecord(Place::Of(record)).nickname.value(), text);
    }
    return true;
  });
}

void OpenSelector(int packet) {
  const Value selector = instance_create_depth(0, 0, 0, ObjectRef(obj_menu_waitkick));
  Selector(Place::Of(selector)).packet = packet;
  Typed().keyboard_string = "";
}

bool GotoResults(const NetClient& self, const Value& buffer) {
  level::ReadResultsMap(self, buffer);
  self.isReady = true;
  self.gameEnds = true;
  self.state = client_state::kResults;
  Call(kFn<"room_goto">, RoomRef(room_results));
  return true;
}

}  // namespace

}  // namespace game

// net_state_pending(buffer, id, flag), with the client object as self.
RValue* kwl_Script_net_state_pending(CInstance* selfInstance, CInstance* other, RValue* result, int argc,
                                     RValue** args) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const NetClient self(selfInstance);
  const Value buffer = argc > 0 ? Value::Of(*args[0]) : Value();
  const Num id = argc > 1 ? Value::Of(*args[1]).num() : Num(-1);
  const bool relayed = argc > 2 && Value::Of(*args[2]).truthy();
  bool stop = false;
  if (id == kAdmission) {
    if (!relayed) stop = Admission(self, buffer);
  } else if (id == kMatchClock) {
    if (!relayed) MatchClock(buffer);
  } else if (id == kWaitingRoster) {
    if (!relayed) WaitingRoster(buffer);
  } else if (id == kChat) {
    if (!relayed) Chat(buffer);
  } else if (id == kKickSelector) {
    OpenSelector(129);
  } else if (id == kBanSelector) {
    OpenSelector(128);
  } else if (id == kOpSelector) {
    OpenSelector(130);
  } else if (id == kGotoResults) {
    stop = GotoResults(self, buffer);
  } else if (id == kIdentityRequest) {
    net_identity();
  }
  return Return(result, Value(stop));
}

// The script file's top-level code: the handler as a global function.
RValue* kwl_GlobalScript_net_state_pending(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  game::BindScripts(self, {{kVar<"net_state_pending">, kwl_Script_net_state_pending}});
  return result;
}

// The in-match record literal: {nid, scale: 0, icon: the in-match marker, nickname, exe, char}.
RValue* kwl_Script____struct___38_40_net_state_pending_40_net_state_pending(CInstance* self, CInstance* other,
                                                                             RValue* result, int argc, RValue** args) {
  using namespace game;
  Frame frame(__func__, self, other);
  FillRecord(self, kInMatchRecord, Argument(argc, args, 0), kInMatchIcon, Argument(argc, args, 1),
             Argument(argc, args, 2), Argument(argc, args, 3));
  return result;
}

// The waiting record literal: {nid, scale: 0, icon, nickname, exe, char}.
RValue* kwl_Script____struct___39_40_net_state_pending_40_net_state_pending(CInstance* self, CInstance* other,
                                                                             RValue* result, int argc, RValue** args) {
  using namespace game;
  Frame frame(__func__, self, other);
  FillRecord(self, kWaitingRecord, Argument(argc, args, 0), Argument(argc, args, 1), Argument(argc, args, 2),
             Argument(argc, args, 3), Argument(argc, args, 4));
  return result;
}
