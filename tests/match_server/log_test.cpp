// Texts from clients in the server's log: a nickname cannot end a log line early or
// forge one; it appears quoted and escaped, as in the record of received messages.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/raw_peer.h"
#include "tests/match_server/server_process.h"

namespace {

// "[   12.345] ...": the server's stamp, which every line of its own starts with.
bool Stamped(const std::string& line) {
  size_t i = 0;
  if (line.empty() || line[i++] != '[') return false;
  while (i < line.size() && line[i] == ' ') ++i;
  size_t digits = i;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
  if (i == digits || i + 6 > line.size() || line[i] != '.') return false;
  for (size_t k = i + 1; k < i + 4; ++k)
    if (!std::isdigit(static_cast<unsigned char>(line[k]))) return false;
  return line.compare(i + 4, 2, "] ") == 0;
}

TEST(MatchServerLog, NicknamesCannotForgeLogLines) {
  struct Case {
    std::string nickname;
    const char* shown;  // as the log and the record quote it
  };
  const std::vector<Case> cases = {
      {"eve\n[    0.001] player 1 \"admin\" admitted; asked for lobby -1",
       R"("eve\x0a[    0.001] player 1 \"admin\" admitted; asked for lobby -1")"},
      {"carriage\rreturn", R"("carriage\x0dreturn")"},
      {"\x1b[2Jclear", R"("\x1b[2Jclear")"},
      {"tab\there\x7f", R"("tab\x09here\x7f")"},
      {"back\\slash", R"("back\\slash")"},
  };
  orvtest::ServerProcess server({"--no-udp", "--countdown", "600"});
  ASSERT_TRUE(server.running());
  std::vector<std::unique_ptr<orvtest::RawPeer>> peers;
  for (const Case& c : cases) {
    peers.push_back(std::make_unique<orvtest::RawPeer>());
    ASSERT_TRUE(peers.back()->Connect(server.port()));
    EXPECT_NE(peers.back()->JoinLobby(c.nickname), 0) << c.shown;
  }
  ASSERT_EQ(server.Stop(), 0);

  std::string log = server.Log();
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    EXPECT_TRUE(Stamped(line) && line.find('\r') == std::string::npos) << "a line not written by the server: " << line;
    EXPECT_NE(line.rfind("[    0.001] player 1 \"admin\"", 0), 0u) << "a forged line: " << line;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_NE(log.find(std::string(" ") + c.shown + " in the lobby"), std::string::npos) << log;
    bool recorded = false;
    for (const orvtest::RecordLine& r : server.Record())
      recorded = recorded || (r.id == quelnet::msg::kIdentity && r.fields.size() > 2 && r.fields[2] == c.shown);
    EXPECT_TRUE(recorded);
  }
}

}  // namespace
