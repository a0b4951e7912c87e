// Broken rings (93) relayed by the server: a player sending far more than its
// own rings can break reaches the others only at an honest player's pace, and
// after a pause its breaks go through again.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/raw_peer.h"
#include "tests/match_server/ready_players.h"
#include "tests/match_server/server_process.h"

namespace {

namespace msg = quelnet::msg;

// Reliable messages of this id `peer` reads within the time.
int Count(orvtest::RawPeer& peer, uint8_t id, int ms) {
  quelnet::FrameType type;
  quelnet::Bytes payload;
  int n = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const int left =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
    if (left <= 0 || !peer.frames().Next(&type, &payload, left)) return n;
    if (type == quelnet::FrameType::Reliable && payload.size() >= 2 && payload[1] == id) n++;
  }
}

TEST(MatchRingBreaks, AFloodReachesTheOthersAtAnHonestPlayersPace) {
  orvtest::ServerProcess server({"--no-udp", "--bots", "1", "--killer", "bot", "--skip-vote", "--countdown", "0",
                                 "--min-players", "2", "--select", "0.2", "--load-timeout", "0.3", "--match", "300",
                                 "--rings", "0", "--seed", "5"});
  ASSERT_TRUE(server.running());
  orvtest::RawPeer a, b;
  ASSERT_TRUE(orvtest::JoinAndWaitReady(server, {&a, &b}));
  // 300 breaks at once: within the transport's own rate, far beyond a player's rings.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 300; i++) a.SendMessage(msg::kRingPieces, {100, 50, 1.5});
  const int heard = Count(b, msg::kRingPieces, 1000);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(heard, 8) << server.Log();
  EXPECT_LE(heard, 8 + int(4 * seconds) + 1) << server.Log();
  // Later breaks of the same player are relayed again.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  a.SendMessage(msg::kRingPieces, {100, 50, 1.5});
  EXPECT_EQ(Count(b, msg::kRingPieces, 1000), 1) << server.Log();
}

}  // namespace
