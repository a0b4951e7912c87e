// A whole online session with the game's own code in every phase: the default
// data file run in this process against orvolith-match-server with three
// virtual players and short phases, from the join through the lobby, the vote,
// character select, loading, the match and the results back to the lobby. The
// server's record shows what the game sent, in order. The game draws on the
// tests' device (no window of its own): the lobby leaves for the map from its
// Draw GUI event, which runs only with a device.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

#include "game/game_device.h"
#include "game/level/level_fixture.h"
#include "match_server/server_process.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/run/frame.h"
#include "runtime/run/room_flow.h"

namespace {

using orvtest::RecordLine;
using orvtest::ServerProcess;
namespace lv = game::level;

// Phase lengths in seconds: long enough for a slow machine to see every
// phase, short enough for a test.
const std::vector<std::string> kShortPhases = {"--bots",   "3", "--countdown",    "1", "--vote",  "2",
                                               "--select", "2", "--load-timeout", "8", "--match", "6",
                                               "--exit",   "2", "--end-pause",    "1", "--results", "3",
                                               "--map",    "7"};

class WholeSession : public gametest::LevelTest {
 protected:
  void SetUp() override {
    if (!gametest::EnsureGameDevice()) GTEST_SKIP() << "no X display";
    m_oldBundle = LoadSave_GetBundleRoot();
    LoadSave_SetBundleRoot(ORV_BUILD_DIR "/assets/");
    LevelTest::SetUp();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    kwl::CallExtension(game::quelnet_reset);
    LevelTest::TearDown();
    LoadSave_SetBundleRoot(m_oldBundle.c_str());
  }

  // One frame as the runner makes it; a script error fails the test.
  bool Frame() {
    try {
      Run_GameTick();
      Run_ApplyRoomChange();
    } catch (QkKwLException& e) {
      const RValue* error = Code_GetCaughtValue(e);
      const RValue* message = RValue_Kind(error) == VALUE_OBJECT && error->obj != nullptr
                                  ? error->obj->FindSlot(Variable_GetOrAddId("message"))
                                  : nullptr;
      ADD_FAILURE() << "script error: "
                    << (message != nullptr && RValue_Kind(message) == VALUE_STRING ? message->str->text : "?");
      return false;
    }
    return true;
  }
  // Frames until `done` holds, watching every frame with `watch`; false when it
  // never does within `seconds`.
  bool RunUntil(const std::function<bool()>& done, int seconds = 20,
                const std::function<void()>& watch = [] {}) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until || !Frame()) return false;
      watch();
      // About the runner's own pace (60 frames a second): the client counts
      // its silence timer in frames, the server its messages in time.
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return true;
  }
  void Join(const ServerProcess& server) {
    ASSERT_TRUE(server.running());
    SetCosmetics(3, -1);
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    Run([&] { return game::net_join(address.c_str()); });
  }
  static double State() { return Client().state.num().real(); }
  static bool InRoom(int room) { return g_CurrentRoomIndex == room; }

  // The ids the game sent over the reliable channel, in order, without the
  // ones every phase sends (keep-alives, pings answered).
  static std::vector<int> SentIds(const std::vector<RecordLine>& record) {
    std::vector<int> ids;
    for (const RecordLine& r : record)
      if (r.channel == 'R') ids.push_back(r.id);
    return ids;
  }
  // Whether `wanted` appear in this order among `ids` (others may come between).
  static bool InOrder(const std::vector<int>& ids, const std::vector<int>& wanted) {
    size_t at = 0;
    for (int id : ids)
      if (at < wanted.size() && id == wanted[at]) ++at;
    return at == wanted.size();
  }

 private:
  std::string m_oldBundle;
};

// What the session showed on its way, phase by phase.
struct Seen {
  bool lobby = false, vote = false, select = false, match = false, mapRoom = false, level = false, clock = false,
       results = false, card = false, backInLobby = false;
  double character = -2, survivorIcons = -1;
  // Where the local player stood in the match's last step seen.
  double playerX = -1, playerY = -1;
};

class WholeSessionRun : public WholeSession {
 protected:
  // The achievements' record that the player's step reads (the achievements'
  // Create event is not written yet): every achievement already won, so no
  // match in this test earns one.
  static void GiveAchievementsTheirTable() {
    struct Achievements : kwl::View {
      Achievements() : View(kwl::Place::Target(game::object::obj_achivements)) {}
      Field<"achivements"> achivements{*this};
      Field<"pelcoins"> pelcoins{*this};
    };
    kwl::Value table = kwl::Call(kwl::kFn<"@@NewKwLArray@@">);
    for (int32_t i = 0; i < 50; ++i) kwl::array_set(table, i, kwl::Value(true));
    Achievements().achivements = table;
    Achievements().pelcoins = 0;
  }

  // Plays one session through to the lobby with these server options.
  Seen Play(std::vector<std::string> options) {
    GiveAchievementsTheirTable();
    ServerProcess server(options);
    Join(server);
    Seen seen;
    double lastState = -9;
    int lastRoom = -9;
    size_t consoleSeen = 0;
    const bool trace = getenv("ORV_SESSION_TRACE") != nullptr;
    const auto watch = [&] {
      const double state = State();
      if (trace && m_session.ConsoleText().size() > consoleSeen) {
        fprintf(stderr, "%s", m_session.ConsoleText().substr(consoleSeen).c_str());
        consoleSeen = m_session.ConsoleText().size();
      }
      if (trace && (state != lastState || g_CurrentRoomIndex != lastRoom)) {
        fprintf(stderr, "state %g room %d error %g\n", state, g_CurrentRoomIndex,
                game::global.errorCode.num().real());
        lastState = state;
        lastRoom = g_CurrentRoomIndex;
      }
      seen.lobby = seen.lobby || (state == 0 && InRoom(game::room::room_lobby));
      seen.vote = seen.vote || state == 1;
      seen.select = seen.select || state == 2;
      if (state == 3) {
        seen.match = true;
        seen.character = game::global.character.num().real();
        const kwl::Value player = game::global.player.value();
        if (kwl::instance_exists(player)) {
          struct At : kwl::View {
            using View::View;
            Field<"x"> x{*this};
            Field<"y"> y{*this};
          };
          const At at(kwl::Place::Of(player));
          seen.playerX = std::round(at.x.num().real());
          seen.playerY = std::round(at.y.num().real());
        }
      }
      seen.mapRoom = seen.mapRoom || (state == 3 && !InRoom(game::room::room_lobby));
      if (state == 3 && Count(lv::object::obj_level) > 0) {
        seen.level = true;
        const lv::Level level(kwl::Place::Target(lv::object::obj_level));
        seen.clock = seen.clock || level.timeFrame > 0;
        // The survivor bar draws one icon per record but the killer's.
        seen.survivorIcons = kwl::Call(kwl::kFn<"ds_map_size">, Client().players.value()).num().real();
      }
      seen.results = seen.results || (state == 4 && InRoom(lv::room_results));
      seen.card = seen.card || Count(lv::object::obj_results_icon) > 0;
      seen.backInLobby = seen.backInLobby || (seen.results && state == 0 && InRoom(game::room::room_lobby));
    };
    EXPECT_TRUE(RunUntil([&] { return seen.backInLobby; }, 90, watch)) << server.Log();
    server.Stop();
    m_record = server.Record();
    m_log = server.Log();
    return seen;
  }
  // The game's own unreliable messages in the record: every player state (106)
  // has the layout of the local character (killer 9 fields, survivors 12, the
  // tails 14) with plausible values, and the keep-alive (109) follows the server's
  // ready signal and comes back once every 60 steps, each step sending one state.
  static void CheckStateStream(const std::vector<RecordLine>& record, const Seen& seen, const std::string& log) {
    const double character = seen.character;
    const size_t fields = character == 0 ? 9 : character == 1 ? 14 : 12;
    int states = 0, statesBeforeFirstKeepAlive = -1, keepAlives = 0, statesSinceKeepAlive = 0, at = 0;
    std::vector<int> gaps;
    std::string lastKeepAlivePhase;
    for (const RecordLine& r : record) {
      if (r.channel != 'U') continue;
      if (r.id == 109) {
        EXPECT_TRUE(r.fields.empty());
        // Past the match (ending, results) the player object goes while the
        // keep-alive goes on: only the match's own gaps are one state per step.
        if (keepAlives++ == 0) {
          statesBeforeFirstKeepAlive = states;
        } else if (r.phase == "match" && lastKeepAlivePhase == "match") {
          gaps.push_back(statesSinceKeepAlive);
        }
        lastKeepAlivePhase = r.phase;
        statesSinceKeepAlive = 0;
        continue;
      }
      if (r.id != 106) continue;
      ++states;
      ++statesSinceKeepAlive;
      ASSERT_EQ(r.fields.size(), fields) << "character " << character;
      // The player's position as a whole number (the room is far smaller than 61440).
      at += std::abs(std::atoi(r.fields[0].c_str()) - seen.playerX) <= 1 &&
            std::abs(std::atoi(r.fields[1].c_str()) - seen.playerY) <= 1;
      const int facing = std::atoi(r.fields[7].c_str());
      EXPECT_TRUE(facing == 1 || facing == -1) << facing;
      const int flags = std::atoi(r.fields[character == 0 ? 8 : 11].c_str());
      EXPECT_EQ(flags & 1, 0) << flags;
      if (character != 0) {
        EXPECT_GE(std::atoi(r.fields[10].c_str()), 0) << "rings";
      }
    }
    EXPECT_GT(at, 0) << "no state at " << seen.playerX << "," << seen.playerY;
    ASSERT_GE(keepAlives, 1) << log;
    // Controls (and keep-alives) wait 30 steps after the ready signal; the
    // states do not wait for it.
    EXPECT_GE(statesBeforeFirstKeepAlive, 30);
    // Datagrams on loopback may still be lost on a loaded machine: a few fewer,
    // never more. (A slow machine may run too few steps in the match for a gap.)
    for (int gap : gaps) {
      EXPECT_LE(gap, 60);
      EXPECT_GE(gap, 55);
    }
  }

  std::vector<RecordLine> m_record;
  std::string m_log;
};

TEST_F(WholeSessionRun, GoesFromTheLobbyThroughAMatchAndItsResultsBackToTheLobby) {
  std::vector<std::string> options = kShortPhases;
  options.insert(options.end(), {"--killer", "bot"});
  const Seen seen = Play(options);
  EXPECT_TRUE(seen.lobby);
  EXPECT_TRUE(seen.vote);
  EXPECT_TRUE(seen.select);
  EXPECT_TRUE(seen.match);
  // The server gave the local survivor a character.
  EXPECT_GE(seen.character, 1);
  EXPECT_TRUE(seen.mapRoom);
  EXPECT_TRUE(seen.level);
  EXPECT_TRUE(seen.clock);
  // The three virtual players are the other records of the survivor list.
  EXPECT_EQ(seen.survivorIcons, 3);
  EXPECT_TRUE(seen.results);
  EXPECT_TRUE(seen.card);
  const std::vector<int> ids = SentIds(m_record);
  // Identity, lobby entered, results asked for, lobby entered again.
  EXPECT_TRUE(InOrder(ids, {0, 123, 135, 123})) << testing::PrintToString(ids) << m_log;
  // On the map the survivor sent its state on the unreliable channel, and
  // none once it had asked for the results (it had left the map by then).
  int states = 0;
  bool askedForResults = false;
  for (const RecordLine& r : m_record) {
    EXPECT_EQ(r.verdict, "ok") << r.id;
    askedForResults = askedForResults || (r.channel == 'R' && r.id == 135);
    if (r.channel == 'U' && r.id == 106) {
      ++states;
      EXPECT_FALSE(askedForResults) << "a player state after the results were asked for";
    }
  }
  EXPECT_GT(states, 0) << m_log;
  CheckStateStream(m_record, seen, m_log);
}

TEST_F(WholeSessionRun, TheLocalPlayerCanBeTheKiller) {
  std::vector<std::string> options = kShortPhases;
  options.insert(options.end(), {"--killer", "client"});
  const Seen seen = Play(options);
  EXPECT_TRUE(seen.select);
  EXPECT_TRUE(seen.match);
  EXPECT_EQ(seen.character, 0);
  EXPECT_TRUE(seen.results);
  const std::vector<int> ids = SentIds(m_record);
  EXPECT_TRUE(InOrder(ids, {0, 123, 135, 123})) << testing::PrintToString(ids) << m_log;
  CheckStateStream(m_record, seen, m_log);
}

}  // namespace
