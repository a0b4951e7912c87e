// A player's match statistics at the server: reported as fast as the rate allows
// for the whole match, its totals stop at the most a results record can show
// instead of running past the largest int.
#include <gtest/gtest.h>

#include <memory>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/raw_peer.h"
#include "tests/match_server/server_process.h"

namespace {

namespace msg = quelnet::msg;

TEST(MatchStatistics, DamageReportedBeyondTheLargestIntStopsAtTheRecordsMost) {
  orvtest::ServerProcess server({"--no-udp", "--bots", "1", "--killer", "bot", "--skip-vote", "--countdown", "0",
                                 "--select", "0.2", "--load-timeout", "0.3", "--match", "3", "--end-pause", "0.1",
                                 "--results", "30", "--client-survivor", "1", "--rate", "100000", "--burst",
                                 "100000", "--seed", "5"});
  ASSERT_TRUE(server.running());
  orvtest::RawPeer peer;
  ASSERT_TRUE(peer.Connect(server.port()));
  const uint16_t nid = peer.JoinLobby("hitter");
  ASSERT_NE(nid, 0) << server.Log();
  quelnet::Message m;
  ASSERT_TRUE(peer.WaitFor(msg::kServerReady, &m, 20000)) << server.Log();

  // 40000 reports of 65535 damage: more than 2^31 in all.
  quelnet::Bytes report, reports;
  ASSERT_TRUE(quelnet::Encode(quelnet::Direction::ToServer, quelnet::Channel::Reliable, msg::kPlayerStat,
                              {2, nid, 65535, 0}, report));
  for (int i = 0; i < 40000; ++i)
    quelnet::AppendFrame(reports, quelnet::FrameType::Reliable, report.data(), report.size());
  peer.Write(reports);

  ASSERT_TRUE(peer.WaitFor(msg::kGotoResults, &m, 20000)) << server.Log();
  peer.SendMessage(msg::kResultsReady, {});
  bool found = false;
  while (!found && peer.WaitFor(msg::kResultRecord, &m, 5000)) found = m.fields[0].value.s == "hitter";
  ASSERT_TRUE(found) << server.Log();
  EXPECT_EQ(m.fields[8].value.i, 65535);  // damage
  EXPECT_EQ(server.Stop(), 0) << server.Log();
}

}  // namespace
