// A player caught cheating (138), the local player's teleport (43) and its
// confirmed escape (122): who is marked, where a marker of the local player is
// left, when the player moves, positions that are no number, and what an
// escape takes out of play, grants and says on the screen.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/hud/playerui.h"
#include "game/instances.h"
#include "game/net/net_fixture.h"
#include "runtime/run/room_flow.h"
#include "game/script_double.h"

namespace {

using gametest::NetTest;
using kwl::Value;
using ByteList = std::vector<uint8_t>;

// The tests here deliver cheat marks, teleports and escape confirmations as bytes and then look at
// which instances were marked, created, moved or removed. The client is player 4 in a running
// match, puppets carry their player's number in master_id, and the local player is the instance
// the game's globals name. For an escape, the achievements record's save and show methods are
// replaced with counters, so rewards can be checked along with the number of saves and pop-ups.
// The counters and the list of drawn texts are shared by the whole program and have to be reset
// before use.
constexpr int32_t kMarker = 222, kLocalPlayer = 272;  // obj_player_POVODOK, obj_tails
constexpr int32_t kPlayerAchievements = 5, kPlayerCamera = 34, kInterior = 62, kRedRingScreen = 241;
constexpr int32_t kRedRingSound = 33;

int g_saves = 0, g_shows = 0;
// Stands in for the record's save method: it counts the call and hands the result slot back
// untouched.
RValue* CountSave(CInstance*, CInstance*, RValue* result, int, RValue**) {
  ++g_saves;
  return result;
}
RValue* CountShow(CInstance*, CInstance*, RValue* result, int, RValue**) {
  ++g_shows;
  return result;
}

// save and show are ordinary variables that hold methods, which is why a test can put its own
// functions there.
struct PlayerRecords : kwl::View {
  PlayerRecords() : View(kwl::Place::Target(kPlayerAchievements)) {}
  Field<"achivements"> achivements{*this};
  Field<"pelcoins"> pelcoins{*this};
  Field<"save"> save{*this};
  Field<"show"> show{*this};
};

// Bound to three different instances in the escape test: hp belongs to the player, show to the
// interior and spectatingObj to the camera.
struct Escaping : kwl::View {
  using View::View;
  Field<"hp"> hp{*this};
  Field<"show"> show{*this};
  Field<"spectatingObj"> spectatingObj{*this};
};

struct Clock : kwl::View {
  Clock() : View(kwl::Place::Global()) {}
  Field<"timeMinutes"> timeMinutes{*this};
  Field<"timeSeconds"> timeSeconds{*this};
};

struct Placed : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"master_id"> master_id{*this};
  Field<"is_cheating"> is_cheating{*this};
};

struct SaidText {
  std::string text;
  double x, y;
};
// The list lives as long as the program, so a test clears it right before the drawing it wants to
// observe.
std::vector<SaidText>& Said() {
  static std::vector<SaidText> said;
  return said;
}
// The script's first two arguments are the position and the third is the text; calls with fewer
// than three are not recorded. The result's old content is released before a number is written
// over it.
RValue* LocalPlayerRecordText(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  if (argc >= 3) Said().push_back({QkGetString(args[2], 0), RValue_ToReal(args[0]), RValue_ToReal(args[1])});
  RValue_Free(result);
  RValue_SetReal(result, 60);  // every text 60 pixels wide
  return result;
}

ByteList F32(float v) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  return {b[0], b[1], b[2], b[3]};
}

class LocalPlayerTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Client().state = game::client_state::kMatch;
    Client().nid = 4;
  }
  static CInstance* MakePuppet(double nid) {
    CInstance* i = Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, 0, 0);
    Placed(i).master_id = nid;
    // The mark gets a known start value, so a puppet that no message touches reads as 0.
    Placed(i).is_cheating = 0;
    return i;
  }
  static CInstance* MakeLocalPlayer() {
    CInstance* i = Instance_CreateDepth(kLocalPlayer, 0, nullptr, nullptr, 50, 60);
    game::global.player = Value(double(i->i_id));
    return i;
  }
};

// Message 138 carries a player number and a position. Puppets of that player are marked and the
// position is not used for a marker; for the local player's own number a marker is made there
// instead.
TEST_F(LocalPlayerTest, ACheatMarkGoesToThatPlayersPuppetsOrLeavesAMarkerForTheLocalOne) {
  // Two puppets share number 5 to show that the mark goes to both, not just to the first one
  // found.
  CInstance* five[] = {MakePuppet(5), MakePuppet(5)};
  CInstance* six = MakePuppet(6);
  EXPECT_FALSE(Deliver(Join({{0, 138}, U16(5), F32(10), F32(20)})));
  for (CInstance* p : five) EXPECT_EQ(Placed(p).is_cheating.num().real(), 1);
  EXPECT_EQ(Placed(six).is_cheating.num().real(), 0);
  EXPECT_TRUE(gametest::InstancesOf(kMarker).empty());
  // The local player, twice: two markers where the server saw it; no puppet marked.
  EXPECT_FALSE(Deliver(Join({{0, 138}, U16(4), F32(100.5f), F32(-20)})));
  // The relay flag is set here and a marker still appears, so this message is accepted with either
  // flag.
  EXPECT_FALSE(Deliver(Join({{1, 138}, U16(4), F32(300), F32(40)})));
  const std::vector<CInstance*> markers = gametest::InstancesOf(kMarker);
  ASSERT_EQ(markers.size(), 2u);
  std::vector<std::pair<double, double>> at;
  for (CInstance* m : markers) at.push_back({Placed(m).x.num().real(), Placed(m).y.num().real()});
  // Sorting removes any dependence on the order in which the instances are listed. The positions
  // are exact as floats, so they can be compared without a tolerance.
  std::sort(at.begin(), at.end());
  EXPECT_EQ(at, (std::vector<std::pair<double, double>>{{100.5, -20}, {300, 40}}));
  EXPECT_EQ(Placed(six).is_cheating.num().real(), 0);
  // A player without a puppet: nothing.
  EXPECT_FALSE(Deliver(Join({{0, 138}, U16(9), F32(1), F32(1)})));
  EXPECT_EQ(gametest::InstancesOf(kMarker).size(), 2u);
}

TEST_F(LocalPlayerTest, TheServerMovesTheLocalPlayerUnlessRelayedOrNoNumber) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // One bad coordinate cancels the whole move: with x not a number and y 100, the player keeps y =
  // 60 as well as x = 50.
  struct Case {
    const char* what;
    uint8_t flag;
    float x, y;
    double wantX, wantY;
  };
  const Case cases[] = {
      {"moved", 0, 640.25f, 96, 640.25, 96},
      {"relayed: stays", 1, 700, 100, 50, 60},
      {"not a number: stays", 0, nan, 100, 50, 60},
      {"infinite: stays", 0, 10, -inf, 50, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts with a new player at (50, 60), so "stays" always means that position.
    CInstance* player = MakeLocalPlayer();
    EXPECT_FALSE(Deliver(Join({{c.flag, 43}, F32(c.x), F32(c.y)})));
    EXPECT_EQ(Placed(player).x.num().real(), c.wantX);
    EXPECT_EQ(Placed(player).y.num().real(), c.wantY);
    Instance_Destroy(player);
  }
  // No local player: nothing to move, nothing breaks.
  game::global.player = kwl::Noone();
  EXPECT_FALSE(Deliver(Join({{0, 43}, F32(1), F32(2)})));
  // A marker at a position that is no number is not made.
  EXPECT_FALSE(Deliver(Join({{0, 138}, U16(4), F32(nan), F32(2)})));
  EXPECT_TRUE(gametest::InstancesOf(kMarker).empty());
}

TEST_F(LocalPlayerTest, AConfirmedEscapeTakesThePlayerOutAndRewardsOnlyALastSecondOne) {
  // The rows sit on both sides of each limit. 0:05 with 20 health is rewarded, while 0:06, 21
  // health, 1:00 or the fart zone each rule the reward out alone. Camera modes 0, 1 and 3 end as
  // 3, but 2 stays 2.
  struct Case {
    const char* what;
    double hp, minutes, seconds;
    int32_t room;
    double cameraMode;
    bool granted;
    double cameraAfter;
  };
  const int32_t anyRoom = g_CurrentRoomIndex, fartzone = 6;
  const Case cases[] = {
      {"0:05 with 20 health", 20, 0, 5, anyRoom, 0, true, 3},
      {"0:06", 20, 0, 6, anyRoom, 1, false, 3},
      {"21 health", 21, 0, 5, anyRoom, 3, false, 3},
      {"a minute left", 20, 1, 0, anyRoom, 2, false, 2},
      {"in the fart zone", 20, 0, 5, fartzone, 0, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_saves = g_shows = 0;
    Value table = kwl::Call(kwl::kFn<"@@NewKwLArray@@">);
    // The reward's flag is entry 10, so the table has to reach at least that far; every entry
    // starts as not held.
    for (int32_t k = 0; k < 30; ++k) kwl::array_set(table, k, Value(false));
    const PlayerRecords records;
    records.achivements = table;
    records.pelcoins = 7;
    records.save = kwl::MethodOf(&CountSave, nullptr);
    records.show = kwl::MethodOf(&CountShow, nullptr);
    Clock().timeMinutes = c.minutes;
    Clock().timeSeconds = c.seconds;
    CInstance* player = MakeLocalPlayer();
    Escaping(player).hp = c.hp;
    CInstance* interior = Instance_CreateDepth(kInterior, 0, nullptr, nullptr, 0, 0);
    Escaping(interior).show = true;
    CInstance* camera = Instance_CreateDepth(kPlayerCamera, 0, nullptr, nullptr, 0, 0);
    Escaping(camera).spectatingObj = 99;
    game::global.cameraMode = c.cameraMode;  // after the camera's own start
    Instance_CreateDepth(kRedRingScreen, 0, nullptr, nullptr, 0, 0);
    // The sound loops, so it can only have stopped because the escape stopped it, not because it
    // ran out.
    kwl::audio_play_sound(kwl::SoundRef(kRedRingSound), 0, true);
    const int32_t room = g_CurrentRoomIndex;
    // Only the room number is swapped, and only while the message is handled. The scene's
    // instances stay in place, and the real number is back before the checks.
    g_CurrentRoomIndex = c.room;
    EXPECT_FALSE(Deliver({0, 122}));
    g_CurrentRoomIndex = room;
    // Out of play in every case, the camera spectating.
    EXPECT_FALSE(kwl::instance_exists(Value(double(player->i_id))));
    EXPECT_FALSE(Escaping(interior).show.value().truthy());
    EXPECT_EQ(Escaping(camera).spectatingObj.num().real(), -4);
    EXPECT_EQ(game::global.cameraMode.num().real(), c.cameraAfter);
    EXPECT_TRUE(gametest::InstancesOf(kRedRingScreen).empty());
    EXPECT_FALSE(kwl::audio_is_playing(kwl::SoundRef(kRedRingSound)));
    // The last-second escape: 100 coins, the achievement, saved and shown.
    EXPECT_EQ(records.pelcoins.num().real(), c.granted ? 107 : 7);
    EXPECT_EQ(kwl::array_get(records.achivements.value(), 10).truthy(), c.granted);
    // A granted reward saves twice and shows one pop-up; an escape without it does neither.
    EXPECT_EQ(g_saves, c.granted ? 2 : 0);
    EXPECT_EQ(g_shows, c.granted ? 1 : 0);
    Instance_Destroy(interior);
    Instance_Destroy(camera);
  }
  // Already granted: nothing more. No local player: nothing at all.
  CInstance* player = MakeLocalPlayer();
  // One health at 0:01 would earn the reward, so only the flag set below can hold it back. The
  // record still has the last row's table and counting methods.
  Escaping(player).hp = 1;
  Clock().timeMinutes = 0;
  Clock().timeSeconds = 1;
  g_saves = 0;
  PlayerRecords().pelcoins = 7;
  PlayerRecords().achivements[10] = true;
  EXPECT_FALSE(Deliver({0, 122}));
  EXPECT_EQ(PlayerRecords().pelcoins.num().real(), 7);
  EXPECT_EQ(g_saves, 0);
  game::global.cameraMode = 0;
  // The escape just before removed the player, so this one finds nobody. With a player, camera
  // mode 0 would have become 3.
  EXPECT_FALSE(Deliver({0, 122}));
  EXPECT_EQ(game::global.cameraMode.num().real(), 0);
}

// The escape confirmed, the HUD has no player left to show and draws nothing:
// it keeps no variable of its own and writes no text (the results say how the
// match ended).
TEST_F(LocalPlayerTest, AfterAConfirmedEscapeTheHudDrawsNothing) {
  constexpr int32_t kPlayerUi = 199;
  gametest::ScriptDouble text("kwl_Script_scr_text_spr", LocalPlayerRecordText);
  // The HUD is switched on, so an empty text list cannot be put down to a hidden one.
  game::global.showHud = true;
  CInstance* ui = Instance_CreateDepth(kPlayerUi, 0, nullptr, nullptr, 0, 0);
  MakeLocalPlayer();
  EXPECT_FALSE(Deliver({0, 122}));
  // Clearing after the escape leaves only what the draw event itself writes.
  Said().clear();
  // The draw event is called directly, with the HUD instance as both self and other, so no frame
  // has to be run.
  kwl_Object_obj_playerui_Draw_64(ui, ui);
  EXPECT_TRUE(Said().empty());
  kwl::Frame frame("test", nullptr, nullptr);
  EXPECT_FALSE(kwl::Call(kwl::kFn<"variable_instance_exists">, kwl::Value(double(ui->i_id)), "escaped").truthy());
}

}  // namespace
