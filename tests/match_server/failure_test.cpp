// A client the game can never be: one of another protocol is closed with reason 8
// before any admission. And the messages a refused player gets while a round runs:
// the waiting room's, then that round's results and the lobby. The faults the
// server injects into a game's connection (an error text, a close, a refusal, UDP
// silence, a redirect, a player leaving, a server that stops) are played by the
// game's own code in tests/game/net.
#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/lobby_peer.h"
#include "tests/match_server/raw_peer.h"
#include "tests/match_server/server_process.h"

namespace {

namespace msg = quelnet::msg;

TEST(MatchFailures, AClientOfAnotherProtocolIsClosedWithReasonEight) {
  orvtest::ServerProcess server({"--no-udp", "--seed", "3", "--bots", "1"});
  ASSERT_TRUE(server.running());
  orvtest::LobbyPeer client(quelnet::kGameProtocol - 1);
  ASSERT_TRUE(client.Connect(server.port()));
  EXPECT_TRUE(client.PollUntil([&] { return !client.connected(); }, 20)) << server.Log();
  EXPECT_EQ(client.close_reason(), 8);
  EXPECT_EQ(client.Count(msg::kIdentityRequest), 1);
  EXPECT_EQ(client.Count(msg::kAdmission), 0);
}

// True when `expected` appear in `actual` in order (others may come between).
bool InOrder(const std::vector<int>& expected, const std::vector<quelnet::Message>& actual) {
  size_t i = 0;
  for (const quelnet::Message& m : actual)
    if (i < expected.size() && m.id == expected[i]) ++i;
  return i == expected.size();
}

TEST(MatchFailures, ARefusedClientWaitsThenGetsTheRunningRoundsResultsAndTheLobby) {
  orvtest::ServerProcess server({"--no-udp", "--seed", "3", "--bots", "3", "--min-players", "0", "--match", "1.5",
                                 "--fault", "refuse", "--countdown", "0.2", "--vote", "0.3", "--select", "0.3",
                                 "--end-pause", "0.3", "--results", "0.5"});
  ASSERT_TRUE(server.running());
  orvtest::LobbyPeer client;
  ASSERT_TRUE(client.Connect(server.port()));
  // The answers the game's results room and lobby give.
  ASSERT_TRUE(client.PollUntil([&] { return client.Count(msg::kGotoResults) == 1; }, 20)) << server.Log();
  client.Send(msg::kResultsReady, {});
  ASSERT_TRUE(client.PollUntil([&] { return client.Count(msg::kSendToLobby) == 1; }, 20)) << server.Log();
  client.Send(msg::kReturnToLobby, {});
  ASSERT_TRUE(client.PollUntil([&] { return client.InLobby(); }, 20)) << server.Log();
  EXPECT_TRUE(client.Unharmed());
  const quelnet::Message* admission = client.Last(msg::kAdmission);
  ASSERT_NE(admission, nullptr);
  EXPECT_EQ(admission->fields[0].value.i, 0);  // the waiting room
  EXPECT_TRUE(InOrder({msg::kAdmission, msg::kWaitingRoster, msg::kMatchClock, msg::kGotoResults, msg::kResultRecord,
                       msg::kSendToLobby, msg::kLobbyEntered},
                      client.received()));
  EXPECT_EQ(client.Count(msg::kResultRecord), 3);  // the three virtual players
  EXPECT_EQ(client.Count(msg::kLobbyEntered), 1);  // no lobby before the results
}

// Messages held by the bunch fault leave together, once every so often, in the
// order they were sent: a player reading the match hears bursts at least the
// fault's time apart, each holding the virtual player's states of that time, and
// the match clock counting down.
TEST(MatchFailures, BunchedMessagesLeaveTogetherInTheOrderSent) {
  orvtest::ServerProcess server({"--no-udp", "--seed", "5", "--bots", "1", "--bots-passive", "--killer", "bot",
                                 "--skip-vote", "--countdown", "0", "--select", "0.2", "--load-timeout", "0.3",
                                 "--match", "60", "--fault", "bunch=700@match"});
  ASSERT_TRUE(server.running());
  orvtest::RawPeer peer;
  ASSERT_TRUE(peer.Connect(server.port()));
  ASSERT_NE(peer.JoinLobby("tails"), 0) << server.Log();
  quelnet::Message m;
  ASSERT_TRUE(peer.WaitFor(msg::kServerReady, &m, 20000)) << server.Log();
  using Clock = std::chrono::steady_clock;
  std::vector<double> arrivals;  // seconds since the match began, of every message
  std::vector<int64_t> clocks;
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::seconds(5)) {
    quelnet::FrameType type;
    quelnet::Bytes payload;
    if (!peer.frames().Next(&type, &payload, 50)) continue;
    if (type != quelnet::FrameType::Reliable && type != quelnet::FrameType::Unreliable) continue;
    arrivals.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    const quelnet::Channel channel =
        type == quelnet::FrameType::Reliable ? quelnet::Channel::Reliable : quelnet::Channel::Unreliable;
    if (quelnet::Decode(quelnet::Direction::ToClient, channel, payload.data(), payload.size(), &m) ==
            quelnet::DecodeError::None &&
        m.id == msg::kMatchClock)
      clocks.push_back(m.fields[0].value.i);
  }
  // Bursts: messages that came within a tenth of a second of the one before.
  std::vector<std::pair<double, size_t>> bursts;  // first arrival, messages
  for (size_t i = 0; i < arrivals.size(); ++i) {
    if (i == 0 || arrivals[i] - arrivals[i - 1] > 0.1) bursts.push_back({arrivals[i], 0});
    ++bursts.back().second;
  }
  ASSERT_GE(bursts.size(), 4u) << server.Log();
  for (size_t i = 2; i < bursts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(bursts[i].first - bursts[i - 1].first, 0.5);
    EXPECT_GE(bursts[i].second, 20u);  // 700 ms of a virtual player's states, one a step
  }
  ASSERT_GE(clocks.size(), 3u);
  for (size_t i = 1; i < clocks.size(); ++i) EXPECT_LT(clocks[i], clocks[i - 1]);
}

}  // namespace
