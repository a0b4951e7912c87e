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

// A rope is a kind of its own to the value codes: 22 is its maximum length,
// and the distance joint's codes (rest length, spring) are not its.
TEST(PhysicsJoints, RopeAndDistanceCodesAnswerForTheirOwnKindOnly) {
  PhysicsScene s;
  SceneOwner& a = s.Box(1, 100, 100, 2, 2, 0);
  SceneOwner& b = s.Box(2, 100, 150, 2, 2, 1);
  PhysicsJoint* rope = PhysicsJoint_Find(PhysicsJoint_CreateRope(&s.world, a.body, b.body, false, 100, 100, 100, 150, 80));
  PhysicsJoint* rod = PhysicsJoint_Find(PhysicsJoint_CreateDistance(&s.world, a.body, b.body, false, 100, 100, 100, 150));
  EXPECT_EQ(PhysicsJoint_Kind(rope->joint), e_ropeJoint);
  EXPECT_EQ(PhysicsJoint_Kind(rod->joint), e_distanceJoint);
  const struct {
    int32_t code;
    float rope, rod;
  } reads[] = {{22, 80, 0}, {15, 0, 50}, {17, 0, 0}, {18, 0, 0}};
  for (const auto& r : reads) {
    EXPECT_NEAR(PhysicsJoint_GetValue(*rope, r.code), r.rope, 1e-3) << r.code;
    EXPECT_NEAR(PhysicsJoint_GetValue(*rod, r.code), r.rod, 1e-3) << r.code;
  }
  // Writes reach only the kind they name.
  PhysicsJoint_SetValue(*rod, 22, 300);
  PhysicsJoint_SetValue(*rope, 15, 10);
  PhysicsJoint_SetValue(*rope, 18, 4);
  PhysicsJoint_SetValue(*rope, 22, 120);
  EXPECT_NEAR(PhysicsJoint_GetValue(*rope, 22), 120, 1e-3);
  EXPECT_NEAR(PhysicsJoint_GetValue(*rope, 18), 0, 0);
  EXPECT_NEAR(PhysicsJoint_GetValue(*rod, 15), 50, 1e-3);
  EXPECT_NEAR(static_cast<b2DistanceJoint*>(rod->joint)->GetMaxLength() / 0.1f, 50, 1e-3);
}

// A rod made longer holds its new length (not a slack range between the old
// and the new); given a frequency it springs about its length.
TEST(PhysicsJoints, DistanceJointsHoldNewLengthsAndSpringWithAFrequency) {
  PhysicsScene s;
  s.world.SetGravity(0, 0);
  SceneOwner& a = s.Box(1, 100, 100, 2, 2, 0);
  SceneOwner& b = s.Box(2, 150, 100, 2, 2, 1);
  PhysicsJoint* j = PhysicsJoint_Find(PhysicsJoint_CreateDistance(&s.world, a.body, b.body, false, 100, 100, 150, 100));
  PhysicsJoint_SetValue(*j, 15, 80);
  s.Step(120);
  EXPECT_NEAR(Distance(a, b), 80, 0.5);
  PhysicsJoint_SetValue(*j, 15, 30);
  b.body->Wake();  // the length alone wakes nothing
  s.Step(120);
  EXPECT_NEAR(Distance(a, b), 30, 0.5);
  // A spring lets the bodies apart under a push and pulls them back.
  PhysicsJoint_SetValue(*j, 18, 1);
  PhysicsJoint_SetValue(*j, 17, 0.1f);
  b.body->SetLinearVelocity(20, 0);
  s.Step(10);
  EXPECT_GT(Distance(a, b), 35);
  PhysicsJoint_SetValue(*j, 18, 0);
  b.body->Wake();
  s.Step(120);
  EXPECT_NEAR(Distance(a, b), 30, 0.5);
}

TEST(PhysicsJoints, LimitsInTheWrongOrderNeverReachTheLibrary) {
  PhysicsScene s;
  SceneOwner& a = s.Box(1, 100, 100, 2, 2, 0);
  SceneOwner& b = s.Box(2, 150, 100, 2, 2, 1);
  PhysicsJoint* j = PhysicsJoint_Find(
      PhysicsJoint_CreateRevolute(&s.world, a.body, b.body, true, false, false, 100, 100, -1, 1, 0, 0));
  PhysicsJoint_SetValue(*j, 19, 90);  // above the upper limit of about 57 degrees
  EXPECT_NEAR(PhysicsJoint_GetValue(*j, 19), -1 * 180 / 3.1415927f, 1e-3);
  PhysicsJoint_SetValue(*j, 20, 120);
  PhysicsJoint_SetValue(*j, 19, 90);
  EXPECT_NEAR(PhysicsJoint_GetValue(*j, 19), 90, 1e-3);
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
