// cream's ring placement at the server, in a match of two real survivors (bare
// connections) and a virtual killer: the rings it places at the spot for
// everyone, the red ring of the exe form, requests from anyone else, and a
// placed ring taken once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/recording_peer.h"
#include "tests/match_server/server_process.h"

namespace {

namespace msg = quelnet::msg;
using quelnet::Channel;

constexpr int kCream = 5, kKnux = 2;

// A survivor's connection that keeps every reliable message it receives.
struct CreamPeer : orvtest::RecordingPeer {
  CreamPeer() : RecordingPeer(true) {}
  uint16_t nid = 0;
  // The 57 messages that place a ring at a position.
  std::vector<quelnet::Message> Placed() const {
    std::vector<quelnet::Message> out;
    for (const quelnet::Message& m : Of(msg::kRingUpdate))
      if (m.fields[0].value.i == 2) out.push_back(m);
    return out;
  }
  // Picks `character` as soon as character select begins.
  bool Pick(int character) {
    if (!Until([&] { return !Of(msg::kSelectTimer).empty(); }, 20)) return false;
    peer.SendMessage(msg::kPickSurvivorRequest, {character});
    return Until([&] { return !Of(msg::kPickSurvivor).empty(); }, 10) &&
           Of(msg::kPickSurvivor).front().fields[0].value.i == character;
  }
};

class CreamRings : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<orvtest::ServerProcess>(std::vector<std::string>{
        "--no-udp", "--bots", "1", "--killer", "bot", "--skip-vote", "--countdown", "0", "--min-players", "2",
        "--select", "3", "--load-timeout", "0.3", "--match", "300", "--rings", "4", "--ring-respawn", "0.1", "--seed", "5"});
    ASSERT_TRUE(server->running());
    for (CreamPeer* p : {&cream, &other}) {
      p->nid = p->peer.Connect(server->port()) ? p->peer.JoinLobby("survivor") : 0;
      ASSERT_NE(p->nid, 0) << server->Log();
    }
    ASSERT_TRUE(cream.Pick(kCream)) << server->Log();
    ASSERT_TRUE(other.Pick(kKnux)) << server->Log();
    for (CreamPeer* p : {&cream, &other})
      ASSERT_TRUE(p->Until([&] { return !p->Of(msg::kServerReady).empty(); }, 20)) << server->Log();
  }
  // Waits until both have heard of `n` rings placed at a position.
  bool BothHear(size_t n) {
    return cream.Until([&] { return cream.Placed().size() >= n; }, 10) &&
           other.Until([&] { return other.Placed().size() >= n; }, 10);
  }

  std::unique_ptr<orvtest::ServerProcess> server;
  CreamPeer cream, other;
};

TEST_F(CreamRings, ThePlacementPutsRingsAtTheSpotForEveryone) {
  struct Case {
    const char* what;
    int x, y;
    bool strong;
    std::vector<int> xs;  // of the rings placed
    int wantY;
  };
  const Case cases[] = {
      {"three rings in a row", 488, 366, false, {472, 488, 504}, 366},
      {"one red ring from the exe form", 1000, 200, true, {1000}, 200},
      {"a spot beyond the message's range is kept in it", 40000, 366, false, {32767, 32767, 32767}, 366},
  };
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cream.peer.SendMessage(msg::kCreamRings, {c.x, c.y, c.strong});
    ASSERT_TRUE(BothHear(seen + c.xs.size())) << server->Log();
    for (CreamPeer* p : {&cream, &other}) {
      const auto placed = p->Placed();
      ASSERT_EQ(placed.size(), seen + c.xs.size());
      for (size_t i = 0; i < c.xs.size(); ++i) {
        const quelnet::Message& m = placed[seen + i];
        EXPECT_EQ(m.fields[1].value.i, c.xs[i]) << i;
        EXPECT_EQ(m.fields[2].value.i, c.wantY) << i;
        EXPECT_EQ(m.fields[3].value.i, 255) << i;  // no spawn point
        EXPECT_EQ(m.fields[5].value.i != 0, c.strong) << i;
      }
    }
    seen += c.xs.size();
  }
  // Every ring has its own id, apart from the match's own four.
  std::vector<int64_t> ids;
  for (const quelnet::Message& m : cream.Of(msg::kRingUpdate))
    if (m.fields[0].value.i != 1) ids.push_back(m.fields[0].value.i == 2 ? m.fields[4].value.i : m.fields[2].value.i);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST_F(CreamRings, OnlyCreamPlacesRings) {
  other.peer.SendMessage(msg::kCreamRings, {300, 300, false});
  // The next request, from cream, is answered after the refused one.
  cream.peer.SendMessage(msg::kCreamRings, {500, 300, true});
  ASSERT_TRUE(BothHear(1)) << server->Log();
  other.Pump(200);
  ASSERT_EQ(other.Placed().size(), 1u);
  EXPECT_EQ(other.Placed()[0].fields[1].value.i, 500);
}

TEST_F(CreamRings, APlacedRingIsTakenOnceAndNotPlacedAgain) {
  cream.peer.SendMessage(msg::kCreamRings, {500, 300, false});
  ASSERT_TRUE(BothHear(3)) << server->Log();
  const int id = int(cream.Placed()[1].fields[4].value.i);
  const size_t updates = other.Of(msg::kRingUpdate).size();
  other.peer.SendMessage(msg::kTakeRing, {255, id});
  cream.peer.SendMessage(msg::kTakeRing, {255, id});
  ASSERT_TRUE(other.Until([&] { return !other.Of(msg::kRingCollected).empty(); }, 10)) << server->Log();
  ASSERT_TRUE(other.Until([&] { return other.Of(msg::kRingUpdate).size() > updates; }, 10)) << server->Log();
  const quelnet::Message removed = other.Of(msg::kRingUpdate).back();
  EXPECT_EQ(removed.fields[0].value.i, 1);
  EXPECT_EQ(removed.fields[2].value.i, id);
  // The second taker is too late; nothing is placed at a spawn point for it.
  cream.Pump(500);
  other.Pump(0);
  EXPECT_TRUE(cream.Of(msg::kRingCollected).empty());
  EXPECT_EQ(other.Of(msg::kRingUpdate).size(), updates + 1);
}

}  // namespace
