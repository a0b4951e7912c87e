// Stage objects players ask for in a match, on the real server with two
// scripted clients (the first one the killer, the second the egg character):
// who may ask, what everyone is told, and that a trigger or a take counts once.
#include <gtest/gtest.h>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/drive.h"
#include "tests/match_server/server_process.h"

namespace {

namespace msg = quelnet::msg;
using matchclient::ClientChoices;
using matchclient::Received;
using matchclient::ScriptedClient;

std::vector<std::vector<int64_t>> Fields(const ScriptedClient& c, uint8_t id) {
  std::vector<std::vector<int64_t>> out;
  for (const Received& r : c.received()) {
    if (r.event != 3 || r.id != id) continue;
    std::vector<int64_t> f;
    for (const auto& field : r.message.fields) f.push_back(field.value.i);
    out.push_back(f);
  }
  return out;
}

TEST(MatchStage, EggTracksAndBlackRingsAreNumberedToldAndSpentOnce) {
  orvtest::ServerProcess server({"--no-udp", "--bots", "0", "--min-players", "2", "--killer", "client", "--skip-vote",
                                 "--countdown", "0.2", "--select", "0.5", "--load-timeout", "0.5", "--match", "60"});
  ASSERT_TRUE(server.running());
  orvtest::LibraryTransport ta, tb;
  ClientChoices ca, cb;
  ca.nickname = "killer";
  ca.killer = 2;
  cb.nickname = "egg";
  cb.survivor = 3;
  cb.escape = false;
  ScriptedClient a(ta, ca);
  ASSERT_TRUE(a.Join("127.0.0.1", server.port()));
  ASSERT_TRUE(orvtest::StepUntil({&a}, [&] { return a.state() == 0; }, 10)) << server.Log();
  ScriptedClient b(tb, cb);
  ASSERT_TRUE(b.Join("127.0.0.1", server.port()));
  ASSERT_TRUE(orvtest::StepUntil({&a, &b}, [&] { return a.server_ready() && b.server_ready(); }, 20)) << server.Log();
  ASSERT_EQ(a.character(), 0);
  ASSERT_EQ(b.character(), 3);

  // Requests from the wrong side place nothing.
  a.Request(msg::kEggTrackRequest, {10, 20});
  b.Request(msg::kBlackRingRequest, {10, 20});
  // The egg's track, then the killer's ring.
  b.Request(msg::kEggTrackRequest, {640, 320});
  a.Request(msg::kBlackRingRequest, {700, 250});
  ASSERT_TRUE(orvtest::StepUntil({&a, &b}, [&] { return a.Count(3, msg::kBlackRingSpawn) == 1 && b.Count(3, msg::kBlackRingSpawn) == 1; }, 5))
      << server.Log();
  for (const ScriptedClient* c : {&a, &b}) {
    EXPECT_EQ(Fields(*c, msg::kEggTrack), (std::vector<std::vector<int64_t>>{{0, 1, 640, 320}}));
    EXPECT_EQ(Fields(*c, msg::kBlackRingSpawn), (std::vector<std::vector<int64_t>>{{1, 700, 250}}));
  }

  // Two catches of the track and two takes of the ring: each counts once. The
  // killer cannot take a ring.
  a.Request(msg::kEggTrackSprung, {1});
  b.Request(msg::kEggTrackSprung, {1});
  a.Request(msg::kBlackRingTouched, {1});
  b.Request(msg::kBlackRingTouched, {1});
  b.Request(msg::kBlackRingTouched, {1});
  b.Request(msg::kBlackRingTouched, {9});  // no such ring
  ASSERT_TRUE(orvtest::StepUntil({&a, &b}, [&] { return a.Count(3, msg::kBlackRing) == 1 && b.Count(3, msg::kBlackRing) == 1; }, 5))
      << server.Log();
  // What else was coming has come by now.
  orvtest::StepUntil({&a, &b}, [] { return false; }, 0.5);
  for (const ScriptedClient* c : {&a, &b}) {
    EXPECT_EQ(Fields(*c, msg::kEggTrack), (std::vector<std::vector<int64_t>>{{0, 1, 640, 320}, {1, 1, a.nid()}}));
    EXPECT_EQ(Fields(*c, msg::kBlackRing), (std::vector<std::vector<int64_t>>{{1, 1}}));
  }
  EXPECT_EQ(a.Count(3, msg::kBlackRingHit), 0);
  EXPECT_EQ(b.Count(3, msg::kBlackRingHit), 1);
  server.Stop();
  for (const auto& r : server.Record())
    if (r.id == msg::kEggTrackRequest || r.id == msg::kBlackRingTouched) EXPECT_EQ(r.verdict, "ok") << int(r.id);
}

}  // namespace
