// The lobby against the real match server with three virtual players and
// short phases: the game joins, enters the lobby and sees the bots' roster,
// follows the server into the map vote, votes with the keys, and reaches
// character select on the map the tallies chose, with the killer the server
// named; a bot leaving during the vote leaves the roster and the count. The
// server's record shows the game's messages in order. And the runner itself
// against a server that floods its lobby with players who are not there.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "game/lobby/server_session.h"
#include "game/runner_child.h"
#include "support/read_file.h"

namespace {

using gametest::ServerSessionTest;
using kwl::Value;
using orvtest::ServerProcess;

constexpr int kKeyRight = 39, kKeyA = 90;

TEST_F(ServerSessionTest, FromJoinThroughTheLobbyAndTheVoteToCharacterSelect) {
  struct Case {
    const char* killer;  // the server's --killer
    bool localKiller;
    bool botLeaves;  // a virtual player leaves a second into the vote
  };
  for (const Case& c : {Case{"bot", false, false}, Case{"client", true, false}, Case{"bot", false, true}}) {
    SCOPED_TRACE(testing::Message() << c.killer << (c.botLeaves ? ", a bot leaves during the vote" : ""));
    std::vector<std::string> options = {"--bots", "3", "--countdown", "1", "--vote", "5", "--select", "30",
                                        "--vote-maps", "3,7,11", "--killer", c.killer};
    if (c.botLeaves) options.insert(options.end(), {"--fault", "bot-leaves@vote+1"});
    ServerProcess server(options);
    Room_Goto(game::room::room_menu);
    Run_ApplyRoomChange();
    game::global.character = -1;
    Join(server);
    ASSERT_TRUE(RunUntil([&] { return InLobby() && LobbyExists() && Lobby().canUse; })) << server.Log();

    // The roster: three bots with records, their icons and the local player's.
    ASSERT_TRUE(RunUntil([&] { return Roster() == 3 && Icons() == 4; })) << server.Log();
    EXPECT_EQ(Lobby().playerCnt.num().real(), 4);
    std::set<std::string> names;
    const Value players = Client().players.value();
    for (Value key = kwl::Call(kwl::kFn<"ds_map_find_first">, players); key.kindOf() != VALUE_UNDEFINED;
         key = kwl::Call(kwl::kFn<"ds_map_find_next">, players, key)) {
      const game::lobby::Record r(kwl::Place::Of(kwl::Call(kwl::kFn<"ds_map_find_value">, players, key)));
      names.insert(gametest::TextOf(r.nickname.value()));
      EXPECT_NE(r.nid.num().real(), Client().nid.num().real());
    }
    EXPECT_EQ(names, (std::set<std::string>{"bot 1", "bot 2", "bot 3"}));

    // The vote opens on the server's three maps.
    ASSERT_TRUE(RunUntil([&] { return Lobby().state == 1; })) << server.Log();
    EXPECT_EQ(Client().state.num().real(), game::client_state::kVote);
    EXPECT_EQ(Lobby().map1.num().real(), 3);
    EXPECT_EQ(Lobby().map2.num().real(), 7);
    EXPECT_EQ(Lobby().map3.num().real(), 11);
    // The keys wait for the vote screen to fade in, which the Draw event moves
    // on; a headless run draws nothing, so the fade is completed here.
    Lobby().mapFade = 1;
    ASSERT_TRUE(Press(kKeyRight));
    ASSERT_TRUE(Press(kKeyA));
    EXPECT_TRUE(Lobby().mapChose.value().truthy());

    // The end of the vote: character select on the map with the most votes
    // (a tie goes to the first offered), the votes of everyone still there counted.
    ASSERT_TRUE(RunUntil([&] { return Client().state == game::client_state::kCharSelect; })) << server.Log();
    const int others = c.botLeaves ? 2 : 3;
    EXPECT_EQ(Roster(), others);
    EXPECT_EQ(Icons(), others + 1);
    EXPECT_EQ(Lobby().playerCnt.num().real(), others + 1);
    const double votes[] = {Lobby().map1Votes.num().real(), Lobby().map2Votes.num().real(),
                            Lobby().map3Votes.num().real()};
    EXPECT_EQ(votes[0] + votes[1] + votes[2], others + 1);
    EXPECT_GE(votes[1], 1);
    const int best = int(std::max_element(votes, votes + 3) - votes);
    const int offered[] = {3, 7, 11};
    EXPECT_EQ(Client().lvlId.num().real(), offered[best]);
    EXPECT_EQ(Lobby().state.num().real(), 2);
    EXPECT_EQ(Lobby().nextMap.num().real(), offered[best]);
    if (c.localKiller) {
      EXPECT_EQ(Client().exeId.num().real(), Client().nid.num().real());
      EXPECT_EQ(game::global.character.num().real(), 0);
    } else {
      EXPECT_NE(Client().exeId.num().real(), Client().nid.num().real());
      EXPECT_EQ(game::global.character.num().real(), -1);
      const game::lobby::Record killer(kwl::Place::Of(kwl::Call(kwl::kFn<"ds_map_find_value">, players,
                                                                 Client().exeId.value())));
      EXPECT_EQ(killer.character.num().real(), 0);
    }

    server.Stop();
    const auto record = server.Record();
    EXPECT_TRUE(InOrder(ReliableIds(record), {0, 123, 119})) << server.Log();
    int voteMessages = 0;
    for (const auto& r : record) {
      EXPECT_EQ(r.verdict, "ok") << r.id;
      if (r.id != 119) continue;
      ++voteMessages;
      ASSERT_EQ(r.fields.size(), 1u);
      EXPECT_EQ(r.fields[0], "1");
    }
    EXPECT_EQ(voteMessages, 1);
    kwl::CallExtension(game::quelnet_reset);
    const game::NetClient client = Client();
    client.isConnected = false;
    client.state = -1;
    client.nid = -1;
  }
}

}  // namespace

namespace lobby_flood {

using Clock = std::chrono::steady_clock;
using orvtest::ServerProcess;

class LobbyFlood : public ::testing::Test {
 protected:
  void SetUp() override {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (scripts/test-env)";
    char pattern[] = "/tmp/orv_lobby_flood.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_home = pattern;
  }
  void TearDown() override {
    if (m_runner > 0) {
      kill(m_runner, SIGKILL);
      waitpid(m_runner, nullptr, 0);
    }
    if (!m_home.empty()) std::filesystem::remove_all(m_home);
  }

  void Launch(const std::string& address) {
    // A sanitizer build's runner keeps freed blocks aside for a while, which
    // would count here as memory the lobby holds.
    m_runner = gametest::LaunchJoiningRunner(m_home, address, "detect_leaks=0:quarantine_size_mb=0");
    ASSERT_GE(m_runner, 0);
  }

  bool Alive() { return m_runner > 0 && waitpid(m_runner, nullptr, WNOHANG) == 0; }
  // The runner's resident memory in kilobytes.
  long Resident() const {
    std::ifstream in("/proc/" + std::to_string(m_runner) + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
  }
  std::string Console() const { return testsupport::ReadWholeFile(m_home + "/runner.log"); }
  bool WaitFor(const std::function<bool()>& done, int seconds) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (Clock::now() > until || !Alive()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
  // Whether the server's log shows a player who is not one of its own in the lobby.
  static bool ARealPlayerIn(const std::string& log) {
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      if (line.find(" in the lobby") != std::string::npos && line.find("virtual player") == std::string::npos) return true;
    }
    return false;
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  std::string m_home;
  pid_t m_runner = -1;
};

TEST_F(LobbyFlood, TheLobbyKeepsTheSessionsPlacesAndTheRunnerKeepsUp) {
  // The flood begins eight seconds into the lobby, once the runner has settled
  // there and been measured (two seconds after the test sees it there, which a
  // busy machine may take some seconds to).
  ServerProcess server({"--bots", "3", "--wait-ready", "--fault", "flood=10000@lobby+8"});
  ASSERT_TRUE(server.running()) << "the match server did not start";
  ASSERT_NO_FATAL_FAILURE(Launch("127.0.0.1:" + std::to_string(server.port())));
  ASSERT_TRUE(WaitFor([&] { return ARealPlayerIn(server.Log()); }, 120))
      << "the runner did not reach the lobby\n" << server.Log() << Console();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_EQ(server.Log().find("fault: a flood"), std::string::npos) << "too slow to measure the lobby first";
  const long before = Resident();
  long most = before;
  const bool sent = WaitFor(
      [&] {
        most = std::max(most, Resident());
        return server.Log().find("fault: the flood is sent") != std::string::npos;
      },
      60);
  ASSERT_TRUE(sent) << server.Log() << Console();
  // A second more for the runner to read what is on its way.
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    most = std::max(most, Resident());
  }
  EXPECT_TRUE(Alive()) << Console();
  const std::string log = server.Log();
  // A client that falls behind is closed as stalled, and leaves.
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_FALSE(line.find(" left (") != std::string::npos && line.find("virtual player") == std::string::npos)
        << "the runner fell behind: " << line;
  }
  EXPECT_LT(most - before, 50 * 1024) << "kB above the lobby's " << before << " kB";
  EXPECT_EQ(Count(Console(), "lobby: the lobby holds the 64 players a session has"), 1u) << Console();
}

}  // namespace lobby_flood
