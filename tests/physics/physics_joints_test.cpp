#include "runtime/physics/physics_joints.h"

#include <gtest/gtest.h>

#include <cmath>

#include "physics_scene.h"

namespace {

float Distance(const SceneOwner& a, const SceneOwner& b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(PhysicsJoints, DistanceJointHoldsItsLengthAndReadsInPixels) {
  PhysicsScene s;
  SceneOwner& anchor = s.Box(1, 100, 100, 2, 2, 0);
  SceneOwner& bob = s.Box(2, 200, 100, 2, 2, 1);
  const int32_t id = PhysicsJoint_CreateDistance(&s.world, anchor.body, bob.body, false, 100, 100, 200, 100);
  PhysicsJoint* j = PhysicsJoint_Find(id);
  ASSERT_NE(j, nullptr);
  EXPECT_NEAR(PhysicsJoint_GetValue(*j, 15), 100, 1e-3);
  EXPECT_NEAR(PhysicsJoint_GetValue(*j, 2), 200, 1e-3);
  EXPECT_EQ(PhysicsJoint_GetValue(*j, 8), 0);  // not a revolute joint
  s.Step(90);
  EXPECT_NEAR(Distance(anchor, bob), 100, 0.5);
  EXPECT_GT(bob.y, 150);  // it swung down
  PhysicsJoint_SetValue(*j, 15, 50);
  EXPECT_NEAR(PhysicsJoint_GetValue(*j, 15), 50, 1e-3);
}

TEST(PhysicsJoints, RevoluteJointKeepsThePinAndLimitsTheAngle) {
  PhysicsScene s;
  SceneOwner& ground = s.Box(1, 100, 100, 2, 2, 0);
  SceneOwner& arm = s.Box(2, 150, 100, 50, 2, 1);  // pinned at its left end
  const float quarter = 3.1415927f / 4;
  const int32_t id = PhysicsJoint_CreateRevolute(&s.world, ground.body, arm.body, true, false, false, 100, 100,
                                                 -quarter, quarter, 0, 0);
  PhysicsJoint* j = PhysicsJoint_Find(id);
  s.Step(120);
  EXPECT_NEAR(PhysicsJoint_GetValue(*j, 0), 100, 0.2);
  EXPECT_NEAR(PhysicsJoint_GetValue(*j, 2), 100, 0.2);
  // Gravity turns it down the room (positive angle) until the upper limit.
  EXPECT_NEAR(PhysicsJoint_GetValue(*j, 8), quarter, 0.02);
}

TEST(PhysicsJoints, RopeLetsTheBodiesCloserButNoFurther) {
  PhysicsScene s;
  SceneOwner& top = s.Box(1, 100, 100, 2, 2, 0);
  SceneOwner& weight = s.Box(2, 100, 120, 2, 2, 1);
  PhysicsJoint_CreateRope(&s.world, top.body, weight.body, false, 100, 100, 100, 120, 60);
  s.Step(15);
  // Free fall while slack: 10 m/s^2 over 15 steps of 1/60 s drops 0.333 m.
  EXPECT_NEAR(Distance(top, weight), 20 + 10.0f / 3600 * 15 * 16 / 2 / 0.1f, 0.01);
  s.Step(120);
  EXPECT_NEAR(Distance(top, weight), 60, 0.5);
}

TEST(PhysicsJoints, IdsGrowAcrossWorldsAndDeleteOnlyInTheirOwnWorld) {
  PhysicsScene one, two;
  SceneOwner& a = one.Box(1, 0, 0, 2, 2, 1);
  SceneOwner& b = one.Box(2, 10, 0, 2, 2, 1);
  const int32_t first = PhysicsJoint_CreateDistance(&one.world, a.body, b.body, false, 0, 0, 10, 0);
  SceneOwner& c = two.Box(1, 0, 0, 2, 2, 1);
  SceneOwner& d = two.Box(2, 10, 0, 2, 2, 1);
  const int32_t second = PhysicsJoint_CreateDistance(&two.world, c.body, d.body, false, 0, 0, 10, 0);
  EXPECT_GT(second, first);
  EXPECT_FALSE(PhysicsJoint_Delete(&two.world, first));
  EXPECT_NE(PhysicsJoint_Find(first), nullptr);
  EXPECT_TRUE(PhysicsJoint_Delete(&one.world, first));
  EXPECT_FALSE(PhysicsJoint_Delete(&one.world, first));
  const int32_t third = PhysicsJoint_CreateDistance(&one.world, a.body, b.body, false, 0, 0, 10, 0);
  EXPECT_GT(third, second);
  // Destroying a body drops its joints from the registry.
  one.world.DestroyBody(a.body);
  EXPECT_EQ(PhysicsJoint_Find(third), nullptr);
}

TEST(PhysicsJoints, AWorldGoingAwayForgetsItsJoints) {
  int32_t id = 0;
  {
    PhysicsScene s;
    SceneOwner& a = s.Box(1, 0, 0, 2, 2, 1);
    SceneOwner& b = s.Box(2, 10, 0, 2, 2, 1);
    id = PhysicsJoint_CreateDistance(&s.world, a.body, b.body, false, 0, 0, 10, 0);
  }
  EXPECT_EQ(PhysicsJoint_Find(id), nullptr);
}

}  // namespace
