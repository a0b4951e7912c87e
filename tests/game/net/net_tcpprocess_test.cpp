// The reliable dispatch: message id x client state -> the globals and objects
// it changes, what it leaves alone, and whether it ends the step's polling.
#include <functional>

#include "game/net/net_fixture.h"
#include "game/script_double.h"

namespace {

using gametest::NetTest;
using gametest::TextOf;
using kwl::Value;
using ByteList = std::vector<uint8_t>;

// Builds the entry the client keeps per player: a struct with its `nid` and its `character`. The
// test stores it in the players map under the same number as `nid`, and a `character` of -1 stands
// for a player who has not picked one.
Value Record(double nid, double character) {
  return kwl::Call(kwl::kFn<"@@NewObject@@">, "nid", nid, "character", character);
}
// A slot of `avCharacters` is truthy while nobody holds that character. Taking slot 2 therefore
// means writing false into it, as the table test does before each delivery.
bool Free(const game::NetClient& c, int character) {
  return kwl::array_get(c.avCharacters.value(), character).truthy();
}
// Asks about the key alone, so the answer does not depend on what record is stored under it.
bool Holds(const Value& map, double key) { return kwl::Call(kwl::kFn<"ds_map_exists">, map, key).truthy(); }

// One row: a message, the client state it arrives in, and what must follow. Byte 0 of a message is
// the relayed flag, byte 1 its id, and the fields come after. {0, 15, 42} is thus an unflagged
// message 15 carrying 42.
struct Case {
  const char* what;
  // 0 to 4 are lobby, vote, character select, match and results; -1 is pending. The rows with 9
  // use a number outside these to reach the dispatch with no state handler.
  int state;
  ByteList message;
  // The result expected from Deliver. In this table it is true just for the unflagged send to
  // lobby.
  bool stops;
  int room;  // the room requested, or ROOM_PENDING_NONE
  // Runs after the delivery on the same client the row was set up on. Globals such as `errorCode`
  // are read directly.
  std::function<void(const game::NetClient&)> check;
};

TEST_F(NetTest, ReliableMessagesChangeWhatTheirIdAndStateSay) {
  using game::global;
  namespace rm = game::room;
  const int kNone = ROOM_PENDING_NONE;
  const Case cases[] = {
      {"killer chance", 0, {0, 15, 42}, false, kNone,
       [](const game::NetClient& c) { EXPECT_EQ(c.chance.num().real(), 42); }},
      {"killer chance relayed", 0, {1, 15, 42}, false, kNone,
       [](const game::NetClient& c) { EXPECT_EQ(c.chance.num().real(), 0); }},
      {"killer chance in a match", 3, {0, 15, 100}, false, kNone,
       [](const game::NetClient& c) { EXPECT_EQ(c.chance.num().real(), 100); }},
      {"server error", 2, Join({{0, 4}, Text("full")}), false, rm::room_message,
       [](const game::NetClient&) { EXPECT_EQ(global.errorCode.num().real(), 1); }},
      {"server error relayed", 2, Join({{1, 4}, Text("full")}), false, kNone,
       [](const game::NetClient&) { EXPECT_EQ(global.errorCode.num().real(), -1); }},
      {"send to lobby", 3, {0, 31}, true, rm::room_lobby,
       [](const game::NetClient& c) {
         // The row starts in state 3, so 0 shows that the message itself moved the client to the
         // lobby.
         EXPECT_EQ(c.state.num().real(), 0);
         EXPECT_EQ(c.exeId.num().real(), -1);
         EXPECT_FALSE(c.gameEnds.value().truthy());
         // The map is read from the client again here, so the check follows whichever map it holds
         // after the delivery.
         EXPECT_FALSE(Holds(c.players.value(), 5));  // a fresh map
         EXPECT_TRUE(Free(c, 3));
         EXPECT_EQ(global.character.num().real(), -1);
         EXPECT_EQ(global.exeCharacter.num().real(), -1);
         EXPECT_TRUE(global.playerControls.value().truthy());
         EXPECT_TRUE(kwl::IsNoone(global.player.value()));
       }},
      {"send to lobby relayed", 3, {1, 31}, false, kNone,
       [](const game::NetClient& c) {
         // With flag 1 the same id ends nothing: the state stays 3, and player 5's record is still
         // there.
         EXPECT_EQ(c.state.num().real(), 3);
         EXPECT_TRUE(Holds(c.players.value(), 5));
       }},
      {"redirect", 0, Join({{0, 21}, S32(7000)}), false, rm::room_connecting,
       [](const game::NetClient& c) {
         // The loop sets this to true before each row, so false means the redirect dropped the
         // connection. The relayed row below arrives with flag 1 in state 4 and still changes the
         // port: neither the flag nor that state holds a redirect back.
         EXPECT_FALSE(c.isConnected.value().truthy());
         EXPECT_EQ(c.port.num().real(), 7000);
         EXPECT_EQ(c.want_lobby.num().real(), 7000);
         // `base_port` must survive the redirect, since it is the port a later redirect to -1
         // returns to.
         EXPECT_EQ(c.base_port.num().real(), 8606);
         EXPECT_EQ(TextOf(c.ip.value()), "127.0.0.1");
       }},
      {"redirect relayed", 4, Join({{1, 21}, S32(7001)}), false, rm::room_connecting,
       [](const game::NetClient& c) { EXPECT_EQ(c.port.num().real(), 7001); }},
      // A port no connection can use leaves all the same: the connecting room
      // ends in the error room. -1 is no lobby: the host's own port again.
      {"redirect to no port", 0, Join({{0, 21}, S32(0)}), false, rm::room_connecting,
       [](const game::NetClient& c) {
         EXPECT_FALSE(c.isConnected.value().truthy());
         EXPECT_EQ(c.port.num().real(), 0);
         EXPECT_EQ(c.want_lobby.num().real(), 0);
       }},
      {"redirect past the last port", 0, Join({{0, 21}, S32(70000)}), false, rm::room_connecting,
       [](const game::NetClient& c) {
         EXPECT_FALSE(c.isConnected.value().truthy());
         // The port travels in 32 bits and is kept whole. Cut to 16 bits, 70000 would turn into
         // 4464, a port that could be used.
         EXPECT_EQ(c.port.num().real(), 70000);
       }},
      {"redirect to no lobby", 0, Join({{0, 21}, S32(-1)}), false, rm::room_connecting,
       [](const game::NetClient& c) {
         EXPECT_FALSE(c.isConnected.value().truthy());
         EXPECT_EQ(c.port.num().real(), 8606);
         // The -1 stays in `want_lobby` as the mark for no lobby, while the port holds the usable
         // 8606.
         EXPECT_EQ(c.want_lobby.num().real(), -1);
       }},
      {"player left in character select", 2, Join({{0, 3}, U16(5)}), false, kNone,
       [](const game::NetClient& c) {
         EXPECT_FALSE(Holds(c.players.value(), 5));
         EXPECT_TRUE(Holds(c.players.value(), 6));
         // Player 5's record names character 2, whose slot was set to taken. Leaving during
         // character select must give it back for others to pick.
         EXPECT_TRUE(Free(c, 2));
       }},
      {"player left without a character", 2, Join({{0, 3}, U16(6)}), false, kNone,
       [](const game::NetClient& c) {
         EXPECT_FALSE(Holds(c.players.value(), 6));
         // Player 6 has character -1, so there is no slot to give back, and slot 2, held by player
         // 5, must stay taken.
         EXPECT_FALSE(Free(c, 2));
       }},
      {"player left with a character out of range", 2, Join({{0, 3}, U16(7)}), false, kNone,
       [](const game::NetClient& c) {
         EXPECT_FALSE(Holds(c.players.value(), 7));
         // Player 7's record names character 40, but there are 7 slots. A GameMaker array grows
         // when written past its end, so an unchanged length shows that nothing was written at
         // index 40.
         EXPECT_EQ(c.avCharacters.value().arr->length, 7);
       }},
      {"player left in the results", 4, Join({{0, 3}, U16(5)}), false, kNone,
       [](const game::NetClient& c) {
         EXPECT_FALSE(Holds(c.players.value(), 5));
         // In the results the record goes but the slot stays taken: slots are given back during
         // character select, not here.
         EXPECT_FALSE(Free(c, 2));
       }},
      {"player unknown left", 2, Join({{0, 3}, U16(99)}), false, kNone,
       [](const game::NetClient& c) { EXPECT_TRUE(Holds(c.players.value(), 5)); }},
      {"player left relayed", 2, Join({{1, 3}, U16(5)}), false, kNone,
       [](const game::NetClient& c) { EXPECT_TRUE(Holds(c.players.value(), 5)); }},
      {"countdown outside the lobby", 1, {0, 8, 1, 9}, false, kNone,
       [](const game::NetClient& c) { EXPECT_EQ(c.state.num().real(), 1); }},
      {"an id no handler knows in no state", 9, {0, 200}, false, kNone,
       [](const game::NetClient& c) { EXPECT_EQ(c.state.num().real(), 9); }},
      {"a message of nothing but zeroes", 9, {}, false, kNone, [](const game::NetClient&) {}},
  };
  // The rows run one after another within one test, so everything a row may change is set again
  // before its message is delivered.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const game::NetClient c = Client();
    // An earlier server error leaves 1 here. Without this reset, the relayed row, which expects
    // -1, would see the old value.
    global.errorCode = -1;
    c.state = k.state;
    c.isConnected = true;
    c.ip = "127.0.0.1";
    c.port = 8606;
    c.base_port = 8606;
    c.want_lobby = -1;
    // Needed for the relayed row: it expects 0 and follows a row that stored 42.
    c.chance = 0;
    c.avCharacters = game::FreshCharacterArray();
    // Matches player 5's record below, which holds character 2. The two must agree for the rows on
    // leaving players to mean anything.
    c.avCharacters[2] = Value(false);
    // Fetched anew in each round, because a send to lobby may leave the client with another map
    // than the one filled before.
    const Value players = c.players.value();
    kwl::Call(kwl::kFn<"ds_map_clear">, players);
    kwl::Call(kwl::kFn<"ds_map_set">, players, 5, Record(5, 2));
    kwl::Call(kwl::kFn<"ds_map_set">, players, 6, Record(6, -1));
    kwl::Call(kwl::kFn<"ds_map_set">, players, 7, Record(7, 40));
    // A room asked for by one row would otherwise still be pending and be counted for the next.
    g_NewRoom = ROOM_PENDING_NONE;
    EXPECT_EQ(Deliver(k.message), k.stops);
    EXPECT_EQ(g_NewRoom, k.room);
    k.check(c);
  }
}

// Message 8 carries the counting flag and then the number: {0, 8, 1, 9} means counting, 9 left. It
// must take effect in states 0 and 2 and in none of the other four tried.
TEST_F(NetTest, TheCountdownReachesEveryLobbyInTheLobbyAndCharacterSelect) {
  CInstance* lobby = Instance_CreateDepth(game::object::obj_lobby, 0, nullptr, nullptr, 0, 0);
  ASSERT_NE(lobby, nullptr);
  struct LobbyView : kwl::View {
    using View::View;
    Field<"countScale"> countScale{*this};
    Field<"isCounting"> isCounting{*this};
    Field<"countdown"> countdown{*this};
  };
  const LobbyView v(lobby);
  for (int state : {0, 2}) {
    Client().state = state;
    // Put back to 0 before each delivery, so the 9 found afterwards comes from this state's
    // message and not the previous one.
    v.countdown = 0;
    Deliver({0, 8, 1, 9});
    EXPECT_EQ(v.countdown.num().real(), 9) << state;
    EXPECT_TRUE(v.isCounting.value().truthy()) << state;
    EXPECT_EQ(v.countScale.num().real(), 1.5) << state;
  }
  for (int state : {-1, 1, 3, 4}) {
    Client().state = state;
    v.countdown = 0;
    Deliver({0, 8, 1, 9});
    EXPECT_EQ(v.countdown.num().real(), 0) << state;
  }
}

// The ids a state handler was called with, recorded by a double of its row.
std::vector<int> s_handled;
// Takes the place of a state handler. The message id is the handler's second argument; a call
// without one is noted as -1, which no expected list contains, so it fails the comparison.
RValue* RecordHandled(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  s_handled.push_back(argc > 1 ? RValue_ToInt32(args[1]) : -1);
  RValue_SetReal(result, 0);
  return result;
}

TEST_F(NetTest, OtherIdsGoToTheHandlerOfTheState) {
  // The order is the mapping under test: the index of a name is the state whose handler it is.
  const char* handlers[] = {"kwl_Script_net_state_lobby", "kwl_Script_net_state_vote",
                            "kwl_Script_net_state_charselect", "kwl_Script_net_state_game",
                            "kwl_Script_net_state_results"};
  for (int state = 0; state <= 4; ++state) {
    SCOPED_TRACE(handlers[state]);
    // Lives for one round of the loop, so a single handler is doubled at a time. Reaching another
    // state's handler would leave the list empty.
    gametest::ScriptDouble handler(handlers[state], &RecordHandled);
    s_handled.clear();
    Client().state = state;
    EXPECT_FALSE(Deliver({0, 137}));
    // Compares the whole list, so a second call for the same message would fail as well.
    EXPECT_EQ(s_handled, std::vector<int>{137});
  }
  // The pending state's handler answers 137 with the identity.
  Client().state = -1;
  SetCosmetics(3, -1);
  EXPECT_FALSE(Deliver({0, 137}));
  const ByteList identity = Message(TcpBuffer());
  // Stops the test here if the reply is too short, since the id is read from byte 1 next.
  ASSERT_GE(identity.size(), 2u);
  EXPECT_EQ(identity[1], 0);
}

TEST_F(NetTest, AfterSendToLobbyTheNextMessageGoesToTheLobbyHandler) {
  gametest::ScriptDouble lobby("kwl_Script_net_state_lobby", &RecordHandled);
  s_handled.clear();
  Client().state = 3;
  // Id 31 is dealt with by the dispatch itself. Its true result ends the polling, so that messages
  // still waiting are handled in the new state.
  EXPECT_TRUE(Deliver({0, 31}));
  EXPECT_TRUE(s_handled.empty());
  // What it sent back: message 123, no fields.
  EXPECT_EQ(Message(TcpBuffer()), (ByteList{0, 123}));
  // The test does not set the state again: id 2 gets to the lobby handler because message 31
  // changed 3 to 0.
  Deliver({0, 2});
  EXPECT_EQ(s_handled, std::vector<int>{2});
}

}  // namespace
