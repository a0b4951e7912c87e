// A client the game can never be: one of another protocol is closed with reason 8
// before any admission. The faults the server injects into a game's connection
// (an error text, a close, a refusal, UDP silence, a redirect, a player leaving, a
// server that stops) are played by the game's own code in tests/game/net.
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

}  // namespace
