// RavineMist's shard hunt on the real data file: the server's shards resting
// and falling, a falling shard's slide, landing and report, the one pickup
// request of a player who may collect, the credit of a collected shard, the
// exit's count with its sound, and the server's move.
#include "game/stage/shard.h"
#include "stage_fixture.h"

namespace {

using namespace gametest;
using game::stage::Shard;
using game::stage::ShardCounter;
namespace obj = game::stage::object;
using kwl::Value;

// Each test lays out a small scene, feeds the client byte messages through Deliver, runs whole
// steps, then reads the live instances through the Shard and ShardCounter views or the messages
// the client sent. Message 49 carries a kind byte: 0 places a resting shard, 1 a falling one, 2
// reports a collected one and 3 gives the count. Message 100 runs both ways, as the landing report
// with first byte 1 and as the server's move with first byte 0. Shards are matched by gid
// throughout, so the tests give each live shard its own.
constexpr int kShardEvent = 49, kShardMoved = 100, kPickup = 99;

double ShardNum(const kwl::Num& n) { return n.real(); }

// Low byte first, so 300 becomes {44, 1}. The high part is not masked, so v has to stay within 0
// to 65535 to yield two real bytes.
std::vector<int> U16(int v) { return {v & 0xFF, v >> 8}; }

class ShardTest : public StageTest {
 protected:
  // Appear(1, 7, 300, 100) delivers {0, 49, 1, 7, 0, 44, 1, 100, 0}: gid, x and y each take two
  // bytes after the kind.
  void Appear(int kind, int gid, int x, int y) {
    std::vector<int> m = {0, kShardEvent, kind};
    for (int v : {gid, x, y}) {
      const auto b = U16(v);
      m.insert(m.end(), b.begin(), b.end());
    }
    Deliver(m);
  }
  // at(0) throws when no shard is left, so the test fails there instead of reading through a bad
  // pointer. It says nothing about which shard comes first, so call it with a single one alive.
  static CInstance* First() { return All(obj::obj_ravintmist_shard).at(0); }
};

TEST_F(ShardTest, AFallingShardSpeedsUpToItsTopLandsOnTheGroundReportsAndHovers) {
  Block(0, kFloor, 2048, 64);
  Appear(1, 7, 300, 100);
  kwl::Frame frame("test", nullptr, nullptr);
  const Shard shard(First());
  EXPECT_EQ(ShardNum(shard.gid), 7);
  EXPECT_TRUE(shard.grv.value().truthy());
  EXPECT_FALSE(shard.ground.value().truthy());
  // After 37 steps the speed is 5.92, still below 6, so the 38th adds a last 0.16 and the top
  // speed is 6.08 rather than 6.
  Step(38);
  EXPECT_NEAR(ShardNum(shard.yspd), 6.08, 1e-9) << "0.16 a step while below 6";
  int steps = 0;
  // The cap of 200 ends the loop if the shard never lands; the assertion after it then fails the
  // test.
  while (!shard.ground.value().truthy() && steps < 200) {
    Step(1);
    ++steps;
  }
  ASSERT_TRUE(shard.ground.value().truthy());
  // Landed where its test box from y + 14 met the ground, lifted by at most 7.
  const double y = ShardNum(shard.y);
  // The two bounds together put the landed y between kFloor - 29 and kFloor - 14.
  EXPECT_LE(y + 14, kFloor);
  EXPECT_GE(y + 21, kFloor - 8);
  const auto reports = Sent(kShardMoved);
  ASSERT_EQ(reports.size(), 1u);
  // The client's own report starts with 1. Positions travel as whole pixels, so x and y are
  // truncated here just as they must be in the message.
  std::vector<int> expected = {1, kShardMoved};
  for (int v : {7, int(ShardNum(shard.x)), int(y)}) {
    const auto b = U16(v);
    expected.insert(expected.end(), b.begin(), b.end());
  }
  EXPECT_EQ(reports[0], expected);
  // It hovers about the height it landed at, 3 px either way (with the clock,
  // not the steps: how far it gets here depends on how fast the steps run).
  double low = y, high = y;
  for (int k = 0; k < 90; ++k) {
    Step(1);
    low = std::min(low, ShardNum(shard.y));
    high = std::max(high, ShardNum(shard.y));
  }
  // cY keeps the landing height as the centre of the hover while y itself swings around it.
  EXPECT_NEAR(ShardNum(shard.cY), y, 1e-9);
  EXPECT_GE(low, y - 3.0001);
  EXPECT_LE(high, y + 3.0001);
  EXPECT_EQ(Sent(kShardMoved).size(), 1u) << "a landed shard reports once";
}

TEST_F(ShardTest, AShardSlidesOffAWallBesideIt) {
  Block(0, kFloor, 2048, 64);
  Block(0, 0, 296, kFloor);  // a wall whose right side is at x 296
  // At x 300 the shard's left side, x - 7 = 293, lies 3 px inside the wall, so it has to reach at
  // least 303. A single step must do the whole push.
  Appear(1, 3, 300, 100);
  Step(1);
  kwl::Frame frame("test", nullptr, nullptr);
  EXPECT_GE(ShardNum(Shard(First()).x), 303) << "pushed until x - 7 is clear of the wall";
  EXPECT_LE(ShardNum(Shard(First()).x), 304);
}

TEST_F(ShardTest, OnlyAPlayerWhoMayCollectAsksAndOnlyOnce) {
  struct Case {
    const char* what;
    Character who;
    double hp, revivals;
    size_t requests;
  };
  const Case cases[] = {
      {"a survivor", kTails, 100, 0, 1},
      {"the killer", kExe, 100, 0, 0},
      {"a survivor with no health", kTails, 0, 0, 0},
      {"a demon survivor", kTails, 100, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A shard or player left from the previous case would upset the counts below.
    ClearScene();
    Block(0, kFloor, 2048, 64);
    CInstance* p = Spawn(c.who, 600, kStanding);
    Step(1);
    const game::stage::LocalPlayer player(p);
    // Written after the first step, so that nothing the step sets up can replace the values of the
    // case.
    player.hp = c.hp;
    player.revivalTimes = c.revivals;
    kwl::Frame frame("test", nullptr, nullptr);
    // A gid above 255 makes the request's high byte count: 300 must come back as 44, 1.
    Appear(0, 300, 600, int(kStanding));
    Recorded().messages.clear();
    // The shard lies on the player for all five steps, so a request repeated each step would show
    // up as five.
    Step(5);
    const auto asked = Sent(kPickup);
    ASSERT_EQ(asked.size(), c.requests);
    if (c.requests > 0) { EXPECT_EQ(asked[0], (std::vector<int>{0, kPickup, 300 & 0xFF, 300 >> 8})); }
    EXPECT_EQ(All(obj::obj_ravintmist_shard).size(), 1u) << "only the server removes it";
  }
}

TEST_F(ShardTest, ACollectedShardGoesAndCreditsTheNamedPlayer) {
  Block(0, kFloor, 2048, 64);
  CInstance* p = Spawn(kTails, 600, kStanding);
  Step(1);
  CInstance* puppet = MakePuppet(9, 2);
  struct Credited : kwl::View {
    using View::View;
    Field<"shards"> shards{*this};
  };
  // This view is bound to the object instead of to an instance passed in, so it is built without
  // arguments wherever the record is needed.
  struct Records : kwl::View {
    Records() : View(kwl::Place::Target(obj::obj_achivements)) {}
    Field<"rShardsCollected"> rShardsCollected{*this};
  };
  kwl::Frame frame("test", nullptr, nullptr);
  Credited(p).shards = 0;
  Credited(puppet).shards = 0;
  Records().rShardsCollected = 0;
  const int local = int(ShardNum(Client().nid));
  // The collecting player's number follows the gid, both as 16 bits: collect(2, 9) sends {0, 49,
  // 2, 2, 0, 9, 0}.
  const auto collect = [&](int gid, int who) {
    std::vector<int> m = {0, kShardEvent, 2};
    for (int v : {gid, who}) {
      const auto b = U16(v);
      m.insert(m.end(), b.begin(), b.end());
    }
    Deliver(m);
  };
  collect(1, local);  // no shard at all: nobody is credited
  EXPECT_EQ(ShardNum(Credited(p).shards), 0);
  Appear(0, 1, 100, 100);
  Appear(0, 2, 200, 100);
  // Shard 1 goes and shard 2 stays, which shows removal by gid; the credit goes to the puppet
  // numbered 9, not to the local player.
  collect(1, 9);
  EXPECT_EQ(All(obj::obj_ravintmist_shard).size(), 1u);
  EXPECT_EQ(ShardNum(Shard(First()).gid), 2);
  EXPECT_EQ(ShardNum(Credited(puppet).shards), 1);
  game::match.timeMinutes = 0;
  collect(2, local);
  EXPECT_TRUE(All(obj::obj_ravintmist_shard).empty());
  EXPECT_EQ(ShardNum(Credited(p).shards), 1);
  EXPECT_EQ(ShardNum(Records().rShardsCollected), 1) << "within the first minute";
  Appear(0, 3, 200, 100);
  // The player's own count still rises from 1 to 2, while the record depends on the match minute
  // and stays at 1.
  game::match.timeMinutes = 1;
  collect(3, local);
  EXPECT_EQ(ShardNum(Credited(p).shards), 2);
  EXPECT_EQ(ShardNum(Records().rShardsCollected), 1) << "not from the second minute on";
}

TEST_F(ShardTest, TheCountChangesItsFrameAndSoundsOnlyWhenItGrows) {
  EXPECT_FALSE(Deliver({0, kShardEvent, 3, 4}));  // no counter: the count is not read
  // Reading stops after the flag, the type and the kind; the count byte 4 is left in the buffer.
  EXPECT_EQ(ReadPosition(), 3);
  CInstance* counter = Make(obj::obj_ravinemist_controller, 0, 0);
  kwl::Frame frame("test", nullptr, nullptr);
  const ShardCounter c(counter);
  EXPECT_EQ(ShardNum(c.depth), -200);
  // The rows build on each other, so their order matters: before is the count shown by the
  // previous row. A repeated 3 makes both fields 3, and a drop to 1 is shown but stays silent.
  const struct {
    int count;
    double shown, before;
    bool sound;
  } steps[] = {{2, 2, 0, true}, {3, 3, 2, true}, {3, 3, 3, false}, {1, 1, 3, false}};
  for (const auto& s : steps) {
    const double playing = kwl::Call(kwl::kFn<"audio_is_playing">, kwl::SoundRef(187)).truthy();
    // A sound still playing from the previous row would make a silent row look as if it had
    // sounded.
    kwl::Call(kwl::kFn<"audio_stop_sound">, kwl::SoundRef(187));
    (void)playing;
    Deliver({0, kShardEvent, 3, s.count});
    EXPECT_EQ(ShardNum(c.shardCount), s.shown) << s.count;
    EXPECT_EQ(ShardNum(c.prevShardCount), s.before) << s.count;
    EXPECT_EQ(kwl::Call(kwl::kFn<"audio_is_playing">, kwl::SoundRef(187)).truthy(), s.sound) << s.count;
  }
}

TEST_F(ShardTest, TheServerMovesAShardWithoutStoppingItsFall) {
  Block(0, kFloor, 2048, 64);
  Appear(1, 5, 300, 50);
  // The first byte is 0 because this one comes from the server; 700 travels as 188, 2.
  std::vector<int> move = {0, kShardMoved};
  for (int v : {5, 700, 60}) {
    const auto b = U16(v);
    move.insert(move.end(), b.begin(), b.end());
  }
  Deliver(move);
  kwl::Frame frame("test", nullptr, nullptr);
  const Shard shard(First());
  // No step has run since the message, so the position is exactly the one sent; the fall then goes
  // on from there.
  EXPECT_EQ(ShardNum(shard.x), 700);
  EXPECT_EQ(ShardNum(shard.y), 60);
  Step(1);
  EXPECT_GT(ShardNum(shard.y), 60) << "still falling";
  EXPECT_TRUE(shard.grv.value().truthy());
}

}  // namespace
