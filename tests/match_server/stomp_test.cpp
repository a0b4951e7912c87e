// exetior's stomp at the server: the landing that one player reports (84) comes
// back to every player of the round, its sender too (no client makes the balls
// on its own), with the place unchanged.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/raw_peer.h"
#include "tests/match_server/ready_players.h"
#include "tests/match_server/server_process.h"

namespace {

namespace msg = quelnet::msg;

TEST(MatchStomp, AStompLandingIsAnnouncedToEveryPlayerTheSenderToo) {
  orvtest::ServerProcess server({"--no-udp", "--bots", "1", "--killer", "bot", "--skip-vote", "--countdown", "0",
                                 "--min-players", "2", "--select", "0.2", "--load-timeout", "0.3", "--match", "300",
                                 "--seed", "5"});
  ASSERT_TRUE(server.running());
  orvtest::RawPeer a, b;
  ASSERT_TRUE(orvtest::JoinAndWaitReady(server, {&a, &b}));
  quelnet::Message m;
  // Places as the client writes them: f32, fractions and negatives kept.
  a.SendMessage(msg::kStompBalls, {100.5, 50.25});
  a.SendMessage(msg::kStompBalls, {-12.75, 1000.0});
  for (orvtest::RawPeer* p : {&a, &b}) {
    SCOPED_TRACE(p == &a ? "sender" : "other");
    ASSERT_TRUE(p->WaitFor(msg::kStompBalls, &m)) << server.Log();
    EXPECT_EQ(m.flag, 0);
    EXPECT_EQ(m.fields[0].value.d, 100.5);
    EXPECT_EQ(m.fields[1].value.d, 50.25);
    ASSERT_TRUE(p->WaitFor(msg::kStompBalls, &m)) << server.Log();
    EXPECT_EQ(m.fields[0].value.d, -12.75);
    EXPECT_EQ(m.fields[1].value.d, 1000);
  }
}

}  // namespace
