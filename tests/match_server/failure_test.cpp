// A client the game can never be: one of another protocol is closed with reason 8
// before any admission. And the messages a refused player gets while a round runs:
// the waiting room's, then that round's results and the lobby. The faults the
// server injects into a game's connection (an error text, a close, a refusal, UDP
// silence, a redirect, a player leaving, a server that stops) are played by the
// game's own code in tests/game/net.
#include <gtest/gtest.h>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/lobby_peer.h"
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

}  // namespace
