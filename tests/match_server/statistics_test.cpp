// A player's match statistics at the server: reported as fast as the rate allows
// for the whole match, its totals stop at the most a results record can show
// instead of running past the largest int.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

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

// A statistics report names the players it is about: a stunned killer names
// the survivor who stunned it, a hurt survivor the killer who hit it. The
// stun's length goes to the killer and the stun to the survivor; the hit's
// damage to the killer and the damage taken to the survivor who lost it.
TEST(MatchStatistics, EachReportCreditsThePlayersItNames) {
  orvtest::ServerProcess server({"--no-udp", "--bots", "0", "--min-players", "2", "--killer", "client", "--skip-vote",
                                 "--countdown", "0", "--select", "0.2", "--load-timeout", "0.3", "--match", "3",
                                 "--end-pause", "0.1", "--results", "30", "--seed", "5"});
  ASSERT_TRUE(server.running());
  orvtest::RawPeer killer, survivor;
  ASSERT_TRUE(killer.Connect(server.port()));
  const uint16_t killer_nid = killer.JoinLobby("killer");  // the first real player is the killer
  ASSERT_TRUE(survivor.Connect(server.port()));
  const uint16_t survivor_nid = survivor.JoinLobby("runner");
  ASSERT_TRUE(killer_nid != 0 && survivor_nid != 0) << server.Log();
  quelnet::Message m;
  ASSERT_TRUE(killer.WaitFor(msg::kServerReady, &m, 20000)) << server.Log();
  ASSERT_TRUE(survivor.WaitFor(msg::kServerReady, &m, 20000)) << server.Log();
  killer.SendMessage(msg::kPlayerStat, {1, killer_nid, survivor_nid, 3});  // stunned for 3 seconds
  survivor.SendMessage(msg::kPlayerStat, {2, killer_nid, 40, 60});        // hit for 40, 60 left
  survivor.SendMessage(msg::kPlayerStat, {3, 40});                        // 40 lost

  ASSERT_TRUE(killer.WaitFor(msg::kGotoResults, &m, 20000)) << server.Log();
  killer.SendMessage(msg::kResultsReady, {});
  std::map<std::string, quelnet::Message> records;
  while (records.size() < 2 && killer.WaitFor(msg::kResultRecord, &m, 5000)) records[m.fields[0].value.s] = m;
  ASSERT_EQ(records.size(), 2u) << server.Log();
  // Record fields: 8 damage, 9 damage taken, 10 stun time, 11 stuns.
  struct Expected {
    const char* who;
    int64_t damage, taken, stun_time, stuns;
  };
  for (const Expected& e : {Expected{"killer", 40, 0, 3, 0}, Expected{"runner", 0, 40, 0, 1}}) {
    SCOPED_TRACE(e.who);
    const quelnet::Message& r = records[e.who];
    EXPECT_EQ(r.fields[8].value.i, e.damage);
    EXPECT_EQ(r.fields[9].value.i, e.taken);
    EXPECT_EQ(r.fields[10].value.i, e.stun_time);
    EXPECT_EQ(r.fields[11].value.i, e.stuns);
  }
  EXPECT_EQ(server.Stop(), 0) << server.Log();
}

}  // namespace
