// The collision pass around the local player: walls and ceilings met within the
// reach of the speed, one-way platforms, ledges and depth limits, the fall out of
// the room, and the frozen step; the sensor sweep that keeps the sensor's
// position answers as moving the sensor at every pixel does.
#include <cmath>

#include "game/player/sensor_probe.h"
#include "runtime/builtins/world_builtin_support.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "scene.h"

namespace {

using namespace gametest;

// A wall whose right edge is pixel column 191, beside a character at x 200.5
// (left sensor from ceil(x) - 8 = 193).
TEST_F(SceneTest, AWallWithinTheSpeedsReachStopsTheCharacter) {
  struct Case {
    double wallRight;  // last pixel column of the wall
    double gspd;
    bool stops;
    double x;  // afterwards
  };
  const Case cases[] = {
      // Hit after 2 steps at xspd -2.953125 (after friction): x = 191 + 8.
      {191, -3, true, 199},
      // Hit after 5 steps at that speed: out of reach, the character moves on.
      {188, -3, false, 200.5 - 2.953125},
      // At rest a wall 1 step away only sets coll.
      {192, 0, false, 200.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wallRight);
    game::Player p(StandOnFloor(kTails, 200.5));
    Block(c.wallRight + 1 - 32, 300, 32, 100);
    p.gspd = c.gspd;
    Step(1);
    EXPECT_FLOAT_EQ(float(Num(p.x)), float(c.x));
    if (c.stops) {
      EXPECT_EQ(Num(p.xspd), 0);
      EXPECT_EQ(Num(p.gspd), 0);
    }
    EXPECT_EQ(bool(game::obj_player_sensorL.coll), c.stops || c.gspd == 0);
    EXPECT_FALSE(bool(game::obj_player_sensorR.coll));
    TearDown();
    SetUp();
  }
}

TEST_F(SceneTest, StandingBetweenCloseWallsSetsBothSensorsAndStaysPut) {
  game::Player p(StandOnFloor(kTails, 500));
  Block(460, 300, 32, 100);  // pixels up to 491: the left sensor starts at 492
  Block(509, 300, 32, 100);  // from 509: the right sensor starts at 508
  Step(1);
  EXPECT_TRUE(bool(game::obj_player_sensorL.coll));
  EXPECT_TRUE(bool(game::obj_player_sensorR.coll));
  EXPECT_EQ(Num(game::obj_player_sensorL.dist), 1);
  EXPECT_EQ(Num(game::obj_player_sensorR.dist), 1);
  EXPECT_EQ(Num(p.x), 500);
}

TEST_F(SceneTest, RunningIntoAWallStopsEightPixelsFromIt) {
  game::Player p(StandOnFloor(kTails, 300));
  Block(420, 300, 32, 100);
  Hold(kKeyRight);
  Step(80);
  EXPECT_EQ(Num(p.x), 420 - 8);
  EXPECT_TRUE(bool(game::obj_player_sensorR.coll));
  EXPECT_EQ(Num(game::obj_player_sensorR.dist), 0);
  // Pushing on only gains acc for the step before the stop takes it again.
  EXPECT_EQ(Num(p.gspd), 0);
  EXPECT_EQ(Num(p.xspd), 0);
  EXPECT_TRUE(bool(p.isGrounded));
}

TEST_F(SceneTest, AJumpUnderACeilingStopsAtIt) {
  // A ceiling whose lowest pixel row is 339, above the floor.
  game::Player p(StandOnFloor(kTails, 500));
  Block(400, 300, 200, 40);
  Tap(kKeyJump);
  Step(3);
  EXPECT_EQ(Num(p.y), 362.3125);
  EXPECT_EQ(Num(p.yspd), -7 + 3 * 0.21875);
  // The head sensors (ceil(y) - 18 = 345) meet it 6 pixels up, within the speed.
  Step(1);
  EXPECT_EQ(Num(p.y), 339 + 18);
  EXPECT_EQ(Num(p.yspd), 0);
  // Then it falls back to the floor.
  Step(30);
  EXPECT_TRUE(bool(p.isGrounded));
  EXPECT_EQ(Num(p.y), kStanding);
}

TEST_F(SceneTest, AOneWayPlatformIsPassedFromBelowAndCarriesFromAbove) {
  game::Player p(StandOnFloor(kTails, 500));
  Platform(450, 330, 100);
  Tap(kKeyJump);
  double top = kStanding;
  for (int i = 0; i < 70 && !(bool(p.isGrounded) && Num(p.y) < kStanding); ++i) {
    Step(1);
    top = std::min(top, Num(p.y));
  }
  // It rose through the platform (no ceiling there) to the jump's full height...
  EXPECT_EQ(top, 273.5);
  // ...and stands on it.
  EXPECT_TRUE(bool(p.isGrounded));
  EXPECT_EQ(Num(p.y), 330 - 18);
  // Walking along it, its edges are no walls.
  Hold(kKeyRight);
  Step(40);
  EXPECT_GT(Num(p.x), 520);
}

TEST_F(SceneTest, WalkingOffALedgeFollowsSmallStepsAndLeavesOnLargeOnes) {
  struct Case {
    double drop;      // height of the step down at x 300
    bool depthLimit;  // an obj_depthlimit around the character's wall sensors
    bool leaves;      // the character leaves the ground at the step
  };
  // The grounded foot probes reach 48 pixels (13 below the feet), 38 (3 below)
  // while a wall sensor is inside a depth limit. Over the edge the slope sensors
  // already tilt the character down a little, so the cases keep clear of the
  // exact limits.
  const Case cases[] = {
      {5, false, false}, {8, false, false}, {30, false, true}, {2, true, false}, {8, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drop + (c.depthLimit ? 1000 : 0));
    Block(0, kFloor, 300, 64);
    Block(300, kFloor + c.drop, 1700, 64);
    if (c.depthLimit) Terrain(Ground::DepthLimit, 0, 200, 2000, 190);
    game::Player p(Spawn(kTails, 250, kStanding));
    Step(1);
    p.gspd = 1;
    Hold(kKeyRight);
    bool left = false;
    for (int i = 0; i < 60; ++i) {
      Step(1);
      left = left || !bool(p.isGrounded);
    }
    Release(kKeyRight);
    ASSERT_GT(Num(p.x), 300 + 8);
    EXPECT_EQ(left, c.leaves);
    // Either way it stands on the lower floor in the end.
    EXPECT_TRUE(bool(p.isGrounded));
    EXPECT_EQ(Num(p.y), kStanding + c.drop);
    TearDown();
    SetUp();
  }
}

TEST_F(SceneTest, FallingOutOfTheRoomRespawnsAtTheNearestRespawnPoint) {
  struct Case {
    bool respawn, fallback;
    double x, y;  // expected afterwards
  };
  const Case cases[] = {
      // The first choice even when the fallback is nearer.
      {true, true, 200, 300 + 0.21875},
      {false, true, 700, 300 + 0.21875},
  };
  for (const Case& c : cases) {
    if (c.respawn) Instance_CreateDepth(3, 0, nullptr, nullptr, 200, 300);
    if (c.fallback) Instance_CreateDepth(57, 0, nullptr, nullptr, 700, 300);
    game::Player p(Spawn(kTails, 680, 1054));
    p.xspd = 2;
    p.yspd = 5;
    Step(1);
    EXPECT_EQ(Num(p.x), c.x);
    EXPECT_EQ(Num(p.y), c.y);
    // Speeds zeroed, then gravity.
    EXPECT_EQ(Num(p.xspd), 0);
    EXPECT_EQ(Num(p.gspd), 0);
    EXPECT_EQ(Num(p.yspd), 0.21875);
    TearDown();
    SetUp();
  }
  // The rule takes 30 pixels below the room's bottom (1024) or more.
  for (double y : {1054.0, 1053.9}) {
    Instance_CreateDepth(3, 0, nullptr, nullptr, 200, 300);
    game::Player p(Spawn(kTails, 680, y));
    Step(1);
    EXPECT_EQ(Num(p.x) == 200, y >= 1054) << y;
    TearDown();
    SetUp();
  }
}

TEST_F(SceneTest, FrozenWhileTheServerIsNotReady) {
  game::Player p(StandOnFloor(kTails, 500));
  p.gspd = 3;
  p.xspd = 3;
  game::obj_netclient.isServerReady = false;
  Hold(kKeyLeft);
  Step(1);
  // No keys, no friction: the speeds stay. The movement step runs the collision
  // pass itself and the character's step runs it as always: two moves.
  EXPECT_EQ(Num(p.gspd), 3);
  EXPECT_EQ(Num(p.xspd), 3);
  EXPECT_EQ(Num(p.x), 506);
  // In the air gravity applies in both passes.
  p.isGrounded = false;
  p.yspd = -3;
  Step(1);
  EXPECT_EQ(Num(p.yspd), -3 + 2 * 0.21875);
}

// The terrain checks' sensor sweep: where it keeps the sensor's position itself
// and moves the instance once at the end, it counts, meets, reads its limit and
// leaves the sensor as the sweep that moves the sensor through its variables at
// every pixel does (the path taken when the sensor object has two instances).
using game::ProbeTest;

struct ProbeSwept {
  double count;
  int32_t hit;
  float x, y;
  int limitReads;
};

kwl::Value ProbeInstanceRef(const CInstance* instance) {
  kwl::Value v;
  RValue_SetRef(&v, world_ref::kInstance, instance->i_id);
  return v;
}

class SensorProbeTest : public SceneTest {
 protected:
  ProbeSwept Sweep(const game::Sensor& sensor, CInstance* first, double x, double y, int dx, int dy, double reach,
                   const kwl::Value& candidates, ProbeTest test) {
    kwl::Frame frame("sensor probe test", player(), player());
    sensor.x = x;
    sensor.y = y;
    int reads = 0;
    const game::ProbeResult r = game::Probe(
        sensor, dx, dy, [&]() -> kwl::Num { return ++reads, reach; }, candidates, test);
    return {r.count.real(), Variable_TargetNumber(&r.hit), first->i_x, first->i_y, reads};
  }
};

TEST_F(SensorProbeTest, KeepingThePositionAnswersAsMovingTheSensorAtEveryPixel) {
  StandOnFloor(kTails, 200);
  CInstance* wall = Block(300, 200, 32, 100);   // columns 300..331, rows 200..299
  CInstance* roof = Block(150, 100, 64, 16);    // rows 100..115
  kwl::Frame frame("sensor probe test", player(), player());
  kwl::Value candidates = kwl::Call(kwl::kFn<"@@NewKwLArray@@">);
  kwl::array_set(candidates, 0, ProbeInstanceRef(roof));
  kwl::array_set(candidates, 1, ProbeInstanceRef(wall));
  const struct {
    const char* what;
    const game::Sensor& sensor;
    double x, y;
    int dx, dy;
    double reach;
    ProbeTest test;
    double count;
    int32_t hit;  // 0 none (noone), 1 the wall
  } cases[] = {
      {"into the wall within reach", game::obj_player_sensorR, 295, 250, 1, 0, 12, ProbeTest::Instance, 5, 1},
      {"the wall out of reach", game::obj_player_sensorR, 280, 250, 1, 0, 12, ProbeTest::Instance, 12, 0},
      {"a reach between whole pixels", game::obj_player_sensorR, 280, 250, 1, 0, 12.5, ProbeTest::Instance, 13, 0},
      {"met where it starts", game::obj_player_sensorR, 310, 250, 1, 0, 12, ProbeTest::Instance, 0, 1},
      {"back into the wall", game::obj_player_sensorL, 340, 250, -1, 0, 12, ProbeTest::Instance, 9, 1},
      {"up into the roof", game::obj_player_sensorTL, 160, 125, 0, -1, 13, ProbeTest::Meeting, 10, 0},
      {"up, open", game::obj_player_sensorTL, 240, 125, 0, -1, 13, ProbeTest::Meeting, 13, 0},
  };
  for (const auto& c : cases) {
    CInstance* first = c.sensor.place().PositionInstance(kwl::kVar<"x">);
    ASSERT_NE(first, nullptr) << c.what;
    const ProbeSwept kept = Sweep(c.sensor, first, c.x, c.y, c.dx, c.dy, c.reach, candidates, c.test);
    EXPECT_EQ(kept.count, c.count) << c.what;
    if (c.test == ProbeTest::Instance) EXPECT_EQ(kept.hit, c.hit != 0 ? wall->i_id : kInstanceNoone) << c.what;
    EXPECT_EQ(kept.x, float(c.x + c.dx * c.count)) << c.what;
    EXPECT_EQ(kept.y, float(c.y + c.dy * c.count)) << c.what;
    EXPECT_EQ(kept.limitReads, c.count == 0 ? 0 : 1) << c.what;

    // A second instance of the sensor object: every pixel's move goes through
    // the variables and reaches both.
    CInstance* second = Instance_Create(first->i_objindex, float(c.x), float(c.y));
    ASSERT_NE(second, nullptr) << c.what;
    const ProbeSwept moved = Sweep(c.sensor, first, c.x, c.y, c.dx, c.dy, c.reach, candidates, c.test);
    EXPECT_EQ(moved.count, kept.count) << c.what;
    EXPECT_EQ(moved.hit, kept.hit) << c.what;
    EXPECT_EQ(moved.x, kept.x) << c.what;
    EXPECT_EQ(moved.y, kept.y) << c.what;
    EXPECT_EQ(second->i_x, kept.x) << c.what;
    EXPECT_EQ(second->i_y, kept.y) << c.what;
    Instance_Destroy(second);
    g_RunRoom->RemoveDestroyedInstances(true);
  }
}

// A sensor that is one of its own candidates (or may be, in a target that is
// not a kept array) is moved at every pixel: its own box moves with it.
TEST_F(SensorProbeTest, ASensorAmongTheCandidatesIsMovedAtEveryPixel) {
  StandOnFloor(kTails, 200);
  kwl::Frame frame("sensor probe test", player(), player());
  CInstance* sensor = game::obj_player_sensorR.place().PositionInstance(kwl::kVar<"x">);
  ASSERT_NE(sensor, nullptr);
  kwl::Value candidates = kwl::Call(kwl::kFn<"@@NewKwLArray@@">);
  kwl::array_set(candidates, 0, ProbeInstanceRef(sensor));
  PointProbeTarget targets(&candidates);
  EXPECT_FALSE(targets.KeptWithout(sensor));
  EXPECT_TRUE(targets.KeptWithout(player()));
  // A target of another form (an object, with every instance it may hold) is never kept.
  const kwl::Value object = kwl::ObjectRef(sensor->i_objindex);
  PointProbeTarget objectTarget(&object);
  EXPECT_FALSE(objectTarget.KeptWithout(player()));
  const ProbeSwept s = Sweep(game::obj_player_sensorR, sensor, 600, 250, 1, 0, 12, candidates, ProbeTest::Instance);
  EXPECT_EQ(s.count, 0);
  EXPECT_EQ(s.hit, sensor->i_id);
}

}  // namespace
