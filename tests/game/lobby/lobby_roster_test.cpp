// The lobby roster: the server's joins, listings and leaves become records in
// the client's `players` and one icon per player, counted in the controller's
// playerCnt; repeated, reused, foreign and surplus ids are handled cleanly.
#include "game/lobby/lobby_fixture.h"
#include "game/script_double.h"

namespace {

using gametest::LobbyTest;
using gametest::TextOf;
using kwl::Value;
using Bytes = std::vector<uint8_t>;

// Sound indices handed to Playing, which asks the runtime whether that sound is playing at that
// moment.
constexpr int kJoinSound = 180, kLeaveSound = 153;

// One row of the roster table. The icons are a multiset so that a player shown twice fails the
// comparison, while the records are the map's keys and cannot repeat.
struct Case {
  const char* what;
  std::vector<Bytes> before;  // delivered first
  Bytes last;                 // delivered after the sounds were silenced
  std::multiset<int> icons;   // the icons' ids
  int playerCnt;
  std::set<int> records;
  bool joinSound, leaveSound;  // played by the last message
};

TEST_F(LobbyTest, JoinsAndLeavesKeepRecordsIconsAndCountInStep) {
  // The local id, 5, appears among the expected icons but in no row's records, because entering
  // gives the local player an icon only.
  const int L = kLocalId;
  // In the full lobby row, Entered and six joins make 7 icons and the last join makes 8, so
  // playerCnt is 8 while the records number 7. Rows whose last message is refused expect both
  // sounds silent and the count unchanged.
  const Case cases[] = {
      {"three players listed: no sound", {Listed(7, false, "a"), Listed(8, true, "b")}, Listed(9, false, "c"),
       {7, 8, 9}, 3, {7, 8, 9}, false, false},
      {"a player joins", {}, Joined(7, "a"), {7}, 1, {7}, true, false},
      {"the local player enters: an icon, no record", {Joined(7, "a")}, Entered(), {7, L}, 2, {7}, true, false},
      {"a second join of a present id replaces the record only", {Joined(7, "a")}, Joined(7, "b"), {7}, 1, {7},
       false, false},
      {"an id reused after its player left", {Joined(7, "a"), Left(7)}, Joined(7, "c"), {7}, 1, {7}, true, false},
      {"a player leaves", {Joined(7, "a"), Joined(8, "b")}, Left(7), {8}, 1, {8}, false, true},
      {"a player leaves twice", {Joined(7, "a"), Joined(8, "b"), Left(7)}, Left(7), {8}, 1, {8}, false, false},
      {"a player never shown leaves", {Joined(8, "b")}, Left(9), {8}, 1, {8}, false, false},
      {"a join for the local player's own id", {Entered()}, Joined(L, "me"), {L}, 1, {}, false, false},
      {"a listing for the local player's own id", {Entered()}, Listed(L, true, "me"), {L}, 1, {}, false, false},
      {"a join for the server's id 0", {}, Joined(0, "server"), {}, 0, {}, false, false},
      {"a join for id 65535", {}, Joined(65535, "minus one"), {}, 0, {}, false, false},
      {"a join cut short after its id", {}, {0, 2}, {}, 0, {}, false, false},
      {"a relayed join", {}, Relayed(Joined(7, "a")), {}, 0, {}, false, false},
      {"a full lobby and one more",
       {Entered(), Joined(11, "a"), Joined(12, "b"), Joined(13, "c"), Joined(14, "d"), Joined(15, "e"),
        Joined(16, "f")},
       Joined(17, "g"), {L, 11, 12, 13, 14, 15, 16, 17}, 8, {11, 12, 13, 14, 15, 16, 17}, true, false},
      {"a player leaves during the vote", {Entered(), Joined(7, "a"), Joined(8, "b"), VoteStarts(1, 2, 3)}, Left(7),
       {L, 8}, 2, {8}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnterLobby();
    // An ASSERT inside EnterLobby returns from that helper only, so the loop has to stop here
    // itself or it would go on with a lobby that was not set up.
    if (HasFatalFailure()) return;
    for (const Bytes& m : c.before) Deliver(m);
    // Joins in the setup may have started the join sound; without this the checks below could not
    // tell it from one started by the last message.
    Silence();
    Deliver(c.last);
    EXPECT_EQ(IconIds(), c.icons);
    EXPECT_EQ(Controller().playerCnt.num().real(), c.playerCnt);
    EXPECT_EQ(RecordIds(), c.records);
    EXPECT_EQ(Playing(kJoinSound), c.joinSound);
    EXPECT_EQ(Playing(kLeaveSound), c.leaveSound);
  }
}

// The controller's count is of the calls, not of the icons: a leave for an id
// without an icon still counts one out (and plays nothing).
TEST_F(LobbyTest, EveryLeaveLowersTheCountWhetherOrNotAnIconGoes) {
  Deliver(Joined(7, "a"));
  Deliver(Joined(8, "b"));
  Silence();
  // Calls the script directly with the controller as self. A delivered leave would not do for id
  // 9: the table above shows that a Left message for a player never shown leaves the count alone.
  const auto leave = [&](int nid) {
    Run([&] {
      CInstance* lobby = Instance_Resolve(game::object::obj_lobby);
      kwl::Frame frame("test", lobby, lobby);
      game::lobby_player_left(nid);
      return Value();
    });
  };
  leave(9);
  // Two joins counted 2, and the leave for id 9 takes one off although both icons stay. The leave
  // for 7 then brings the count to 0 with icon 8 still shown.
  EXPECT_EQ(Controller().playerCnt.num().real(), 1);
  EXPECT_EQ(IconIds(), (std::multiset<int>{7, 8}));
  EXPECT_FALSE(Playing(kLeaveSound));
  leave(7);
  EXPECT_EQ(Controller().playerCnt.num().real(), 0);
  EXPECT_EQ(IconIds(), std::multiset<int>{8});
  EXPECT_TRUE(Playing(kLeaveSound));
}

TEST_F(LobbyTest, RecordsHoldWhatTheServerSentAndTheirDefaults) {
  struct Fields {
    const char* what;
    Bytes message;
    std::string nickname;
    bool ready;
    double icon, pet;
  };
  // A join carries no ready flag, so false is the record's default there, while a listing brings
  // its own. The pet of -1 travels as the byte 255 and must be read back as signed. The name
  // "/red~" must be kept character for character.
  const Fields cases[] = {
      {"joined", Joined(7, "amy fan", 4, 2), "amy fan", false, 4, 2},
      {"listed", Listed(7, true, "/red~", 9, -1), "/red~", true, 9, -1},
  };
  for (const Fields& c : cases) {
    SCOPED_TRACE(c.what);
    EnterLobby();
    Deliver(c.message);
    const Value record = RecordOf(7);
    // A missing key gives undefined from the map, so the record is proved to be a struct before
    // its fields are read through a view.
    ASSERT_TRUE(kwl::Call(kwl::kFn<"is_struct">, record).truthy());
    const game::lobby::Record r(kwl::Place::Of(record));
    EXPECT_EQ(r.nid.num().real(), 7);
    EXPECT_EQ(TextOf(r.nickname.value()), c.nickname);
    EXPECT_FALSE(r.pending.value().truthy());
    EXPECT_EQ(r.character.num().real(), -1);
    EXPECT_EQ(r.exeCharacter.num().real(), -1);
    EXPECT_EQ(r.isReady.value().truthy(), c.ready);
    EXPECT_TRUE(r.isAlive.value().truthy());
    EXPECT_FALSE(r.hasEscaped.value().truthy());
    EXPECT_EQ(r.icon.num().real(), c.icon);
    EXPECT_EQ(r.pet.num().real(), c.pet);
    // EnterLobby restarted the room and one player was delivered, so the icon found by object
    // index is that player's.
    CInstance* icon = Instance_Resolve(game::lobby::object::obj_lobby_icon);
    ASSERT_NE(icon, nullptr);
    const game::lobby::Icon i(icon);
    EXPECT_EQ(TextOf(i.nickname.value()), c.nickname);
    EXPECT_EQ(i.isReady.value().truthy(), c.ready);
    EXPECT_EQ(i.aY.num().real(), 58);
    EXPECT_EQ(i.x.num().real(), 44);
    EXPECT_EQ(i.y.num().real(), 140);
  }
}

// What the local player's icon was made from, as the double read it.
struct RosterShownEntry {
  std::string madeBy, nickname;
  double nid = 0;
  // Starts as true so that the false expected later can only have been written by the double.
  bool ready = true;
};
// The double is a plain function and can capture nothing, so it leaves what it read here for the
// test.
RosterShownEntry g_rosterShown;
std::string RosterMadeBy(const Value& record) { return TextOf(kwl::Call(kwl::kFn<"instanceof">, record)); }
// Copies the fields out during the call, since the local player's entry goes into no map where the
// test could look it up later. A call without a struct as first argument leaves g_rosterShown as
// it was.
RValue* KeepRosterShownEntry(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  if (argc == 0 || !kwl::Call(kwl::kFn<"is_struct">, Value::Of(*args[0])).truthy()) return result;
  const Value entry = Value::Of(*args[0]);
  const game::lobby::Record e(kwl::Place::Of(entry));
  g_rosterShown = {RosterMadeBy(entry), TextOf(e.nickname.value()), e.nid.num().real(), e.isReady.value().truthy()};
  return result;
}

// Each of the three record literals is made by a constructor of its own; the
// local player's entry, handed to the roster's icon script only, holds its
// id, its nickname and a ready flag of false.
TEST_F(LobbyTest, EachRecordFormIsMadeByItsOwnConstructor) {
  Deliver(Joined(7, "a"));
  Deliver(Listed(8, true, "b"));
  {
    // The double exists for this block only, after the two joins, so that the entry it keeps is
    // the one made by Entered.
    gametest::ScriptDouble shown("kwl_Script_lobby_player_joined", KeepRosterShownEntry);
    game::global.nickname = "me";
    Deliver(Entered());
  }
  kwl::Frame frame("test", nullptr, nullptr);
  // The constructor's name is compared whole, number included, so adding or reordering struct
  // literals in that script can change these strings.
  EXPECT_EQ(RosterMadeBy(RecordOf(7)), "___struct___40@net_state_lobby@net_state_lobby");
  EXPECT_EQ(RosterMadeBy(RecordOf(8)), "___struct___41@net_state_lobby@net_state_lobby");
  EXPECT_EQ(g_rosterShown.madeBy, "___struct___42@net_state_lobby@net_state_lobby");
  EXPECT_EQ(g_rosterShown.nid, kLocalId);
  EXPECT_EQ(g_rosterShown.nickname, "me");
  EXPECT_FALSE(g_rosterShown.ready);
}

TEST_F(LobbyTest, WithoutAControllerTheRosterIsKeptAndNothingShown) {
  Run([&] {
    kwl::Frame frame("test", ClientInstance(), ClientInstance());
    kwl::instance_destroy(kwl::ObjectRef(game::object::obj_lobby));
    return Value();
  });
  // Sweeps the destroyed controller out of the room now, as no game step runs here to do it; the
  // loop below proves that none is left in the active list.
  g_RunRoom->RemoveDestroyedInstances(true);
  for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
    ASSERT_NE(i->i_objindex, game::object::obj_lobby);
  }
  // Players 7 and 8 get records, Entered adds none and Left removes 7, which leaves 8 alone. The
  // join sound stays silent too, although 8 did join.
  for (const Bytes& m : {Listed(7, false, "a"), Joined(8, "b"), Entered(), Left(7)}) Deliver(m);
  EXPECT_EQ(RecordIds(), std::set<int>{8});
  EXPECT_TRUE(IconIds().empty());
  EXPECT_FALSE(Playing(kJoinSound));
}

TEST_F(LobbyTest, ReadyFlagsChangeOnlyRecordsThatExist) {
  Deliver(Joined(7, "a"));
  Silence();
  Deliver(Ready(7, true));
  EXPECT_TRUE(game::lobby::Record(kwl::Place::Of(RecordOf(7))).isReady.value().truthy());
  EXPECT_TRUE(Playing(178));
  // The local player and id 9 have no record, and the third message is relayed. That one asks for
  // false, so the flag still being true at the end shows it was dropped.
  for (const Bytes& m : {Ready(kLocalId, true), Ready(9, true), Relayed(Ready(7, false))}) {
    Silence();
    Deliver(m);
    EXPECT_FALSE(Playing(178));
  }
  EXPECT_TRUE(game::lobby::Record(kwl::Place::Of(RecordOf(7))).isReady.value().truthy());
  // A ready message for an unknown id must not create a record for it.
  EXPECT_EQ(RecordIds(), std::set<int>{7});
}

}  // namespace

namespace {

TEST_F(LobbyTest, AClientWithoutItsRosterMapIgnoresJoinsCleanly) {
  // Only the map goes; the client's field still holds its old handle, so each handler has to
  // notice that the map no longer exists. RecordIds is not used in this test because it would read
  // that same map.
  kwl::Call(kwl::kFn<"ds_map_destroy">, Client().players.value());
  for (const Bytes& m : {Joined(7, "a"), Listed(8, true, "b"), Ready(7, true), Chat(7, "x")}) Deliver(m);
  EXPECT_TRUE(IconIds().empty());
  EXPECT_EQ(Controller().playerCnt.num().real(), 0);
  // Replaces the stale handle with a new, empty map before the fixture's teardown runs.
  Client().players = kwl::Call(kwl::kFn<"ds_map_create">);
}

}  // namespace
