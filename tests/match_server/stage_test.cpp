// Stage objects players ask for in a match, on the real server: who may ask,
// what the round is told, and that a trigger counts once.
#include <gtest/gtest.h>

#include <memory>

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

// One scripted client in a match with one virtual player (the extension holds
// one connection per process): the egg character, or the killer.
struct Match {
  explicit Match(bool killer)
      : server({"--no-udp", "--bots", "1", "--killer", killer ? "client" : "bot", "--skip-vote", "--countdown", "0",
                "--select", "0.5", "--load-timeout", "0.5", "--match", "60"}) {
    choices.survivor = 3;
    choices.killer = 2;
    choices.escape = false;
  }
  bool Start() {
    client = std::make_unique<ScriptedClient>(transport, choices);
    return server.running() && client->Join("127.0.0.1", server.port()) &&
           orvtest::StepUntil({client.get()}, [&] { return client->server_ready(); }, 20);
  }
  // Steps long enough for every answer to what was sent to have come.
  void Settle() { orvtest::StepUntil({client.get()}, [] { return false; }, 0.5); }
  orvtest::ServerProcess server;
  orvtest::LibraryTransport transport;
  ClientChoices choices;
  std::unique_ptr<ScriptedClient> client;
};

TEST(MatchStage, TheEggCharactersTrackIsPlacedForAllAndSprungOnce) {
  Match m(false);
  ASSERT_TRUE(m.Start()) << m.server.Log();
  ScriptedClient& c = *m.client;
  ASSERT_EQ(c.character(), 3);
  c.Request(msg::kBlackRingRequest, {10, 20});  // a survivor asks for the killer's ring: nothing
  c.Request(msg::kEggTrackRequest, {640, 320});
  m.Settle();
  EXPECT_EQ(Fields(c, msg::kEggTrack), (std::vector<std::vector<int64_t>>{{0, 1, 640, 320}}));
  // Two reports of the same catch (two players on it before the answer came),
  // and a take of a ring that was never placed.
  c.Request(msg::kEggTrackSprung, {1});
  c.Request(msg::kEggTrackSprung, {1});
  c.Request(msg::kEggTrackSprung, {7});
  c.Request(msg::kBlackRingTouched, {1});
  m.Settle();
  EXPECT_EQ(Fields(c, msg::kEggTrack),
            (std::vector<std::vector<int64_t>>{{0, 1, 640, 320}, {1, 1, int64_t(c.nid())}}));
  EXPECT_EQ(c.Count(3, msg::kBlackRingSpawn), 0);
  EXPECT_EQ(c.Count(3, msg::kBlackRing), 0);
  EXPECT_EQ(c.Count(3, msg::kBlackRingHit), 0);
}

TEST(MatchStage, OnlyTheKillersRingIsPlacedAndTheKillerCannotTakeIt) {
  Match m(true);
  ASSERT_TRUE(m.Start()) << m.server.Log();
  ScriptedClient& c = *m.client;
  ASSERT_EQ(c.character(), 0);
  c.Request(msg::kEggTrackRequest, {10, 20});  // only the egg character lays tracks
  c.Request(msg::kBlackRingRequest, {700, 250});
  c.Request(msg::kBlackRingRequest, {800, 250});
  m.Settle();
  EXPECT_EQ(c.Count(3, msg::kEggTrack), 0);
  EXPECT_EQ(Fields(c, msg::kBlackRingSpawn), (std::vector<std::vector<int64_t>>{{1, 700, 250}, {2, 800, 250}}));
  c.Request(msg::kBlackRingTouched, {1});
  m.Settle();
  EXPECT_EQ(c.Count(3, msg::kBlackRing), 0);
  EXPECT_EQ(c.Count(3, msg::kBlackRingHit), 0);
}

}  // namespace
