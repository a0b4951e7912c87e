// The tails projectile at the server, in a match of two real survivors (bare
// connections, one of them tails) and a virtual killer: a shot is made on both
// clients with the shooter as its owner, flown and streamed step by step, and
// broken everywhere once (a client's report or the end of its flight); a
// second shot while one flies and a shot asked for by another survivor make
// nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/raw_peer.h"
#include "tests/match_server/server_process.h"

namespace {

namespace msg = quelnet::msg;
using quelnet::Channel;

constexpr int kCreate = 0, kPosition = 1, kRemove = 2;

// A player's connection that keeps every message it receives, on both channels.
struct Client {
  bool Join(int port, const char* name) {
    nid = peer.Connect(port) ? peer.JoinLobby(name) : 0;
    return nid != 0;
  }
  // Reads what comes until `done` holds (true) or `seconds` pass.
  bool Until(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    quelnet::FrameType type;
    quelnet::Bytes payload;
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() < 0) return false;
      if (!peer.frames().Next(&type, &payload, int(std::min<int64_t>(left.count(), 15)))) continue;
      if (type != quelnet::FrameType::Reliable && type != quelnet::FrameType::Unreliable) continue;
      const Channel channel = type == quelnet::FrameType::Reliable ? Channel::Reliable : Channel::Unreliable;
      quelnet::Message m;
      if (quelnet::Decode(quelnet::Direction::ToClient, channel, payload.data(), payload.size(), &m) ==
          quelnet::DecodeError::None)
        received.push_back({channel, m});
    }
    return true;
  }
  void Pump(double seconds) {
    Until([] { return false; }, seconds);
  }
  // Message 44 of one action (reliable) or the positions (unreliable).
  std::vector<quelnet::Message> Shots(int action) const {
    std::vector<quelnet::Message> out;
    for (const auto& [channel, m] : received)
      if (m.id == msg::kProjectile && m.fields[0].value.i == action &&
          (channel == Channel::Unreliable) == (action == kPosition))
        out.push_back(m);
    return out;
  }
  bool Has(uint8_t id) const {
    for (const auto& r : received)
      if (r.second.id == id) return true;
    return false;
  }
  int Survivor() const {
    for (const auto& r : received)
      if (r.second.id == msg::kPickSurvivor) return int(r.second.fields[0].value.i);
    return -1;
  }

  orvtest::RawPeer peer;
  uint16_t nid = 0;
  std::vector<std::pair<Channel, quelnet::Message>> received;
};

class MatchProjectile : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<orvtest::ServerProcess>(std::vector<std::string>{
        "--no-udp", "--bots", "1", "--killer", "bot", "--skip-vote", "--countdown", "0", "--min-players", "2",
        "--select", "0.2", "--load-timeout", "0.3", "--match", "300", "--client-survivor", "1", "--seed", "5"});
    ASSERT_TRUE(server->running());
    for (Client* c : {&a, &b}) ASSERT_TRUE(c->Join(server->port(), "survivor")) << server->Log();
    for (Client* c : {&a, &b})
      ASSERT_TRUE(c->Until([&] { return c->Has(msg::kServerReady); }, 20)) << server->Log();
    tails = a.Survivor() == 1 ? &a : &b;
    other = tails == &a ? &b : &a;
    ASSERT_EQ(tails->Survivor(), 1) << server->Log();
    ASSERT_NE(other->Survivor(), 1);
  }
  void Fire(Client& c, int x, int dir) { c.peer.SendMessage(msg::kTailsProjectile, {x, 300, dir, 3, false, 2}); }

  std::unique_ptr<orvtest::ServerProcess> server;
  Client a, b;
  Client* tails = nullptr;
  Client* other = nullptr;
};

TEST_F(MatchProjectile, AShotFliesOnEveryClientUntilItsTimeIsOver) {
  Fire(*tails, 1000, 1);
  Fire(*tails, 1500, -1);  // while the first flies
  for (Client* c : {&a, &b}) {
    SCOPED_TRACE(c->nid);
    ASSERT_TRUE(c->Until([&] { return !c->Shots(kRemove).empty(); }, 10)) << server->Log();
    const auto made = c->Shots(kCreate);
    ASSERT_EQ(made.size(), 1u);
    // x, y, owner, dir, dmg, isExe, charge.
    std::vector<int64_t> fields;
    for (size_t k = 1; k < 8; ++k) fields.push_back(made[0].fields[k].value.i);
    EXPECT_EQ(fields, (std::vector<int64_t>{1000, 300, tails->nid, 1, 3, 0, 2}));
    // Straight ahead, a step at a time, at the shot's height; over within
    // two seconds.
    const auto positions = c->Shots(kPosition);
    ASSERT_GT(positions.size(), 10u);
    EXPECT_LT(positions.size(), 120u);
    for (size_t k = 0; k < positions.size(); ++k) {
      EXPECT_EQ(positions[k].fields[2].value.i, 300);
      if (k > 0) {
        EXPECT_GT(positions[k].fields[1].value.i, positions[k - 1].fields[1].value.i);
      }
    }
    EXPECT_GT(positions.front().fields[1].value.i, 1000);
  }
  // Flying no more: nothing further moves, and a new shot may be fired.
  b.Pump(0.3);
  const size_t moved = b.Shots(kPosition).size();
  EXPECT_EQ(b.Shots(kRemove).size(), 1u);
  Fire(*tails, 200, -1);
  ASSERT_TRUE(b.Until([&] { return b.Shots(kCreate).size() == 2; }, 10)) << server->Log();
  ASSERT_TRUE(b.Until([&] { return b.Shots(kRemove).size() == 2; }, 10)) << server->Log();
  const auto positions = b.Shots(kPosition);
  ASSERT_GT(positions.size(), moved);
  for (size_t k = moved + 1; k < positions.size(); ++k)
    EXPECT_LT(positions[k].fields[1].value.i, positions[k - 1].fields[1].value.i) << "flying left";
}

TEST_F(MatchProjectile, OneReportedBreakBreaksItEverywhereOnce) {
  Fire(*tails, 1000, 1);
  ASSERT_TRUE(other->Until([&] { return other->Shots(kPosition).size() >= 3; }, 10)) << server->Log();
  // The copy that hit something reports; the others answer the break with theirs.
  other->peer.SendMessage(msg::kProjectileBroke, {});
  for (Client* c : {&a, &b})
    ASSERT_TRUE(c->Until([&] { return !c->Shots(kRemove).empty(); }, 10)) << server->Log();
  tails->peer.SendMessage(msg::kProjectileBroke, {});
  other->peer.SendMessage(msg::kProjectileBroke, {});
  for (Client* c : {&a, &b}) {
    const size_t moved = c->Shots(kPosition).size();
    c->Pump(0.5);
    EXPECT_EQ(c->Shots(kRemove).size(), 1u);
    EXPECT_EQ(c->Shots(kPosition).size(), moved) << "no more positions";
  }
}

TEST_F(MatchProjectile, OnlyTheTailsPlayerFires) {
  Fire(*other, 1000, 1);
  other->peer.SendMessage(msg::kProjectileBroke, {});  // no shot: nothing to break
  tails->Pump(0.5);
  EXPECT_TRUE(tails->Shots(kCreate).empty());
  EXPECT_TRUE(tails->Shots(kPosition).empty());
  EXPECT_TRUE(tails->Shots(kRemove).empty());
}

}  // namespace
