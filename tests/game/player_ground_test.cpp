// The local player's movement on the ground, in scenes of known terrain.
#include "scene.h"

namespace {

using namespace gametest;

TEST_F(SceneTest, StandsStillOnFlatGround) {
  Block(0, 400, 1024, 64);
  game::Player p(Spawn(kTails, 100, 382));
  Step(3);
  EXPECT_TRUE(bool(p.isGrounded));
  EXPECT_EQ(Num(p.y), 382);
  EXPECT_EQ(Num(p.x), 100);
  EXPECT_EQ(Num(p.gspd), 0);
  EXPECT_EQ(Num(p.angle), 0);
}

}  // namespace
