// Stage objects that only the server makes: on each map a real player (a bare
// connection) hears them placed with fields that fit the map's room, and then
// moved or changed; on another map none of them comes. The answers to a
// player's reports (an eater killed, a shard taken, a sisi on the floor).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/recording_peer.h"
#include "tests/match_server/server_process.h"

namespace {

using quelnet::Channel;
using quelnet::Message;

// Numbers the messages carry on the wire. The last three, kEaterKilled, kTakeShard and
// kSisiLanded, are reports the player sends; the tests listen for the others.
constexpr uint8_t kRingEater = 47, kShardEvent = 49, kMapTurn = 52, kSmokeBurst = 54, kAct9Walls = 59,
                  kSnowball = 60, kDollHaunt = 70, kTowerBalls = 71, kSisi = 72, kLanternLit = 74, kEaterKilled = 89, kTakeShard = 99,
                  kSisiLanded = 101;
// What each map is checked for hearing nothing of when it has no case for it. An id left out here
// is never checked for absence.
constexpr uint8_t kServerMade[] = {kRingEater, kShardEvent, kMapTurn, kSmokeBurst, kAct9Walls, kSnowball, kDollHaunt,
                                   kTowerBalls, kSisi, kLanternLit};

// Reads the integer side of a field, so a real-valued one (the balls' phase, a snowball's
// progress) must be read through value.d instead. The message must have a field i.
int64_t F(const Message& m, size_t i) { return m.fields[i].value.i; }

// A survivor on the server's map, who keeps every message it hears (both
// channels come over the connection without datagrams).
class MapPlayer : public orvtest::RecordingPeer {
 public:
  // The virtual player is the killer, so this one is the only survivor. Only the map differs
  // between servers; the seed stays the same.
  explicit MapPlayer(int map)
      : m_server({"--no-udp", "--bots", "1", "--killer", "bot", "--skip-vote", "--countdown", "0", "--select",
                  "0.2", "--load-timeout", "0.3", "--match", "300", "--rings", "0", "--map", std::to_string(map),
                  "--seed", "5"}) {}
  // Stops at the first step that fails, and does not wait for the match to be ready: each test
  // waits for the message it needs.
  bool Join() { return m_server.running() && peer.Connect(m_server.port()) && peer.JoinLobby("sally") != 0; }
  std::string Log() { return m_server.Log(); }
  void Send(uint8_t id, std::initializer_list<quelnet::Value> values) { peer.SendMessage(id, values); }

  // The messages `id` heard on `channel`, kind first field `kind` (-1: any).
  std::vector<Message> Of(uint8_t id, Channel channel, int kind = -1) const {
    // Hides the base's one-argument Of, so calls on a MapPlayer name a channel too. The result is
    // a copy and stays valid while Pump adds to `received`.
    std::vector<Message> out;
    for (const Message& m : received)
      if (m.id == id && m.channel == channel && (kind < 0 || F(m, 0) == kind)) out.push_back(m);
    return out;
  }

 private:
  // Destroyed before the base's connection, so the server goes first and the peer after it.
  orvtest::ServerProcess m_server;
};

// The far edges are outside: in a room 2048 wide, x = 2047 fits and x = 2048 does not.
bool InRoom(int64_t x, int64_t y, int w, int h) { return x >= 0 && x < w && y >= 0 && y < h; }

// One row of the table: at least `least` messages must come, and each one heard, however many,
// must pass `plausible`.
struct ObjectCase {
  const char* what;
  int map;
  uint8_t id;
  Channel channel;
  int kind;  // the first field's value the check needs, -1: any
  size_t least;  // messages heard at least
  std::function<bool(const Message&)> plausible;
};

TEST(ServerObjects, EachMapHearsItsObjectsWithFieldsThatFitItsRoom) {
  const auto R = Channel::Reliable, U = Channel::Unreliable;
  // A row with a kind finds that kind in field 0 and its data from field 1 on; in a row with -1,
  // field 0 is data already. So the doll's x is field 1 when it appears and field 0 while it
  // floats.
  const ObjectCase cases[] = {
      {"RavineMist: an eater placed in the room, facing right", 1, kRingEater, R, 0, 1,
       [](const Message& m) { return F(m, 1) >= 1 && F(m, 1) <= 255 && InRoom(F(m, 2), F(m, 3), 2048, 2304) && F(m, 4) == 0; }},
      {"RavineMist: the eater roams, its state its facing", 1, kRingEater, U, 1, 5,
       [](const Message& m) { return InRoom(F(m, 2), F(m, 3), 2048, 2304) && (F(m, 4) == 0 || F(m, 4) == 1); }},
      {"RavineMist: six shards resting in the room", 1, kShardEvent, R, 0, 6,
       [](const Message& m) { return F(m, 1) >= 1 && F(m, 1) <= 6 && InRoom(F(m, 2), F(m, 3), 2048, 2304); }},
      {"RavineMist: the exit's count starts at none", 1, kShardEvent, R, 3, 1,
       [](const Message& m) { return F(m, 1) == 0; }},
      {"DarkTower: the doll appears in the room", 16, kDollHaunt, R, 0, 1,
       [](const Message& m) { return InRoom(F(m, 1), F(m, 2), 2048, 1024); }},
      {"DarkTower: the doll floats", 16, kDollHaunt, U, -1, 5,
       [](const Message& m) { return InRoom(F(m, 0), F(m, 1), 2048, 1024) && F(m, 2) >= 0 && F(m, 2) < 4; }},
      {"DarkTower: sisis hang under the top", 16, kSisi, R, 0, 3,
       [](const Message& m) { return F(m, 1) >= 1 && F(m, 1) <= 3 && InRoom(F(m, 2), F(m, 3), 2048, 1024); }},
      {"DarkTower: a sisi creaks before it falls", 16, kSisi, R, 2, 3,
       [](const Message& m) { return F(m, 1) >= 1 && F(m, 1) <= 3; }},
      {"DarkTower: sisis fall", 16, kSisi, U, -1, 6,
       [](const Message& m) { return F(m, 0) >= 1 && F(m, 0) <= 3 && InRoom(F(m, 1), F(m, 2), 2048, 1024) && F(m, 2) > 96; }},
      // The balls' shared phase, which each client scales by a ball's reach.
      {"DarkTower: the balls swing", 16, kTowerBalls, U, -1, 30,
       [](const Message& m) { return std::isfinite(m.fields[0].value.d) && std::abs(m.fields[0].value.d) <= 1; }},
      {"NastyParadise: snowballs start on all five tracks", 9, kSnowball, R, 0, 5,
       [](const Message& m) { return F(m, 1) >= 0 && F(m, 1) <= 4 && (F(m, 2) == 1 || F(m, 2) == -1); }},
      {"NastyParadise: snowballs roll between markers", 9, kSnowball, U, 1, 10,
       [](const Message& m) {
         const double progress = m.fields[4].value.d;
         // Progress stops short of 1: 0.99 passes and 1.0 fails.
         return F(m, 1) >= 0 && F(m, 1) <= 4 && F(m, 2) >= 0 && F(m, 2) < 10 && F(m, 3) < 16 && progress >= 0 && progress < 1;
       }},
      // Each wall's message as the client places it: the side walls within
      // their reach of the room's edges, standing on its bottom; the wall above
      // between the top and 448 px down.
      {"Act9: the left wall closes in", 8, kAct9Walls, U, 1, 30,
       [](const Message& m) { return F(m, 1) >= 2240 && F(m, 1) <= 2240 + 640 && F(m, 2) == 1024; }},
      {"Act9: the right wall closes in", 8, kAct9Walls, U, 2, 3,
       [](const Message& m) { return F(m, 1) >= 0 && F(m, 1) <= 640 && F(m, 2) == 1024; }},
      {"Act9: the wall above comes down", 8, kAct9Walls, U, 0, 3,
       [](const Message& m) { return F(m, 2) >= 768 && F(m, 2) <= 768 + 448; }},
      {"YouCantRun: an area smokes", 4, kSmokeBurst, R, -1, 1,
       [](const Message& m) { return F(m, 0) == 1 && F(m, 1) >= 0 && F(m, 1) < 8; }},
      {"NotPerfect: the map turns with its flash", 6, kMapTurn, R, -1, 1,
       [](const Message& m) { return F(m, 0) == 1 && F(m, 1) == 1 && F(m, 2) == 0; }},
      {"Weed zone: the first lantern lights", 18, kLanternLit, R, -1, 1,
       [](const Message& m) { return F(m, 0) == 1 && F(m, 1) == 1; }},
  };
  // Each map named in a row must be listed here as well, or its rows are never run.
  for (int map : {1, 16, 9, 4, 6, 18, 8}) {
    SCOPED_TRACE("map " + std::to_string(map));
    // A new server and connection for each map, so nothing heard on one map counts on the next.
    MapPlayer player(map);
    // A failed join ends the whole test, the remaining maps included; the EXPECT checks below let
    // them go on.
    ASSERT_TRUE(player.Join()) << player.Log();
    // Holds once every row of this map has its count, so the 20 s are shared by all its rows
    // rather than given to each in turn.
    const auto heardAll = [&] {
      for (const ObjectCase& c : cases)
        if (c.map == map && player.Of(c.id, c.channel, c.kind).size() < c.least) return false;
      return true;
    };
    // On a timeout the rows are still checked one by one, so the failure names those that came up
    // short.
    EXPECT_TRUE(player.Until(heardAll, 20)) << player.Log();
    for (const ObjectCase& c : cases) {
      if (c.map != map) continue;
      SCOPED_TRACE(c.what);
      const auto heard = player.Of(c.id, c.channel, c.kind);
      EXPECT_GE(heard.size(), c.least);
      for (const Message& m : heard) EXPECT_TRUE(c.plausible(m));
    }
    if (map == 16) {
      // Up and down, smoothly: no ball hangs still at its start height, nor jumps.
      const auto phases = player.Of(kTowerBalls, Channel::Unreliable);
      ASSERT_GE(phases.size(), 30u);
      // Start at the opposite ends of the phase's range, so the first sample sets both.
      double low = 1, high = -1;
      for (size_t i = 0; i < phases.size(); ++i) {
        const double p = phases[i].fields[0].value.d;
        low = std::min(low, p), high = std::max(high, p);
        // From 0.9 to 0.7 is a step of 0.2 and passes; from 0.9 to 0.6 is 0.3 and fails. The first
        // sample has nothing to be compared with.
        if (i > 0) { EXPECT_LE(std::abs(p - phases[i - 1].fields[0].value.d), 0.25) << i; }
      }
      // Both sides are needed: a phase moving only between 0 and 1 would pass this check and fail
      // the next.
      EXPECT_GT(high, 0.5);
      EXPECT_LT(low, -0.5);
    }
    if (map == 8) {
      // The walls move only inwards, steadily over the match.
      const auto left = player.Of(kAct9Walls, Channel::Unreliable, 1);
      ASSERT_GE(left.size(), 2u);
      // Neighbours may be equal, as positions are whole pixels; the check after the loop asks for
      // a gain overall. So 2240, 2240, 2241 passes both, while a wall that stays at 2240 fails the
      // second.
      for (size_t i = 1; i < left.size(); ++i) EXPECT_GE(F(left[i], 1), F(left[i - 1], 1));
      EXPECT_GT(F(left.back(), 1), F(left.front(), 1));
    }
    // Only this map's objects.
    for (uint8_t id : kServerMade) {
      // An id belongs to the map if any of its rows names it, on either channel. Map 1 has rows
      // for kRingEater and kShardEvent, so the other eight ids must be silent there.
      bool ours = false;
      for (const ObjectCase& c : cases) ours = ours || (c.map == map && c.id == id);
      if (!ours) { EXPECT_TRUE(player.Of(id, Channel::Reliable).empty() && player.Of(id, Channel::Unreliable).empty()) << int(id); }
    }
  }
}

TEST(ServerObjects, AMapWithoutThemHearsNone) {
  MapPlayer player(0);
  ASSERT_TRUE(player.Join()) << player.Log();
  // Past the time the objects would have come on their own maps.
  ASSERT_TRUE(player.Until([&] { return !player.Of(quelnet::msg::kServerReady, Channel::Reliable).empty(); }, 20));
  // Everything since the join is in `received`, so an object placed before the match was ready
  // would be found too.
  player.Pump(3500);
  for (uint8_t id : kServerMade) {
    EXPECT_TRUE(player.Of(id, Channel::Reliable).empty()) << int(id);
    EXPECT_TRUE(player.Of(id, Channel::Unreliable).empty()) << int(id);
  }
}

// Each block has its own server and player, so the reports of one cannot touch the objects of
// another.
TEST(ServerObjects, ReportsOfAPlayerChangeTheObjectsOnce) {
  {
    SCOPED_TRACE("an eater killed is removed by its one-byte id, once");
    MapPlayer player(1);
    ASSERT_TRUE(player.Join()) << player.Log();
    ASSERT_TRUE(player.Until([&] { return !player.Of(kRingEater, Channel::Reliable, 0).empty(); }, 20));
    // The id comes from the placing message, so the reports below name an eater that is really
    // there.
    const int64_t id = F(player.Of(kRingEater, Channel::Reliable, 0).front(), 1);
    // The same eater is reported twice, with the flag both ways, then one that does not exist:
    // three reports, a single removal expected.
    player.Send(kEaterKilled, {int(id), false});
    player.Send(kEaterKilled, {int(id), true});
    player.Send(kEaterKilled, {200, false});  // no such eater
    ASSERT_TRUE(player.Until([&] { return !player.Of(kRingEater, Channel::Reliable, 2).empty(); }, 10));
    // The wait above ends at the first removal; a second one, if the server sent it, gets this
    // time to arrive before the count is taken.
    player.Pump(500);
    const auto removed = player.Of(kRingEater, Channel::Reliable, 2);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(F(removed[0], 1), id);
    // It roams no more.
    const size_t moves = player.received.size();
    player.Pump(300);
    // Starts after what was heard up to the removal, since the eater's earlier moves rightly carry
    // its id. Other eaters may still roam.
    for (size_t i = moves; i < player.received.size(); ++i)
      if (player.received[i].id == kRingEater && player.received[i].channel == Channel::Unreliable) {
        EXPECT_NE(F(player.received[i], 1), id);
      }
  }
  {
    SCOPED_TRACE("a shard taken names its collector and counts once");
    MapPlayer player(1);
    ASSERT_TRUE(player.Join()) << player.Log();
    // All six shards must be placed before 4 and 2 are asked for.
    ASSERT_TRUE(player.Until([&] { return player.Of(kShardEvent, Channel::Reliable, 0).size() >= 6; }, 20));
    player.Send(kTakeShard, {4});
    player.Send(kTakeShard, {4});
    player.Send(kTakeShard, {77});  // no such shard
    player.Send(kTakeShard, {2});
    // Three counts are due: the 0 sent at the start, then one for each shard really taken. The
    // repeated 4 and the 77 must add none.
    ASSERT_TRUE(player.Until([&] { return player.Of(kShardEvent, Channel::Reliable, 3).size() >= 3; }, 10));
    player.Pump(500);
    const auto taken = player.Of(kShardEvent, Channel::Reliable, 2);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(F(taken[0], 1), 4);
    EXPECT_EQ(F(taken[1], 1), 2);
    // Join does not keep the number JoinLobby gave, so the collector is only checked to be the
    // same for both shards and not 0.
    EXPECT_EQ(F(taken[0], 2), F(taken[1], 2));
    EXPECT_NE(F(taken[0], 2), 0);
    const auto counts = player.Of(kShardEvent, Channel::Reliable, 3);
    ASSERT_EQ(counts.size(), 3u);
    // counts[0] is the starting count; taking shard 4 makes it 1 and shard 2 makes it 2.
    EXPECT_EQ(F(counts[1], 1), 1);
    EXPECT_EQ(F(counts[2], 1), 2);
  }
  {
    SCOPED_TRACE("a sisi on the floor falls no more; the others do");
    MapPlayer player(16);
    ASSERT_TRUE(player.Join()) << player.Log();
    ASSERT_TRUE(player.Until([&] { return !player.Of(kSisi, Channel::Unreliable).empty(); }, 20));
    player.Send(kSisiLanded, {1});
    // Gives the report time to reach the server and reads off the falls of sisi 1 already on their
    // way; only what comes after `before` is judged.
    player.Pump(300);
    const size_t before = player.received.size();
    player.Pump(500);
    int others = 0;
    for (size_t i = before; i < player.received.size(); ++i) {
      const Message& m = player.received[i];
      if (m.id != kSisi || m.channel != Channel::Unreliable) continue;
      // On the unreliable channel a sisi's id is field 0; on the reliable one that field is the
      // kind, hence the channel test above.
      EXPECT_NE(F(m, 0), 1);
      ++others;
    }
    // Without this the loop would also pass if every sisi had stopped falling.
    EXPECT_GT(others, 0);
  }
}

}  // namespace
