// The local player on the ground: walking, braking, friction, crouching,
// rolling, the slope force, the ledge balance and running up a slope, in scenes
// of known terrain.
#include <algorithm>
#include <cmath>
#include <string>
#include <memory>
#include <vector>

#include "scene.h"

namespace {

using namespace gametest;

TEST_F(SceneTest, StandsStillOnFlatGround) {
  game::Player p(StandOnFloor(kTails, 100));
  Step(3);
  EXPECT_TRUE(bool(p.isGrounded));
  EXPECT_EQ(Num(p.y), kStanding);
  EXPECT_EQ(Num(p.x), 100);
  EXPECT_EQ(Num(p.gspd), 0);
  EXPECT_EQ(Num(p.angle), 0);
  EXPECT_TRUE(bool(game::obj_player_sensorBL.coll));
  EXPECT_TRUE(bool(game::obj_player_sensorBR.coll));
}

// One step on flat ground from a ground speed, with keys held.
TEST_F(SceneTest, OneGroundStepFollowsTheWalkingAndRollingRules) {
  struct Case {
    const char* what;
    Character character;
    double gspd;
    bool rolling;
    std::vector<int> keys;
    double expected;
    bool rollingAfter, lookingDown;
  };
  const Case cases[] = {
      {"braking through 0 snaps to the turn-around speed", kTails, 0.3, false, {kKeyLeft}, -0.5, false, false},
      {"braking against the speed", kTails, 3, false, {kKeyLeft}, 2.5, false, false},
      {"braking to the right", kTails, -3, false, {kKeyRight}, -2.5, false, false},
      {"a faster speed is kept by its own key", kTails, 12, false, {kKeyRight}, 12, false, false},
      {"and loses acc without a key", kTails, 12, false, {}, 12 - 0.046875, false, false},
      {"friction stops exactly at 0", kTails, 0.02, false, {}, 0, false, false},
      {"left is tested before right", kTails, 0, false, {kKeyLeft, kKeyRight}, -0.046875, false, false},
      {"acc of obj_knux stands as it is", kKnux, 0, false, {kKeyRight}, 0.046835, false, false},
      {"down at rest crouches", kTails, 0, false, {kKeyDown}, 0, false, true},
      {"down below roll speed walks on", kTails, 1.9, false, {kKeyDown}, 1.9 - 0.046875, false, false},
      {"down at roll speed starts a roll", kTails, 2, false, {kKeyDown}, 2 - 0.0234375, true, false},
      {"a character that cannot spin does not roll", kAmy, 2, false, {kKeyDown}, 2 - 0.046875, false, false},
      {"rolling loses the roll friction", kTails, 5, true, {}, 5 - 0.0234375, true, false},
      {"rolling against the key brakes harder", kTails, 5, true, {kKeyLeft}, 5 - 0.1484375, true, false},
      {"a roll braking through 0 ends, with roll friction", kTails, 0.1, true, {kKeyLeft}, -0.0015625, false, false},
      {"rolling gains nothing from its own key", kTails, 5, true, {kKeyRight}, 5 - 0.0234375, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game::Player p(StandOnFloor(c.character, 500));
    p.gspd = c.gspd;
    p.isSpinning = c.rolling;
    for (int key : c.keys) Hold(key);
    Step(1);
    for (int key : c.keys) Release(key);
    EXPECT_NEAR(Num(p.gspd), c.expected, 1e-12);
    // The collision pass clamps xspd to maxHSpeed (11), not gspd.
    EXPECT_NEAR(Num(p.xspd), std::clamp(c.expected, -11.0, 11.0), 1e-12);
    EXPECT_EQ(Num(p.yspd), 0);
    EXPECT_EQ(bool(p.isSpinning), c.rollingAfter);
    EXPECT_EQ(bool(p.isLookingDown), c.lookingDown);
    EXPECT_EQ(Num(p.y), kStanding);
    // Fresh scene for the next case.
    TearDown();
    SetUp();
  }
}

TEST_F(SceneTest, WithoutPlayerControlsKeysDoNothingButFrictionApplies) {
  game::Player p(StandOnFloor(kTails, 500));
  game::global.playerControls = false;
  p.gspd = 3;
  Hold(kKeyLeft);
  Hold(kKeyDown);
  Step(1);
  EXPECT_DOUBLE_EQ(Num(p.gspd), 3 - 0.046875);
  EXPECT_FALSE(bool(p.isSpinning));
}

TEST_F(SceneTest, AcceleratesFromRestToTopSpeedAndTurnsInTheSecondStep) {
  game::Player p(StandOnFloor(kTails, 100));
  p.image_xscale = -1;
  Hold(kKeyRight);
  Step(1);
  EXPECT_EQ(Num(p.gspd), 0.046875);
  EXPECT_EQ(Num(p.image_xscale), -1);
  Step(1);
  EXPECT_EQ(Num(p.image_xscale), 1);
  Step(98);
  // 100 steps: gspd = 100 acc, x = 100 + acc (1 + 2 + ... + 100).
  EXPECT_DOUBLE_EQ(Num(p.gspd), 100 * 0.046875);
  EXPECT_DOUBLE_EQ(Num(p.x), 100 + 0.046875 * 5050);
  Step(134);
  EXPECT_LT(Num(p.gspd), 11);
  Step(1);
  EXPECT_EQ(Num(p.gspd), 11);
  Step(5);
  EXPECT_EQ(Num(p.gspd), 11);
  EXPECT_TRUE(bool(p.isGrounded));
  EXPECT_EQ(Num(p.y), kStanding);
}

TEST_F(SceneTest, BalancesOnALedgeFacingTheDrop) {
  struct Case {
    double x;
    bool onEdge;
    double edgeDir;
  };
  // A block from x 100 to 300 with nothing below it: a foot at ceil(x) -/+ 7.
  const Case cases[] = {{100, true, -1}, {300, true, 1}, {200, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    Block(100, kFloor, 200, 32);
    game::Player p(Spawn(kTails, c.x, kStanding));
    Step(2);
    EXPECT_TRUE(bool(p.isGrounded));
    EXPECT_EQ(Num(p.y), kStanding);
    EXPECT_EQ(bool(p.isOnEdge), c.onEdge);
    EXPECT_EQ(Num(p.edgeDir), c.edgeDir);
    // Moving clears it (the probe tests the speed of the step before).
    p.gspd = 1;
    Step(1);
    EXPECT_EQ(bool(p.isOnEdge), c.onEdge);
    Step(1);
    EXPECT_FALSE(bool(p.isOnEdge));
    TearDown();
    SetUp();
  }
}

// A 45-degree slope rising to the right from (300, 400) to (364, 336).
class SlopeScene : public SceneTest {
 protected:
  void Build() {
    Block(0, kFloor, 2048, 64);
    Terrain(Ground::Up45, 300, 336, 64, 64);
    Block(364, 336, 600, 64);
  }
  // A character dropped onto the slope at x, landed and at rest.
  game::Player* Land(double x) {
    Build();
    m_p = std::make_unique<game::Player>(Spawn(kTails, x, 300));
    for (int i = 0; i < 20 && !bool(m_p->isGrounded); ++i) Step(1);
    return m_p.get();
  }
  std::unique_ptr<game::Player> m_p;
};

TEST_F(SlopeScene, LandsOnTheHigherContactWithTheSlopesAngle) {
  game::Player& p = *Land(332);
  ASSERT_TRUE(bool(p.isGrounded));
  // The right foot (x + 7) stands higher: on the 2x-scaled 32-pixel slope its
  // column 339 is solid from row 336 + 2 (31 - 19) = 360.
  EXPECT_EQ(Num(p.y), 360 - 18);
  EXPECT_EQ(Num(p.gspd), 0);  // the landing takes xspd
  // The two slope sensors 14 pixels apart see 14 pixels of height, spaced 16.
  EXPECT_NEAR(Num(p.angle), std::atan2(14.0, 16.0), 1e-6);
}

TEST_F(SlopeScene, StandingStillOnTheSlopeSlidesEvenWhileCrouching) {
  game::Player& p = *Land(332);
  p.gspd = 0;
  const double angle = Num(p.angle);
  Hold(kKeyDown);
  Step(1);
  EXPECT_TRUE(bool(p.isLookingDown));
  EXPECT_DOUBLE_EQ(Num(p.gspd), -std::sin(angle) * 0.125);
  EXPECT_DOUBLE_EQ(Num(p.xspd), Num(p.gspd) * std::cos(angle));
  EXPECT_DOUBLE_EQ(Num(p.yspd), -Num(p.gspd) * std::sin(angle));
}

TEST_F(SlopeScene, RollingDownTheSlopeGainsTheRollingSlopeForce) {
  game::Player& p = *Land(332);
  p.gspd = -3;
  p.isSpinning = true;
  const double angle = Num(p.angle);
  Step(1);
  EXPECT_DOUBLE_EQ(Num(p.gspd), -3 + 0.0234375 - std::sin(angle) * 0.225);
  EXPECT_TRUE(bool(p.isSpinning));
}

TEST_F(SlopeScene, RunsOntoAndUpTheSlopeToThePlateau) {
  Build();
  game::Player p(Spawn(kTails, 200, kStanding));
  Step(1);
  p.gspd = 6;
  Hold(kKeyRight);
  double lastY = kStanding;
  bool climbed = false;
  for (int i = 0; i < 60 && Num(p.x) < 420; ++i) {
    Step(1);
    ASSERT_TRUE(bool(p.isGrounded)) << "step " << i;
    // Never below the previous height while climbing, never inside the slope.
    EXPECT_LE(Num(p.y), lastY) << "step " << i;
    lastY = Num(p.y);
    if (Num(p.x) > 310 && Num(p.x) < 350) {
      climbed = true;
      EXPECT_GT(Num(p.angle), 0.6) << "step " << i;
      EXPECT_LT(Num(p.yspd), 0) << "step " << i;
    }
  }
  EXPECT_TRUE(climbed);
  // On the plateau: level again, 18 above its top.
  EXPECT_EQ(Num(p.y), 336 - 18);
  EXPECT_EQ(Num(p.angle), 0);
  EXPECT_EQ(Num(p.yspd), 0);
}

}  // namespace
