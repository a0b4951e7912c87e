// The exeller's clones at the server, in a match of a killer and a survivor
// (bare connections): who may place one, the ids the server gives, the limit
// of two standing clones, a use told once to everyone and only for the
// owner's own clone, and no clone for a killer that is not the exeller.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/raw_peer.h"
#include "tests/match_server/server_process.h"

namespace {

namespace msg = quelnet::msg;
using quelnet::Channel;

// A player's connection that keeps every reliable message it receives.
class Peer {
 public:
  bool Join(int port, const char* name) {
    nid = peer.Connect(port) ? peer.JoinLobby(name) : 0;
    return nid != 0;
  }
  bool Until(const std::function<bool()>& done, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      quelnet::FrameType type;
      quelnet::Bytes payload;
      if (!peer.frames().Next(&type, &payload, 15) || type != quelnet::FrameType::Reliable) continue;
      quelnet::Message m;
      if (quelnet::Decode(quelnet::Direction::ToClient, Channel::Reliable, payload.data(), payload.size(), &m) ==
          quelnet::DecodeError::None)
        received.push_back(m);
    }
    return true;
  }
  // The clone messages, each as its fields.
  std::vector<std::vector<int64_t>> Clones() const {
    std::vector<std::vector<int64_t>> out;
    for (const quelnet::Message& m : received) {
      if (m.id != msg::kClone) continue;
      std::vector<int64_t> fields;
      for (const quelnet::Field& f : m.fields) fields.push_back(f.value.i);
      out.push_back(fields);
    }
    return out;
  }
  int Count(uint8_t id) const {
    int n = 0;
    for (const quelnet::Message& m : received) n += m.id == id;
    return n;
  }

  orvtest::RawPeer peer;
  uint16_t nid = 0;
  std::vector<quelnet::Message> received;
};

class MatchClones : public ::testing::Test {
 protected:
  // A match of the two: the first to join is the killer, of that kind.
  void Start(int killer_kind) {
    server = std::make_unique<orvtest::ServerProcess>(std::vector<std::string>{
        "--no-udp", "--killer", "client", "--client-killer-kind", std::to_string(killer_kind), "--skip-vote",
        "--countdown", "0", "--min-players", "2", "--select", "0.2", "--load-timeout", "0.3", "--match", "300",
        "--seed", "5"});
    ASSERT_TRUE(server->running());
    ASSERT_TRUE(killer.Join(server->port(), "eller")) << server->Log();
    ASSERT_TRUE(survivor.Join(server->port(), "tails")) << server->Log();
    for (Peer* p : {&killer, &survivor})
      ASSERT_TRUE(p->Until([&] { return p->Count(msg::kServerReady) > 0; }, 20)) << server->Log();
  }
  // Both have heard `n` clone messages.
  bool Heard(size_t n) {
    for (Peer* p : {&killer, &survivor})
      if (!p->Until([&] { return p->Clones().size() >= n; }, 10)) return false;
    return true;
  }
  void Place(Peer& p, int x, int y, int scale) { p.peer.SendMessage(msg::kPlaceClone, {x, y, scale}); }
  void Use(Peer& p, int id) { p.peer.SendMessage(msg::kUseClone, {id}); }

  std::unique_ptr<orvtest::ServerProcess> server;
  Peer killer, survivor;
};

TEST_F(MatchClones, TheExellerPlacesTwoAndUsesEachOnceForEveryone) {
  Start(3);
  const int64_t k = killer.nid;
  Place(survivor, 10, 20, 1);  // not the killer: refused
  Place(killer, 100, 200, -1);
  Place(killer, 300, 250, 1);
  Place(killer, 500, 260, 1);  // a third while two stand: refused
  Use(survivor, 1);            // not the owner: refused
  Use(killer, 1);
  Use(killer, 1);   // used already: nothing
  Use(killer, 77);  // never placed: nothing
  // Ids go on from the last one; the used clone's place is free again. The
  // answers come in order, so once this one is here every answer above is too.
  Place(killer, 700, 270, -1);
  ASSERT_TRUE(Heard(4)) << server->Log();
  const std::vector<std::vector<int64_t>> told = {
      {0, 1, k, 100, 200, -1},
      {0, 2, k, 300, 250, 1},
      {1, 1},
      {0, 3, k, 700, 270, -1},
  };
  EXPECT_EQ(killer.Clones(), told);
  EXPECT_EQ(survivor.Clones(), told);
  server->Stop();
  EXPECT_NE(server->Log().find("clone refused, 2 already placed"), std::string::npos) << server->Log();
}

TEST_F(MatchClones, NoOtherKillerPlacesAClone) {
  Start(0);
  Place(killer, 100, 200, 1);
  // The clone messages the two would hear come before this ring's answer.
  killer.peer.SendMessage(msg::kTakeRing, {0, 1});
  ASSERT_TRUE(killer.Until([&] { return killer.Count(msg::kRingCollected) > 0; }, 10)) << server->Log();
  EXPECT_TRUE(killer.Clones().empty());
}

// A virtual exeller places a clone when the fault says so, where it stands,
// through the same rules; a virtual killer of another kind places none.
TEST(VirtualClones, TheVirtualExellerPlacesACloneOnTheFault) {
  for (int kind : {3, 1}) {
    SCOPED_TRACE(kind);
    orvtest::ServerProcess server({"--no-udp", "--bots", "1", "--killer", "bot", "--bot-killer-kind",
                                   std::to_string(kind), "--skip-vote", "--countdown", "0", "--select", "0.2",
                                   "--load-timeout", "0.3", "--match", "300", "--fault", "bot-clone@match+0.2",
                                   "--seed", "5"});
    ASSERT_TRUE(server.running());
    Peer survivor;
    ASSERT_TRUE(survivor.Join(server.port(), "tails")) << server.Log();
    ASSERT_TRUE(survivor.Until([&] { return survivor.Count(msg::kServerReady) > 0; }, 20)) << server.Log();
    // A ring taken after the fault has fired answers after any clone message.
    ASSERT_TRUE(survivor.Until([&] { return server.Log().find("fault: ") != std::string::npos; }, 10))
        << server.Log();
    survivor.peer.SendMessage(msg::kTakeRing, {0, 1});
    ASSERT_TRUE(survivor.Until([&] { return survivor.Count(msg::kRingCollected) > 0; }, 10)) << server.Log();
    const auto clones = survivor.Clones();
    if (kind == 3) {
      ASSERT_EQ(clones.size(), 1u) << server.Log();
      EXPECT_EQ(clones[0][0], 0);  // placed
      EXPECT_EQ(clones[0][1], 1);  // the first id
      EXPECT_NE(clones[0][2], survivor.nid);
      EXPECT_GT(clones[0][3], 0);
      EXPECT_GT(clones[0][4], 0);
    } else {
      EXPECT_TRUE(clones.empty());
      EXPECT_NE(server.Log().find("is no exeller: no clone"), std::string::npos) << server.Log();
    }
  }
}

}  // namespace
