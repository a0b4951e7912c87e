// Untrusted input at the server: a table of malformed and forged messages sent by one
// connection while another player sits in the lobby. Each is dropped (and recorded
// with the reason) or rewritten, the server goes on, and the other player loses
// nothing: a chat line sent after each case reaches it. Also a connection that goes
// silent and one that stops reading: each is closed, the honest player is not.
#include <gtest/gtest.h>

#include <memory>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/lobby_peer.h"
#include "tests/match_server/raw_peer.h"
#include "tests/match_server/server_process.h"

namespace {

namespace msg = quelnet::msg;
using quelnet::Bytes;
using quelnet::FrameType;

Bytes Frame(FrameType type, const Bytes& payload) {
  Bytes f;
  quelnet::AppendFrame(f, type, payload.data(), payload.size());
  return f;
}

// The chat lines the honest player received: (sender id, text).
std::vector<std::pair<int, std::string>> Chat(const orvtest::LobbyPeer& c) {
  std::vector<std::pair<int, std::string>> lines;
  for (const quelnet::Message& m : c.received())
    if (m.id == msg::kChat) lines.emplace_back(int(m.fields[0].value.i), m.fields[1].value.s);
  return lines;
}

// A server that stays in its lobby, with one honest player in it.
class MatchUntrustedInput : public ::testing::Test {
 protected:
  void Open(const std::vector<std::string>& limits) {
    std::vector<std::string> args = {"--no-udp", "--bots", "1", "--countdown", "600"};
    args.insert(args.end(), limits.begin(), limits.end());
    server = std::make_unique<orvtest::ServerProcess>(args);
    ASSERT_TRUE(server->running());
    honest_client = std::make_unique<orvtest::LobbyPeer>();
    ASSERT_TRUE(honest().Connect(server->port()));
    ASSERT_TRUE(honest().PollUntil([&] { return honest().InLobby(); }, 10));
  }
  // A bare connection brought into the lobby; its player id (0 when that failed).
  uint16_t Enter(orvtest::RawPeer& peer, const char* nickname, int receive_buffer = 0) {
    return peer.Connect(server->port(), receive_buffer) ? peer.JoinLobby(nickname) : 0;
  }
  orvtest::LobbyPeer& honest() { return *honest_client; }

  std::unique_ptr<orvtest::ServerProcess> server;
  std::unique_ptr<orvtest::LobbyPeer> honest_client;
};

TEST_F(MatchUntrustedInput, MalformedAndForgedMessagesHarmNoOne) {
  ASSERT_NO_FATAL_FAILURE(Open({"--rate", "100", "--burst", "200"}));
  orvtest::RawPeer attacker;
  uint16_t nid = Enter(attacker, "mallory");
  ASSERT_NE(nid, 0);

  Bytes flood;
  for (int i = 0; i < 1000; ++i) {
    Bytes f = Frame(FrameType::Reliable, {0, msg::kReady, uint8_t(i & 1)});
    flood.insert(flood.end(), f.begin(), f.end());
  }
  Bytes forged_chat;
  quelnet::Encode(quelnet::Direction::ToServer, quelnet::Channel::Reliable, msg::kChat, {honest().nid(), "i am you"},
                  forged_chat);

  struct Case {
    const char* what;
    Bytes stream;         // written as one piece
    const char* verdict;  // recorded for it
  };
  const std::vector<Case> cases = {
      {"truncated", Frame(FrameType::Reliable, {0, msg::kReady}), "layout"},
      {"a bool of 7", Frame(FrameType::Reliable, {0, msg::kReady, 7}), "layout"},
      {"text that is not UTF-8", Frame(FrameType::Reliable, {1, msg::kChat, uint8_t(nid), 0, 0xFF, 0xFE, 0}), "layout"},
      {"unknown id", Frame(FrameType::Reliable, {0, 250}), "unknown id"},
      {"an id on the wrong channel", Frame(FrameType::Unreliable, {0, msg::kReturnToLobby}), "unknown id"},
      {"the wrong flag", Frame(FrameType::Reliable, {1, msg::kReturnToLobby}), "flag"},
      {"shorter than a message", Frame(FrameType::Reliable, {0}), "size"},
      {"longer than a message", Frame(FrameType::Reliable, Bytes(300, 1)), "oversize"},
      {"a flood over the rate", flood, "rate"},
      {"a chat line in another player's name", Frame(FrameType::Reliable, forged_chat), "ok"},
  };
  int marker = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    attacker.Write(c.stream);
    std::string text = "marker " + std::to_string(++marker);
    // The flood used up the attacker's rate: let it refill before the marker.
    if (c.stream.size() > 1000) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    attacker.SendMessage(msg::kChat, {nid, text});
    bool seen = honest().PollUntil([&] { return !Chat(honest()).empty() && Chat(honest()).back().second == text; }, 5);
    EXPECT_TRUE(seen) << server->Log();
    EXPECT_TRUE(honest().Unharmed());
  }
  // The forged line reached the honest player under the sender's own id.
  std::vector<std::pair<int, std::string>> chat = Chat(honest());
  bool forged_seen = false;
  for (const auto& [from, text] : chat)
    if (text == "i am you") {
      forged_seen = true;
      EXPECT_EQ(from, nid);
    }
  EXPECT_TRUE(forged_seen);

  // A stream that breaks the framing ends only that connection; the others hear it left.
  attacker.Write({0, 0, 1});
  EXPECT_TRUE(honest().PollUntil([&] { return honest().Count(msg::kPlayerLeft) == 1; }, 5));
  EXPECT_TRUE(honest().Unharmed());

  ASSERT_EQ(server->Stop(), 0);
  std::vector<orvtest::RecordLine> record = server->Record();
  for (const Case& c : cases) {
    bool found = false;
    for (const orvtest::RecordLine& l : record) found = found || (l.nid == nid && l.verdict == c.verdict);
    EXPECT_TRUE(found) << c.what << ": no record line with verdict " << c.verdict;
  }
  EXPECT_NE(server->Log().find("1 forged"), std::string::npos) << server->Log();
}

TEST_F(MatchUntrustedInput, ASilentConnectionIsClosedAndTheOthersGoOn) {
  ASSERT_NO_FATAL_FAILURE(Open({"--idle-timeout", "1.5"}));
  orvtest::RawPeer silent;
  ASSERT_NE(Enter(silent, "quiet"), 0);
  // It answers no ping and sends nothing more: gone well within 15 s (its 1.5,
  // not the server's own 30).
  ASSERT_TRUE(honest().PollUntil([&] { return honest().Count(msg::kPlayerLeft) == 1; }, 15));
  EXPECT_TRUE(honest().Unharmed());
  // The honest one, which answers pings, outlives the limit.
  honest().Idle(1.5);
  EXPECT_TRUE(honest().connected()) << server->Log();
}

TEST_F(MatchUntrustedInput, AClientThatStopsReadingIsDroppedWithoutHoldingUpOthers) {
  ASSERT_NO_FATAL_FAILURE(Open({"--rate", "5000", "--burst", "5000", "--max-queue", "65536"}));
  orvtest::RawPeer stalled, talker;
  uint16_t stalled_nid = Enter(stalled, "stalled", 2048);
  ASSERT_NE(stalled_nid, 0);
  uint16_t talker_nid = Enter(talker, "talker");
  ASSERT_NE(talker_nid, 0);

  // About 800 KB of chat over two seconds, far more than the stalled peer's buffers
  // and its queue hold; it reads none of it, the honest player all of it.
  Bytes lines;
  Bytes line;
  quelnet::Encode(quelnet::Direction::ToServer, quelnet::Channel::Reliable, msg::kChat, {talker_nid, std::string(200, 'x')}, line);
  for (int i = 0; i < 100; ++i) {
    Bytes f = Frame(FrameType::Reliable, line);
    lines.insert(lines.end(), f.begin(), f.end());
  }
  const int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    talker.Write(lines);
    honest().Idle(0.05);
  }
  talker.SendMessage(msg::kChat, {talker_nid, "last"});
  EXPECT_TRUE(honest().PollUntil(
      [&] { return !Chat(honest()).empty() && Chat(honest()).back().second == "last"; }, 10))
      << server->Log();
  EXPECT_EQ(Chat(honest()).size(), size_t(kRounds * 100 + 1));  // nothing lost for the one that reads
  EXPECT_TRUE(honest().PollUntil([&] { return honest().Count(msg::kPlayerLeft) == 1; }, 5));
  const quelnet::Message* left = honest().Last(msg::kPlayerLeft);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->fields[0].value.i, stalled_nid);
  EXPECT_NE(server->Log().find("does not take what is sent"), std::string::npos) << server->Log();
}

}  // namespace
