// A sweep of the 21 maps: on each, a short match as the room's own start makes
// it (its creation code, placed objects, spawn points, the level controller and
// one other player's puppet), once for each of the four killers and once for a
// survivor (a different one on each map), one map per test. The local character runs right and
// left across the map with jumps and its abilities, into walls and slopes, then
// is put beside every placed object in turn and runs into it. Whole frames
// (steps, and draws on the tests' device) run without a script error, without
// the client leaving the match, and, in the sanitizer build, without a report.
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "game/game_device.h"
#include "game/game_session.h"
#include "game/instances.h"
#include "game/net/net.h"
#include "game/script_double.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/exception.h"
#include "runtime/value/instance.h"

namespace {

using kwl::Value;

// The map registry's rooms, by map number.
constexpr int32_t kMapRooms[21] = {9, 21, 5, 4, 29, 11, 19, 10, 0, 18, 20, 25, 7, 14, 1, 24, 3, 8, 27, 15, 6};
constexpr const char* kMapNames[21] = {
    "HideAndSeek2", "RavineMist",  "DotDotDot", "DesertTown", "YouCantRun",       "LimpCity",      "NotPerfect",
    "KindaFair",    "Act9",        "NastyParadise", "PricelessFreedom", "VolcanoValley", "Hill", "MajinForest",
    "HideAndSeek",  "TortureCave", "DarkTower", "HauntDream", "WoodDream",        "Marijuna",      "Fart"};
// Character objects: survivors 1..6, then the killers by kind.
constexpr int32_t kSurvivorObjects[7] = {-1, 272, 121, 72, 17, 47, 253};
constexpr int32_t kKillerObjects[4] = {78, 37, 87, 83};
constexpr const char* kKillerNames[4] = {"Exe", "Chaos", "Exetior", "Exeller"};
constexpr const char* kSurvivorNames[7] = {"", "Tails", "Knuckles", "Eggman", "Amy", "Cream", "Sally"};

constexpr int kLocalNid = 7, kOtherNid = 8;
constexpr int32_t kCamera = 34, kLevelPiece = 273, kFirstSensor = 224, kLastSensor = 231;

// The local character of a pass: a killer's kind, or -1 for the map's survivor.
std::string CharacterName(int map, int killer) {
  return killer >= 0 ? kKillerNames[killer] : kSurvivorNames[map % 6 + 1];
}

struct Placed : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"gspd"> gspd{*this};
  Field<"maxHSpeed"> maxHSpeed{*this};
};

// The session whose console a script error that no frame catches (one raised
// inside an event walk ends the process, as in the runner) shows on the way out.
const gametest::GameSession* g_sweptSession = nullptr;
void ShowTheErrorOnTheWayOut() {
  if (g_sweptSession == nullptr) return;
  const std::string& text = g_sweptSession->ConsoleText();
  std::fprintf(stderr, "%s\n", text.substr(text.size() > 4000 ? text.size() - 4000 : 0).c_str());
}

class MapSweep : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // Draw events run only with a device; the steps run either way.
    gametest::EnsureGameDevice();
    ASSERT_TRUE(m_session.Start()) << m_session.ConsoleText();
    m_messages = std::make_unique<gametest::MessageRecorder>();
    g_sweptSession = &m_session;
    g_UnhandledExceptionShutdown = &ShowTheErrorOnTheWayOut;
  }
  void TearDown() override {
    g_UnhandledExceptionShutdown = nullptr;
    g_sweptSession = nullptr;
    for (int key : m_held) IO_KeyUpCode(key);
    m_messages.reset();
    m_session.End();
  }

  static game::NetClient Client() { return game::NetClient(kwl::Place::Target(game::object::obj_netclient)); }

  // What the lobby, character select and the match's start leave behind, for
  // a local player of `character` (0: the killer of `kind`) on `map`, with one
  // other player on the other side.
  void EnterMatch(int map, int character, int kind) {
    kwl::Frame frame("sweep", nullptr, nullptr);
    const game::NetClient c = Client();
    c.isConnected = true;
    c.isReady = true;
    c.isServerReady = true;
    c.sendTimeout = 0;
    c.nid = kLocalNid;
    c.lvlId = map;
    c.gameEnds = false;
    c.state = game::client_state::kMatch;
    c.exeId = character == 0 ? kLocalNid : kOtherNid;
    const Value players = c.players.value();
    kwl::Call(kwl::kFn<"ds_map_clear">, players);
    const bool otherIsKiller = character != 0;
    kwl::Call(kwl::kFn<"ds_map_set">, players, kOtherNid,
              kwl::Call(kwl::kFn<"@@NewObject@@">, "nid", kOtherNid, "nickname", "other", "character",
                        otherIsKiller ? 0 : 1, "exeCharacter", otherIsKiller ? (kind + 1) % 4 : -1, "pet", -1,
                        "lobbyIcon", 0));
    struct Achievements : kwl::View {
      Achievements() : View(kwl::Place::Target(game::object::obj_achivements)) {}
      Field<"achivements"> achivements{*this};
      Field<"pelcoins"> pelcoins{*this};
    };
    Achievements().achivements = kwl::Call(kwl::kFn<"array_create">, 50, true);
    Achievements().pelcoins = 0;
    struct Unlockables : kwl::View {
      Unlockables() : View(kwl::Place::Target(game::object::obj_unlockables)) {}
      Field<"trades"> trades{*this};
      Field<"pet"> pet{*this};
    };
    Unlockables().trades = kwl::Call(kwl::kFn<"@@NewKwLArray@@">);
    Unlockables().pet = -1;
    game::global.character = character;
    game::global.exeCharacter = character == 0 ? kind : (kind + 1) % 4;
    game::global.player = kwl::ObjectRef(character == 0 ? kKillerObjects[kind] : kSurvivorObjects[character]);
    game::global.playerControls = true;
  }

  // One frame as the runner makes it; false (with a failure) when a script
  // error ends it or the client leaves the match's room.
  bool Frame(const char* phase) {
    try {
      // A whole frame (input, step, draw, the collector's share) every eighth
      // frame; the steps alone between, which keeps a pass to seconds.
      if (m_frames % 8 == 0) {
        Run_GameTick();
      } else {
        IO_StepInput();
        Run_Step();
      }
      Run_ApplyRoomChange();
    } catch (QkKwLException& e) {
      const RValue* error = Code_GetCaughtValue(e);
      const RValue* message = RValue_Kind(error) == VALUE_OBJECT && error->obj != nullptr
                                  ? error->obj->FindSlot(Variable_GetOrAddId("message"))
                                  : nullptr;
      ADD_FAILURE() << phase << ", frame " << m_frames << ": script error: "
                    << (message != nullptr && RValue_Kind(message) == VALUE_STRING ? message->str->text : "?");
      return false;
    }
    ++m_frames;
    if (g_CurrentRoomIndex != m_room) {
      ADD_FAILURE() << phase << ", frame " << m_frames << ": the match left for room " << g_CurrentRoomIndex
                    << " (error code " << game::global.errorCode.num().real() << ")";
      return false;
    }
    // No server: its silence must not end the match.
    Client().udp_timeout = 300;
    return true;
  }
  void Hold(int key) {
    IO_KeyDownCode(key);
    m_held.push_back(key);
  }
  void ReleaseAll() {
    for (int key : m_held) IO_KeyUpCode(key);
    m_held.clear();
  }
  // `frames` frames holding `direction`, with a jump, the ability keys and a
  // look down now and then.
  bool Run(int direction, int frames, const char* phase) {
    const int keys[] = {game::global.KeyA.value().integer(), game::global.KeyB.value().integer(),
                        game::global.KeyC.value().integer(), game::global.KeyDown.value().integer()};
    for (int f = 0; f < frames; ++f) {
      ReleaseAll();
      Hold(direction);
      const int every[] = {40, 65, 90, 120};
      for (int k = 0; k < 4; ++k)
        if (f % every[k] == every[k] - 1) Hold(keys[k]);
      if (!Frame(phase)) return false;
    }
    ReleaseAll();
    return true;
  }
  static bool Playing() { return kwl::instance_exists(game::global.player.value()); }

  // The local character at full speed toward `direction`, from where it
  // stands or from (x, y).
  static void Launch(int direction, double x = NAN, double y = NAN) {
    if (!Playing()) return;
    kwl::Frame frame("sweep", nullptr, nullptr);
    const Placed p(kwl::Place::Of(game::global.player.value()));
    if (!std::isnan(x)) {
      p.x = x;
      p.y = y;
      p.yspd = 0;
    }
    p.xspd = direction * p.maxHSpeed;
    p.gspd = direction * p.maxHSpeed;
  }

  // One short match on the map: the local character runs across it and back,
  // then into each kind of object there.
  void Pass(int map, int killer) {
    const int character = killer >= 0 ? 0 : map % 6 + 1;
    EnterMatch(map, character, killer >= 0 ? killer : 0);
    Room_Goto(m_room);
    try {
      Run_ApplyRoomChange();
    } catch (QkKwLException&) {
      FAIL() << "script error while the map's room starts";
    }
    ASSERT_EQ(g_CurrentRoomIndex, m_room);
    ASSERT_TRUE(Playing()) << "the room's spawn points made no player";
    EXPECT_EQ(gametest::InstancesOf(game::object::obj_player_puppet).size(), 1u) << "the other player's puppet";
    // One instance of each object in the room, for the visits below.
    std::vector<int32_t> placed;
    std::set<int32_t> objects;
    int32_t self = -1;
    {
      kwl::Frame frame("sweep", nullptr, nullptr);
      self = kwl::Call(kwl::kFn<"instance_find">, game::global.player.value(), 0).integer();
    }
    for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
      if ((i->i_flags & INSTANCE_FLAG_PERSISTENT) != 0 || i->i_id == self || i->i_objindex == kCamera ||
          i->i_objindex == kLevelPiece || (i->i_objindex >= kFirstSensor && i->i_objindex <= kLastSensor)) {
        continue;
      }
      if (objects.insert(i->i_objindex).second) placed.push_back(i->i_id);
    }
    // Across the map and back at full speed: walls, slopes, platforms and
    // what stands on the floor.
    const int right = game::global.KeyRight.value().integer(), left = game::global.KeyLeft.value().integer();
    Launch(1);
    ASSERT_TRUE(Run(right, 60, "running right"));
    Launch(-1);
    ASSERT_TRUE(Run(left, 110, "running left"));
    // Each kind of object still there, run into from its left.
    for (int32_t id : placed) {
      CInstance* target = CInstance_Find(id);
      if (target == nullptr || !Playing()) continue;
      Launch(1, target->i_x - 24, target->i_y - 18);
      char phase[64];
      std::snprintf(phase, sizeof phase, "at object %d (%d)", int(target->i_objindex), int(id));
      ASSERT_TRUE(Run(right, 4, phase));
    }
    EXPECT_EQ(game::global.errorCode.num().real(), -1);
  }

  gametest::GameSession m_session;
  std::unique_ptr<gametest::MessageRecorder> m_messages;
  std::vector<int> m_held;
  int32_t m_room = -1;
  int m_frames = 0;
};

TEST_P(MapSweep, EachKillerAndASurvivorRunIntoEveryWallSlopeAndObject) {
  const int map = GetParam();
  m_room = kMapRooms[map];
  for (int killer = -1; killer < 4; ++killer) {
    SCOPED_TRACE(CharacterName(map, killer));
    // The room starts anew for each: its objects, the player, the puppet.
    Pass(map, killer);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, MapSweep, testing::Range(0, 21),
                         [](const testing::TestParamInfo<int>& info) { return std::string(kMapNames[info.param]); });

}  // namespace
