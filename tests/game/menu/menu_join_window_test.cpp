// The runner in a window joins a match server the test starts on a free port
// of 127.0.0.1 with three virtual players, and reaches its lobby: once through
// the menu's join page (the address typed with X key events), once by itself
// with "-join ADDRESS" on its command line, as `scripts/play --local` starts
// it. The server's log and record of received messages show the identify, the
// lobby request and the player in the lobby beside the virtual ones.
#include "game/menu/runner_window.h"
#include "match_server/server_process.h"

namespace {

using gametest::kJoinPageJoin;
using gametest::kMainJoin;
using orvtest::ServerProcess;

// The log's lines that contain `text`.
std::vector<std::string> LogLines(const ServerProcess& server, const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(server.Log());
  std::string line;
  while (std::getline(in, line)) {
    if (line.find(text) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// Players who are not virtual ones, logged as in the lobby.
int PlayersInLobby(const ServerProcess& server) {
  int n = 0;
  for (const std::string& line : LogLines(server, " in the lobby")) n += line.find("virtual player") == std::string::npos;
  return n;
}

class JoinWindowTest : public gametest::RunnerWindowTest {
 protected:
  void SetUp() override {
    RunnerWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(m_server.running()) << "the match server did not start";
    m_address = "127.0.0.1:" + std::to_string(m_server.port());
  }

  // Waits for the runner to reach the lobby, then stops the server and checks
  // what it received: one identify of this protocol asking for no particular
  // lobby, one lobby request, nothing refused; three virtual players beside.
  void ExpectJoinedTheLobby() {
    ASSERT_TRUE(WaitFor([&] { return PlayersInLobby(m_server) == 1; })) << m_server.Log();
    // The runner is still there in the lobby (it did not fail on entering it).
    int status = 0;
    EXPECT_EQ(waitpid(m_runner, &status, WNOHANG), 0) << "the runner ended in the lobby";
    m_server.Stop();
    const std::vector<orvtest::RecordLine> record = m_server.Record();
    int identifies = 0, lobbyRequests = 0;
    for (const orvtest::RecordLine& r : record) {
      EXPECT_EQ(r.verdict, "ok") << "message " << r.id;
      lobbyRequests += r.id == 123;
      if (r.id != 0) continue;
      ++identifies;
      ASSERT_GE(r.fields.size(), 2u);
      EXPECT_EQ(r.fields[0], "1101");
      EXPECT_EQ(r.fields[1], "-1");
    }
    EXPECT_EQ(identifies, 1) << m_server.Log();
    EXPECT_EQ(lobbyRequests, 1) << m_server.Log();
    EXPECT_GE(LogLines(m_server, "virtual player").size(), 3u) << m_server.Log();
    EXPECT_EQ(LogLines(m_server, " admitted;").size(), 1u) << m_server.Log();
  }

  // Types text into the window: digits, dots and the colon (shifted semicolon).
  void Type(const std::string& text) {
    for (char c : text) {
      if (c >= '0' && c <= '9') {
        Key(XK_0 + (c - '0'));
      } else if (c == '.') {
        Key(XK_period);
      } else if (c == ':') {
        Key(XK_semicolon, ShiftMask);
      } else {
        ADD_FAILURE() << "no key for " << c;
      }
    }
  }

  ServerProcess m_server{{"--bots", "3"}};
  std::string m_address;
};

TEST_F(JoinWindowTest, TheJoinPageJoinsTheTypedAddressAndReachesTheLobby) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_TRUE(KeyUntil(XK_space, [&] { return Selected(kMainJoin); }))  // skips the logo
      << "the main menu did not appear";
  ASSERT_TRUE(KeyUntil(XK_Return, [&] { return Selected(kJoinPageJoin); })) << "the join page did not open";
  // The box holds the stored address ("localhost" on a fresh HOME): cleared, then typed.
  for (int k = 0; k < 12; ++k) Key(XK_BackSpace);
  Type(m_address);
  ASSERT_TRUE(WaitFor([&] { return StoredAddress() == m_address; })) << StoredAddress();
  // Enter joins: held until the server has the player in its lobby (a single
  // press however long it is held).
  EXPECT_TRUE(KeyUntil(XK_Return, [&] { return PlayersInLobby(m_server) == 1; })) << m_server.Log();
  ExpectJoinedTheLobby();
}

TEST_F(JoinWindowTest, TheJoinOptionReachesTheLobbyWithoutAKey) {
  ASSERT_NO_FATAL_FAILURE(Launch({"-join", m_address}));
  ExpectJoinedTheLobby();
}

}  // namespace

#include "support/xlib_words_end.h"
