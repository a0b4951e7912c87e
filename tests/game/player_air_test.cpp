// The local player's jump and air control: the arc of a jump from flat ground,
// the jump along a slope's normal, steering and air drag, and who may jump.
#include <cmath>
#include <vector>

#include "scene.h"

namespace {

using namespace gametest;

TEST_F(SceneTest, JumpsFromFlatGroundAndLandsAfterItsArc) {
  game::Player p(StandOnFloor(kTails, 500));
  Tap(kKeyJump);
  Step(1);
  // The jump sets yspd = -7; the collision pass adds gravity and moves.
  EXPECT_FALSE(bool(p.isGrounded));
  EXPECT_TRUE(bool(p.isJumping));
  EXPECT_TRUE(bool(p.justJumped));
  EXPECT_EQ(Num(p.xspd), 0);
  EXPECT_EQ(Num(p.yspd), -7 + 0.21875);
  EXPECT_EQ(Num(p.y), kStanding - 7 + 0.21875);
  Step(1);
  EXPECT_FALSE(bool(p.justJumped));
  EXPECT_EQ(Num(p.yspd), -7 + 2 * 0.21875);
  // Up to y 273.5 at the top, back on the floor in the 63rd step.
  double top = kStanding;
  for (int i = 2; i < 62; ++i) {
    Step(1);
    ASSERT_FALSE(bool(p.isGrounded)) << i;
    top = std::min(top, Num(p.y));
  }
  EXPECT_EQ(top, 273.5);
  Step(1);
  EXPECT_TRUE(bool(p.isGrounded));
  EXPECT_EQ(Num(p.y), kStanding);
  EXPECT_EQ(Num(p.yspd), 0);
  // The landing step cleared nothing of the jump yet; the next ground step does.
  Step(1);
  EXPECT_FALSE(bool(p.isJumping));
}

TEST_F(SceneTest, HoldingTheJumpKeyDoesNotJumpAgainAfterLanding) {
  game::Player p(StandOnFloor(kTails, 500));
  Hold(kKeyJump);
  Step(63);
  ASSERT_TRUE(bool(p.isGrounded));
  Step(10);
  EXPECT_TRUE(bool(p.isGrounded));
  EXPECT_EQ(Num(p.y), kStanding);
  Release(kKeyJump);
  Step(1);
  Tap(kKeyJump);
  Step(1);
  EXPECT_FALSE(bool(p.isGrounded));
}

TEST_F(SceneTest, JumpsFromASlopeAlongItsNormal) {
  Block(0, kFloor, 2048, 64);
  Terrain(Ground::Up45, 300, 336, 64, 64);
  Block(364, 336, 600, 64);
  game::Player p(Spawn(kTails, 332, 300));
  for (int i = 0; i < 20 && !bool(p.isGrounded); ++i) Step(1);
  ASSERT_TRUE(bool(p.isGrounded));
  p.gspd = 0;
  const double a = Num(p.angle);
  ASSERT_GT(a, 0.5);
  Tap(kKeyJump);
  Step(1);
  // The ground handling first gives gspd the slope force, then the jump adds the
  // normal's horizontal part to xspd and replaces yspd with its vertical part.
  const double gspd = -std::sin(a) * 0.125;
  EXPECT_EQ(Num(p.gspd), gspd);
  EXPECT_DOUBLE_EQ(Num(p.xspd), gspd * std::cos(a) - 7 * std::sin(a));
  EXPECT_DOUBLE_EQ(Num(p.yspd), -7 * std::cos(a) + 0.21875);
  EXPECT_FALSE(bool(p.isGrounded));
  EXPECT_EQ(Num(p.angle), 0);  // the collision pass measures no ground in the air
}

// One airborne step from given speeds, with keys held.
TEST_F(SceneTest, AirControlAndDragInOneStep) {
  struct Case {
    const char* what;
    double xspd, yspd;
    int key;  // 0: none
    double expected;
    double facing;
  };
  const Case cases[] = {
      {"drag while rising slowly", 1.0, -2, 0, 0.96875, 1},
      {"drag to the left", -1.0, -2, 0, -0.96875, 1},
      {"a small leftward speed rounds to no drag", -0.05, -2, 0, -0.05, 1},
      {"a small rightward speed loses 1/256", 0.001, -2, 0, 0.001 - 1.0 / 256, 1},
      {"no drag while falling", 1.0, 1, 0, 1.0, 1},
      {"no drag while rising fast", 1.0, -5, 0, 1.0, 1},
      {"the left key adds twice acc and turns at once", 0, 1, kKeyLeft, -0.09375, -1},
      {"the right key likewise", 0, 1, kKeyRight, 0.09375, 1},
      {"the air speed is clamped to maxHSpeed", 10.98, 1, kKeyRight, 11, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game::Player p(Spawn(kTails, 500, 300));
    p.xspd = c.xspd;
    p.yspd = c.yspd;
    if (c.key != 0) Hold(c.key);
    Step(1);
    if (c.key != 0) Release(c.key);
    EXPECT_NEAR(Num(p.xspd), c.expected, 1e-12);
    EXPECT_EQ(Num(p.image_xscale), c.facing);
    EXPECT_EQ(Num(p.yspd), c.yspd + 0.21875);
    EXPECT_EQ(Num(p.angle), 0);
    TearDown();
    SetUp();
  }
}

TEST_F(SceneTest, OnlySomeAttackingCharactersCannotJump) {
  struct Case {
    Character character;
    bool attacking;
    double ringsSpawn;
    bool jumps;
  };
  const Case cases[] = {
      {kExe, true, 0, false},  {kChaos, true, 0, false}, {kKnux, true, 0, false}, {kAmy, true, 0, false},
      {kTails, true, 0, true}, {kEgg, true, 0, true},    {kSally, true, 0, true},  {kCream, false, 30, false},
      {kCream, true, 0, true}, {kExe, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.character));
    game::Player p(StandOnFloor(c.character, 500));
    p.isAttacking = c.attacking;
    p.ringsSpawn = c.ringsSpawn;
    Tap(kKeyJump);
    Step(1);
    EXPECT_EQ(!bool(p.isGrounded), c.jumps);
    TearDown();
    SetUp();
  }
}

}  // namespace
