// The lobby handler's three record literals, each compiled as a constructor of
// its own: the joined player's record, the listed player's record and the
// local player's entry. Their members are set in the order the literal writes
// them; an argument not passed is undefined.
#include "game/lobby/lobby.h"

using namespace kwl;

namespace game::lobby {

namespace {

const Script kJoinedRecord("kwl_Script____struct___40@net_state_lobby@net_state_lobby");
const Script kListedRecord("kwl_Script____struct___41@net_state_lobby@net_state_lobby");
const Script kLocalEntry("kwl_Script____struct___42@net_state_lobby@net_state_lobby");

Value Argument(int argc, RValue** args, int i) { return i < argc ? Value::Of(*args[i]) : Value(); }

// The constructor's start: its static struct as the new record's prototype;
// then each member in turn.
auto Members(CInstance* self, const Script& constructor) {
  BeginConstructor(self, constructor);
  return [place = Place::Self(self)](const Var& member, Value v) { place.Set(member, &v); };
}

}  // namespace

Value JoinedRecord(const Value& character, const Value& exeCharacter, const Value& pet) {
  return Call(kFn<"@@NewKwLObject@@">,
              MethodOf(kwl_Script____struct___40_40_net_state_lobby_40_net_state_lobby, nullptr), character,
              exeCharacter, pet);
}

Value ListedRecord(const Value& nid, const Value& nickname, const Value& character, const Value& exeCharacter,
                   const Value& ready, const Value& icon, const Value& pet) {
  return Call(kFn<"@@NewKwLObject@@">,
              MethodOf(kwl_Script____struct___41_40_net_state_lobby_40_net_state_lobby, nullptr), nid, nickname,
              character, exeCharacter, ready, icon, pet);
}

Value LocalEntry(const Value& nid, const Value& nickname) {
  return Call(kFn<"@@NewKwLObject@@">,
              MethodOf(kwl_Script____struct___42_40_net_state_lobby_40_net_state_lobby, nullptr), nid, nickname);
}

}  // namespace game::lobby

// {character, exeCharacter, pet, isReady: false, isAlive: true, hasEscaped: false, icon: 0}
RValue* kwl_Script____struct___40_40_net_state_lobby_40_net_state_lobby(CInstance* self, CInstance* other,
                                                                         RValue* result, int argc, RValue** args) {
  using namespace game::lobby;
  Frame frame(__func__, self, other);
  const auto set = Members(self, kJoinedRecord);
  set(kVar<"character">, Argument(argc, args, 0));
  set(kVar<"exeCharacter">, Argument(argc, args, 1));
  set(kVar<"pet">, Argument(argc, args, 2));
  set(kVar<"isReady">, false);
  set(kVar<"isAlive">, true);
  set(kVar<"hasEscaped">, false);
  set(kVar<"icon">, 0);
  return result;
}

// {pending: false, nid, nickname, character, exeCharacter, isReady, isAlive: true, hasEscaped: false, icon, pet}
RValue* kwl_Script____struct___41_40_net_state_lobby_40_net_state_lobby(CInstance* self, CInstance* other,
                                                                         RValue* result, int argc, RValue** args) {
  using namespace game::lobby;
  Frame frame(__func__, self, other);
  const auto set = Members(self, kListedRecord);
  set(kVar<"pending">, false);
  set(kVar<"nid">, Argument(argc, args, 0));
  set(kVar<"nickname">, Argument(argc, args, 1));
  set(kVar<"character">, Argument(argc, args, 2));
  set(kVar<"exeCharacter">, Argument(argc, args, 3));
  set(kVar<"isReady">, Argument(argc, args, 4));
  set(kVar<"isAlive">, true);
  set(kVar<"hasEscaped">, false);
  set(kVar<"icon">, Argument(argc, args, 5));
  set(kVar<"pet">, Argument(argc, args, 6));
  return result;
}

// {nid, nickname, isReady: false}
RValue* kwl_Script____struct___42_40_net_state_lobby_40_net_state_lobby(CInstance* self, CInstance* other,
                                                                         RValue* result, int argc, RValue** args) {
  using namespace game::lobby;
  Frame frame(__func__, self, other);
  const auto set = Members(self, kLocalEntry);
  set(kVar<"nid">, Argument(argc, args, 0));
  set(kVar<"nickname">, Argument(argc, args, 1));
  set(kVar<"isReady">, false);
  return result;
}
