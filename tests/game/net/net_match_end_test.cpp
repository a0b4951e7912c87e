// The end of a match on the client (messages 27, 28 and 33) through the
// reliable dispatch in a scene match: the ending screen each side sees, who
// keeps the controls, the close through the level controller or at once back to
// the lobby, and the crediting of the killer's and the survivor's wins in the
// achievements record (rewards, flags, saves and pop-ups).
#include <set>
#include <string>

#include "../stage/stage_fixture.h"
#include "game/globals/globals.h"
#include "game/net/net_match_end.h"
#include "runtime/run/room_flow.h"

namespace gametest {
namespace {

namespace me = game::match_end;
using kwl::Value;

// A match end is delivered to a staged scene and its effects are read back: the ending screen,
// controls, camera and sound, and what the achievements record gained. Each message has a relay
// flag, an id and a byte telling whether the result counts; FreshRecords has to run first wherever
// the record's contents matter. DeliverIn pretends to be in a given room while the message is
// handled and empties the call list, so the save and show counts belong to that one message. With
// a level controller present the match closes later through its alarm; without one the client
// returns to the lobby during the message itself.
constexpr int kKillerWin = 27, kSurvivorsWin = 28, kSingleScreen = 33;
constexpr int kKillerNid = 5;  // the fixture's exeId

// The test's window on the achievements record: coins, win counts, the list of maps won on, a won
// flag for each character, and the counters of the match just played.
struct MatchEndRecords : kwl::View {
  MatchEndRecords() : View(kwl::Place::Target(me::object::obj_achivements)) {}
  Field<"pelcoins"> pelcoins{*this};
  Field<"survWins"> survWins{*this};
  Field<"exeWins"> exeWins{*this};
  Field<"maps"> maps{*this};
  Field<"achivements"> achivements{*this};
  Field<"tails"> tails{*this};
  Field<"knux"> knux{*this};
  Field<"eggman"> eggman{*this};
  Field<"amy"> amy{*this};
  Field<"cream"> cream{*this};
  Field<"sally"> sally{*this};
  Field<"exe"> exe{*this};
  Field<"chaos"> chaos{*this};
  Field<"exetior"> exetior{*this};
  Field<"exeller"> exeller{*this};
  Field<"rBlackRings"> rBlackRings{*this};
  Field<"rShardsCollected"> rShardsCollected{*this};
  Field<"rAmyStuns"> rAmyStuns{*this};
  Field<"rPlayersEscaped"> rPlayersEscaped{*this};
  Field<"wasHurt"> wasHurt{*this};
};

// Used on players, puppets, the camera, the interior, the level controller and the ending screen;
// each test reads only the fields that fit the instance at hand.
struct Body : kwl::View {
  using View::View;
  Field<"sprite_index"> sprite_index{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"hp"> hp{*this};
  Field<"won"> won{*this};
  Field<"lost"> lost{*this};
  Field<"alarm"> alarm{*this};
  Field<"show"> show{*this};
  Field<"exeCharacter"> exeCharacter{*this};
  Field<"spectatingObj"> spectatingObj{*this};
  Field<"locked"> locked{*this};
};

double MatchEndNum(const Value& v) { return v.num().real(); }
// A numeric field yields a Num and a generic one a Value, so this overload lets both be compared
// in the same way.
double MatchEndNum(const kwl::Num& v) { return v.real(); }

class MatchEndTest : public StageTest {
 protected:
  // A fresh record: nothing held, nothing won, the given maps already won on.
  static void FreshRecords(int maps = 0) {
    const MatchEndRecords r;
    Value table = kwl::Call(kwl::kFn<"@@NewKwLArray@@">);
    // Fifty entries cover the highest achievement these tests expect, 49. Held scans the same
    // range, so the two bounds have to change together.
    for (int32_t i = 0; i < 50; ++i) kwl::array_set(table, i, Value(false));
    r.achivements = table;
    Value names = kwl::Call(kwl::kFn<"@@NewKwLArray@@">);
    // The invented names room_won_0, room_won_1 and so on only fill the list to a wanted length. A
    // win in the test's room therefore adds a new entry: 19 becomes 20.
    for (int32_t i = 0; i < maps; ++i) kwl::array_set(names, i, Value(("room_won_" + std::to_string(i)).c_str()));
    r.maps = names;
    r.pelcoins = 0;
    r.survWins = 0;
    r.exeWins = 0;
    r.tails = r.knux = r.eggman = r.amy = r.cream = r.sally = false;
    r.exe = r.chaos = r.exetior = r.exeller = false;
    r.rBlackRings = 0;
    r.rShardsCollected = 0;
    r.rAmyStuns = 0;
    r.rPlayersEscaped = 0;
    r.wasHurt = false;
  }
  // Returns the granted entries as a set, so one comparison catches both a missing achievement and
  // an unexpected one.
  static std::set<int> Held() {
    std::set<int> held;
    for (int k = 0; k < 50; ++k)
      if (bool(MatchEndRecords().achivements[k])) held.insert(k);
    return held;
  }
  // This asks for an array's length, so it is used only while maps really holds a list.
  static double MapCount() { return MatchEndNum(kwl::Call(kwl::kFn<"array_length">, MatchEndRecords().maps.value())); }
  // The players map with n records.
  static void Players(int n) {
    // The map is emptied before it is filled, so its size is exactly n. The records are bare
    // numbers, enough where only the number of players matters.
    const Value map = Client().players.value();
    kwl::Call(kwl::kFn<"ds_map_clear">, map);
    for (int i = 0; i < n; ++i) kwl::Call(kwl::kFn<"ds_map_set">, map, i + 1, i + 1);
  }
  // One match end delivered in `room` (the scene's room again afterwards).
  bool DeliverIn(int32_t room, const std::vector<int>& message) {
    const int32_t scene = g_CurrentRoomIndex;
    g_CurrentRoomIndex = room;
    Recorded().calls.clear();
    const bool result = Deliver(message);
    g_CurrentRoomIndex = scene;
    return result;
  }
  // Gives null when no controller exists, so a test that removes it has to check before using the
  // result.
  static CInstance* Level() { return Instance_Resolve(me::object::obj_level); }
  static int Number(int32_t object) {
    return int(kwl::Call(kwl::kFn<"instance_number">, kwl::ObjectRef(object)).num().real());
  }
  static int Endings() { return Number(me::object::obj_ending); }
  static CInstance* Ending() { return Instance_Resolve(me::object::obj_ending); }
};

TEST_F(MatchEndTest, ARelayedEndChangesNothing) {
  StandOnFloor(kTails, 500);
  FreshRecords();
  for (int id : {kKillerWin, kSurvivorsWin, kSingleScreen}) {
    SCOPED_TRACE(id);
    Client().gameEnds = false;
    // The counting byte is 1, so nothing but the relay flag can be what stops this message.
    EXPECT_FALSE(DeliverIn(g_CurrentRoomIndex, {1, id, 1}));
    EXPECT_FALSE(bool(Client().gameEnds));
    EXPECT_EQ(Endings(), 0);
    EXPECT_TRUE(bool(game::global.playerControls));
    EXPECT_FALSE(kwl::audio_is_playing(kwl::SoundRef(me::sound::snd_match_end)));
    EXPECT_FALSE(kwl::audio_is_playing(kwl::SoundRef(me::sound::snd_match_end_survivors)));
    EXPECT_TRUE(Recorded().calls.empty());
    EXPECT_EQ(MatchEndNum(Body(Level()).alarm[1].value()), -1);
  }
}

TEST_F(MatchEndTest, EachSideSeesItsScreenAndTheLevelClosesTheMatchOnTheKiller) {
  // The states are set through revivalTimes and hp: one revival is still a survivor, two make a
  // demon, and no health is dead. kGone has no instance left at all.
  enum Local { kAlive, kRevived, kDemon, kDead, kGone };
  struct Case {
    const char* what;
    int id;
    Character who;
    Local local;
    int32_t screen;
    bool controls;
    bool won, lost;
    int32_t sound;
  };
  // Message 27 shows the killer and a demon 895 and other survivors 427, while 33 shows everyone
  // 855. On 28 a survivor who is alive or gone sees 827, and a demon, a dead player and the killer
  // see 427.
  const Case cases[] = {
      {"killer wins, as the killer", kKillerWin, kExe, kAlive, 895, false, true, false, 116},
      {"killer wins, as a survivor", kKillerWin, kTails, kAlive, 427, true, false, false, 116},
      {"killer wins, as a demon", kKillerWin, kKnux, kDemon, 895, true, false, false, 116},
      {"killer wins, survivor gone", kKillerWin, kAmy, kGone, 427, true, false, false, 116},
      {"one screen, as a survivor", kSingleScreen, kCream, kAlive, 855, false, false, false, 116},
      {"one screen, as the killer", kSingleScreen, kChaos, kAlive, 855, false, true, false, 116},
      {"survivors win, revived once", kSurvivorsWin, kSally, kRevived, 827, false, false, false, 199},
      {"survivors win, as a demon", kSurvivorsWin, kEgg, kDemon, 427, false, false, false, 199},
      {"survivors win, dead", kSurvivorsWin, kTails, kDead, 427, false, false, false, 199},
      {"survivors win, survivor gone", kSurvivorsWin, kKnux, kGone, 827, false, false, false, 199},
      {"survivors win, as the killer", kSurvivorsWin, kExeller, kAlive, 427, false, false, true, 199},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    FreshRecords();
    kwl::Call(kwl::kFn<"audio_stop_all">);
    game::global.playerControls = true;
    game::global.cameraMode = 0;
    Client().gameEnds = false;
    // The alarm is switched off before each row, so the close seen afterwards was started by this
    // row's message.
    Body(Level()).alarm[1] = Value(-1);
    CInstance* local = StandOnFloor(c.who, 500);
    // This relies on the enumeration placing the survivors before kExe and the killers from kExe
    // on. The same order turns characters into flag indexes in the later tests.
    const bool killer = c.who >= kExe;
    // The killer is recognised by number: the client's own when it plays the killer, otherwise
    // that of the puppet made below.
    Client().exeId = killer ? kLocalNetId : kKillerNid;
    Body(local).revivalTimes = c.local == kRevived ? 1 : c.local == kDemon ? 2 : 0;
    Body(local).hp = c.local == kDead ? 0 : 10;
    Body(local).won = false;
    Body(local).lost = false;
    // The instance is removed only after its variables have been written, because those writes
    // need it to exist.
    if (c.local == kGone) Instance_Destroy(local);
    CInstance* camera = Make(me::object::obj_camera, 0, 0);
    // Player 9's puppet is a bystander, there to show that the camera picks the killer's puppet by
    // number and not simply any puppet.
    CInstance* other = MakePuppet(9, 2);
    CInstance* killerPuppet = killer ? nullptr : MakePuppet(kKillerNid, 0);
    Make(me::object::obj_bigring, 300, 300);
    CInstance* interior = Make(me::object::obj_deserttown_i, 0, 0);
    Body(interior).show = true;

    EXPECT_FALSE(DeliverIn(g_CurrentRoomIndex, {0, c.id, 0}));
    EXPECT_TRUE(bool(Client().gameEnds));
    // An assertion, because the next line reads the ending instance and has to have one.
    ASSERT_EQ(Endings(), 1);
    EXPECT_EQ(MatchEndNum(Body(Ending()).sprite_index), c.screen);
    EXPECT_EQ(bool(game::global.playerControls), c.controls);
    EXPECT_TRUE(kwl::audio_is_playing(kwl::SoundRef(c.sound)));
    EXPECT_FALSE(bool(Body(interior).show));
    if (c.local != kGone) {
      EXPECT_EQ(bool(Body(local).won), c.won);
      EXPECT_EQ(bool(Body(local).lost), c.lost);
    }
    // The level controller closes the match; the killer's side removes the exit.
    EXPECT_EQ(MatchEndNum(Body(Level()).alarm[1].value()), me::kCloseSteps);
    // The exit ring remains only when the survivors win; messages 27 and 33 both remove it.
    EXPECT_EQ(Number(me::object::obj_bigring), c.id == kSurvivorsWin ? 1 : 0);
    // The camera follows the killer's puppet, never another one.
    if (killerPuppet != nullptr) {
      EXPECT_EQ(MatchEndNum(game::global.cameraMode), 2);
      EXPECT_EQ(MatchEndNum(Body(camera).spectatingObj), double(killerPuppet->i_id));
      EXPECT_TRUE(bool(Body(camera).locked));
    } else {
      EXPECT_EQ(MatchEndNum(game::global.cameraMode), 0);
    }
    (void)other;
    // Nothing was counted: the record is saved as it was.
    EXPECT_EQ(MatchEndNum(MatchEndRecords().pelcoins), 0);
    EXPECT_TRUE(Held().empty());
    // Message 28 saves twice even when nothing is counted, the other two once.
    EXPECT_EQ(Calls("save"), c.id == kSurvivorsWin ? 2 : 1);
    // While the level controller handles the close, the message that goes out on a return to the
    // lobby must not be sent yet.
    EXPECT_TRUE(Sent(123).empty());
    Instance_Destroy(camera);
  }
}

TEST_F(MatchEndTest, WithoutALevelControllerTheClientGoesBackToTheLobbyAtOnce) {
  for (int id : {kKillerWin, kSurvivorsWin, kSingleScreen}) {
    SCOPED_TRACE(id);
    ClearScene();
    FreshRecords();
    StandOnFloor(kTails, 500);
    Client().exeId = kKillerNid;
    // Four players are put in, so the empty map checked later shows that the return cleared it.
    Players(4);
    if (Level() != nullptr) Instance_Destroy(Level());
    Client().state = game::client_state::kMatch;
    // DeliverIn empties only the call list, so sent messages are cleared here; otherwise an
    // earlier row's 123 would be counted again.
    Recorded().messages.clear();
    g_NewRoom = ROOM_PENDING_NONE;
    // The result is true only on this path, where the client has left the match while handling the
    // message.
    EXPECT_TRUE(DeliverIn(g_CurrentRoomIndex, {0, id, 1}));
    EXPECT_EQ(g_NewRoom, game::room::room_lobby);
    EXPECT_EQ(MatchEndNum(Client().state), game::client_state::kLobby);
    EXPECT_FALSE(bool(Client().gameEnds));
    EXPECT_EQ(MatchEndNum(Client().exeId), -1);
    EXPECT_EQ(MatchEndNum(kwl::Call(kwl::kFn<"ds_map_size">, Client().players.value())), 0);
    const Value free = Client().avCharacters.value();
    EXPECT_FALSE(kwl::array_get(free, 0).truthy());
    // Characters 1 to 6 are free to choose again, while entry 0 stays unavailable.
    for (int k = 1; k <= 6; ++k) EXPECT_TRUE(kwl::array_get(free, k).truthy()) << k;
    EXPECT_EQ(MatchEndNum(game::global.character), -1);
    EXPECT_EQ(MatchEndNum(game::global.exeCharacter), -1);
    EXPECT_EQ(MatchEndNum(game::global.ringId), 0);
    EXPECT_TRUE(kwl::IsNoone(game::global.player.value()));
    EXPECT_TRUE(bool(game::global.playerControls));
    EXPECT_EQ(Sent(123), (std::vector<std::vector<int>>{{0, 123}}));
    // The next test case needs its level controller again.
    Make(me::object::obj_level, 0, 0);
    // The pending room change is withdrawn so that it does not carry over into the next row.
    g_NewRoom = ROOM_PENDING_NONE;
  }
}

TEST_F(MatchEndTest, TheKillersWinIsCountedOnlyWhenTheServerSaysSo) {
  struct Case {
    const char* what;
    int id;
    Character who;
    bool counted;
    int32_t room;
    int mapsBefore;
    double winsBefore;  // survivor wins; the killer's start at 0
    bool otherKillersWon;
    int players;
    double pelcoinsBefore;
    // After:
    double exeWins;
    int maps;
    std::set<int> granted;
    double pelcoins;
  };
  constexpr int32_t kScene = 7, kFart = me::room::room_fartzone;
  // Each further player pays 2 coins: six give 10, and three in the fartzone give 4 on top of the
  // 100 for entry 19. The tenth win adds both sides, 9 + 1. Entry 49 needs 20 maps with message 27
  // but only 18 with 33. The fartzone adds neither a win nor a map, yet still sets the killer's
  // flag.
  const Case cases[] = {
      {"not counted", kKillerWin, kExe, false, kScene, 19, 9, true, 6, 0, 0, 19, {}, 0},
      {"first win, alone", kKillerWin, kExe, true, kScene, 0, 0, false, 1, 0, 1, 1, {}, 0},
      {"six players", kKillerWin, kChaos, true, kScene, 0, 0, false, 6, 0, 1, 1, {}, 10},
      {"twentieth map", kKillerWin, kExe, true, kScene, 19, 0, false, 1, 0, 1, 20, {49}, 100},
      {"eighteenth map, message 27", kKillerWin, kExe, true, kScene, 17, 0, false, 1, 0, 1, 18, {}, 0},
      {"eighteenth map, message 33", kSingleScreen, kExe, true, kScene, 17, 0, false, 1, 0, 1, 18, {49}, 100},
      {"tenth win", kKillerWin, kExetior, true, kScene, 0, 9, false, 1, 0, 1, 1, {0}, 50},
      {"every killer", kKillerWin, kExetior, true, kScene, 0, 0, true, 1, 0, 1, 1, {19}, 100},
      {"fartzone", kKillerWin, kExeller, true, kFart, 19, 9, true, 3, 0, 0, 19, {19}, 104},
      {"debt kept, message 27", kKillerWin, kExe, true, kScene, 0, 0, false, 1, -30, 1, 1, {}, -30},
      {"debt cleared, message 33", kSingleScreen, kExe, true, kScene, 0, 0, false, 1, -30, 1, 1, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    FreshRecords(c.mapsBefore);
    const MatchEndRecords r;
    r.survWins = c.winsBefore;
    r.pelcoins = c.pelcoinsBefore;
    // The other three killers have won already; this one has not.
    if (c.otherKillersWon) {
      // All four flags are set and the one being played is taken back, so this win is the one that
      // completes the set.
      r.exe = r.chaos = r.exetior = r.exeller = true;
      if (c.who == kExe) r.exe = false;
      if (c.who == kChaos) r.chaos = false;
      if (c.who == kExetior) r.exetior = false;
      if (c.who == kExeller) r.exeller = false;
    }
    StandOnFloor(c.who, 500);
    Players(c.players);
    EXPECT_FALSE(DeliverIn(c.room, {0, c.id, c.counted ? 1 : 0}));
    EXPECT_EQ(MatchEndNum(r.exeWins), c.exeWins);
    EXPECT_EQ(MapCount(), c.maps);
    EXPECT_EQ(Held(), c.granted);
    EXPECT_EQ(MatchEndNum(r.pelcoins), c.pelcoins);
    // There is one pop-up for each newly granted achievement, so the count equals the size of the
    // set.
    EXPECT_EQ(Calls("show"), int(c.granted.size()));
    // The grants save nothing themselves: one save after them.
    EXPECT_EQ(Calls("save"), 1);
    // The flag's position is the character's distance from kExe, so the array has to follow the
    // enumeration's order of killers.
    if (c.counted) {
      const bool flags[] = {bool(r.exe), bool(r.chaos), bool(r.exetior), bool(r.exeller)};
      EXPECT_TRUE(flags[c.who - kExe]);
    }
  }
}

TEST_F(MatchEndTest, TheSurvivorWhoMadeItIsCreditedByMapCharacterAndMatch) {
  struct Case {
    const char* what;
    Character who;
    bool counted;
    int32_t room;
    int mapsBefore;
    double winsBefore;
    bool hurt;
    int killerCharacter;  // of the killer's puppet; -1 none
    bool allFlagsBefore;
    int escaped, shards;
    // After:
    double survWins;
    std::set<int> granted;
    double pelcoins;
    int saves;
  };
  namespace r = me::room;
  constexpr int32_t kScene = 7;
  // A message saves twice, a counted win outside the fartzone adds one, and some grants add two
  // more: the cave against its killer gives 2 + 1 + 2 = 5. Entries 0, 20 and 49 add none, which is
  // why the tenth win stays at 3. In the fartzone survWins and entry 11 are left alone, but
  // entries 18 and 20 can still be earned.
  const Case cases[] = {
      {"amy in her map", kAmy, true, r::room_notperfect, 0, 0, false, -1, false, 0, 0, 1, {11, 28, 41}, 150, 7},
      {"amy in fartzone", kAmy, true, r::room_fartzone, 0, 0, false, -1, false, 0, 0, 0, {}, 0, 2},
      {"not counted", kAmy, false, r::room_notperfect, 17, 9, false, -1, true, 5, 6, 9, {}, 0, 2},
      {"eighteenth map", kTails, true, kScene, 17, 0, true, -1, false, 0, 0, 1, {49}, 100, 3},
      {"tenth win", kKnux, true, kScene, 0, 9, true, -1, false, 0, 0, 10, {0}, 50, 3},
      {"cave against the wrong killer", kTails, true, r::room_torturecave, 0, 0, true, 2, false, 0, 0, 1, {}, 0, 3},
      {"cave against its killer", kTails, true, r::room_torturecave, 0, 0, true, 1, false, 0, 0, 1, {44}, 25, 5},
      {"every survivor", kKnux, true, kScene, 0, 0, true, -1, true, 0, 0, 1, {18}, 100, 5},
      {"every survivor in fartzone", kKnux, true, r::room_fartzone, 0, 0, true, -1, true, 5, 0, 0, {18, 20}, 150, 4},
      {"five escaped", kEgg, true, kScene, 0, 0, true, -1, false, 5, 0, 1, {20}, 50, 3},
      {"no black ring, six shards", kCream, true, r::room_pricelessfreedom, 0, 0, true, -1, false, 0, 6, 1, {47, 48},
       50, 7},
      {"sally in act 9", kSally, true, r::room_act9, 0, 0, true, -1, false, 0, 0, 1, {43}, 25, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    FreshRecords(c.mapsBefore);
    const MatchEndRecords rec;
    rec.survWins = c.winsBefore;
    // Most rows say the player was hurt, which keeps the achievement for an unhurt win, entry 11,
    // out of their expected sets.
    rec.wasHurt = c.hurt;
    rec.rPlayersEscaped = c.escaped;
    rec.rShardsCollected = c.shards;
    rec.rBlackRings = 0;
    if (c.allFlagsBefore) rec.tails = rec.knux = rec.eggman = rec.amy = rec.cream = rec.sally = true;
    Body(StandOnFloor(c.who, 500)).hp = 100;
    if (c.killerCharacter >= 0) {
      // A second puppet that is not the killer, so the killer's character has to be read from the
      // puppet whose number matches exeId.
      MakePuppet(3, 2);
      Body(MakePuppet(kKillerNid, 0)).exeCharacter = c.killerCharacter;
    }
    EXPECT_FALSE(DeliverIn(c.room, {0, kSurvivorsWin, c.counted ? 1 : 0}));
    EXPECT_EQ(MatchEndNum(Body(Ending()).sprite_index), 827);
    EXPECT_EQ(MatchEndNum(rec.survWins), c.survWins);
    EXPECT_EQ(Held(), c.granted);
    EXPECT_EQ(MatchEndNum(rec.pelcoins), c.pelcoins);
    EXPECT_EQ(Calls("show"), int(c.granted.size()));
    EXPECT_EQ(Calls("save"), c.saves);
    const bool flags[] = {bool(rec.tails), bool(rec.knux), bool(rec.eggman),
                          bool(rec.amy),   bool(rec.cream), bool(rec.sally)};
    // The flag is set by a counted win or was set beforehand; the uncounted row starts with all
    // six, so it must still be set there.
    EXPECT_EQ(flags[c.who - kTails], c.counted || c.allFlagsBefore);
  }
}

TEST_F(MatchEndTest, AnAchievementAlreadyHeldPaysNothing) {
  FreshRecords();
  const MatchEndRecords r;
  // The win makes 49 + 1 = 50 and grants entry 1, the only new one. Entries 0 and 11 would be
  // earned too but are already held, so the 250 coins and the single pop-up belong to entry 1
  // alone.
  r.survWins = 49;
  r.wasHurt = false;
  r.achivements[0] = true;
  r.achivements[11] = true;
  StandOnFloor(kTails, 500);
  EXPECT_FALSE(DeliverIn(7, {0, kSurvivorsWin, 1}));
  EXPECT_EQ(Held(), (std::set<int>{0, 1, 11}));
  EXPECT_EQ(MatchEndNum(r.pelcoins), 250);
  EXPECT_EQ(Calls("show"), 1);
}

TEST_F(MatchEndTest, ADamagedRecordOrAShortMessageCreditsNothingAndStillEndsTheMatch) {
  // A map list that is not a list: the win counts, no map is added, no crash.
  FreshRecords();
  MatchEndRecords().maps = Value(12);
  // Being hurt rules out entry 11, so the set of achievements can be expected to stay empty.
  MatchEndRecords().wasHurt = true;
  StandOnFloor(kTails, 500);
  EXPECT_FALSE(DeliverIn(7, {0, kSurvivorsWin, 1}));
  EXPECT_EQ(MatchEndNum(MatchEndRecords().survWins), 1);
  EXPECT_EQ(MatchEndNum(MatchEndRecords().maps), 12);
  EXPECT_TRUE(Held().empty());
  // The same for the killer's side.
  ClearScene();
  // The record is not refreshed here: maps is still 12 and the survivor's win still counts, which
  // makes two wins in all and stays short of the tenth-win grant.
  StandOnFloor(kExe, 500);
  EXPECT_FALSE(DeliverIn(7, {0, kKillerWin, 1}));
  EXPECT_EQ(MatchEndNum(MatchEndRecords().exeWins), 1);
  EXPECT_EQ(MatchEndNum(MatchEndRecords().maps), 12);
  // A message cut before its field reads as not counted: nothing credited.
  for (int id : {kKillerWin, kSurvivorsWin, kSingleScreen}) {
    SCOPED_TRACE(id);
    ClearScene();
    FreshRecords();
    // Messages 27 and 33 credit the killer and 28 the survivor, so each id is tried with the side
    // that could have gained something.
    StandOnFloor(id == kSurvivorsWin ? kTails : kExe, 500);
    Client().gameEnds = false;
    EXPECT_FALSE(DeliverIn(7, {0, id}));
    EXPECT_TRUE(bool(Client().gameEnds));
    // Both counters start at 0, and a credited win would raise one of them, so a sum of 0 covers
    // either side with a single check.
    EXPECT_EQ(MatchEndNum(MatchEndRecords().survWins) + MatchEndNum(MatchEndRecords().exeWins), 0);
    EXPECT_EQ(MatchEndNum(MatchEndRecords().pelcoins), 0);
  }
}

}  // namespace
}  // namespace gametest
