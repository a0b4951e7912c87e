#include "runtime/physics/physics_object.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "physics_scene.h"

namespace {

TEST(CPhysicsObject, LinearVelocityTurnsAStaticBodyKinematicAngularDoesNot) {
  PhysicsScene s;
  SceneOwner& wall = s.Box(1, 0, 0, 5, 5, 0);
  wall.body->SetAngularVelocity(90);
  EXPECT_EQ(wall.body->Body()->GetType(), b2_staticBody);
  EXPECT_EQ(wall.body->Body()->GetAngularVelocity(), 0);
  wall.body->SetLinearVelocity(5, 0);
  EXPECT_EQ(wall.body->Body()->GetType(), b2_kinematicBody);
  s.Step(60);
  EXPECT_NEAR(wall.x, 50, 1e-3);  // 5 m/s for one second at 0.1 m per pixel
}

// Every motion setter ends by waking the body, a zero velocity included.
TEST(CPhysicsObject, ZeroVelocityStillWakesASleeper) {
  PhysicsScene s;
  SceneOwner& box = s.Box(2, 0, 0, 5, 5, 1);
  const std::function<void()> setters[] = {
      [&] { box.body->SetLinearVelocity(0, 0); },
      [&] { box.body->SetAngularVelocity(0); },
      [&] { box.body->SetPosition(0, 0); },
      [&] { box.body->SetAngle(0); },
  };
  for (size_t i = 0; i < std::size(setters); ++i) {
    box.body->Body()->SetAwake(false);
    setters[i]();
    EXPECT_TRUE(box.body->Body()->IsAwake()) << i;
  }
}

TEST(CPhysicsObject, ForcesActOnlyOnDynamicBodiesAndWakeThem) {
  PhysicsScene s;
  SceneOwner& kin = s.Box(1, 0, 0, 5, 5, 0);
  kin.body->Body()->SetType(b2_kinematicBody);
  kin.body->Body()->SetAwake(false);
  kin.body->ApplyForce(0, 0, 100, 0);
  kin.body->ApplyImpulse(0, 0, 100, 0);
  EXPECT_FALSE(kin.body->Body()->IsAwake());
  EXPECT_EQ(kin.body->Body()->GetLinearVelocity().x, 0);

  s.world.SetGravity(0, 0);
  SceneOwner& box = s.Box(2, 100, 0, 5, 5, 1);  // 1 m square, density 1: 1 kg
  box.body->Body()->SetAwake(false);
  box.body->ApplyImpulse(10, 0, 2, 0);
  EXPECT_TRUE(box.body->Body()->IsAwake());
  EXPECT_NEAR(box.body->Body()->GetLinearVelocity().x, 2, 1e-5);
  // A local impulse is turned with the body: at a quarter turn x becomes y.
  box.body->SetAngle(90);
  box.body->Body()->SetLinearVelocity(b2Vec2(0, 0));
  box.body->ApplyLocalImpulse(0, 0, 1, 0);
  EXPECT_NEAR(box.body->Body()->GetLinearVelocity().y, 1, 1e-5);
  EXPECT_NEAR(box.body->Body()->GetLinearVelocity().x, 0, 1e-5);
}

TEST(CPhysicsObject, ForcesAreClearedAfterEachGameStep) {
  PhysicsScene s;
  s.world.SetGravity(0, 0);
  SceneOwner& box = s.Box(2, 0, 0, 5, 5, 1);
  box.body->ApplyForce(0, 0, 60, 0);  // 1 kg: 60 m/s^2 for one 1/60 s step
  s.Step(1);
  EXPECT_NEAR(box.body->Body()->GetLinearVelocity().x, 1, 1e-4);
  s.Step(1);
  EXPECT_NEAR(box.body->Body()->GetLinearVelocity().x, 1, 1e-4);
}

TEST(CPhysicsObject, FixtureMapLookupsRemovalAndMaterial) {
  PhysicsScene s;
  SceneOwner& box = s.Box(2, 0, 0, 5, 5, 1);
  box.body->SetFriction(0, 0.7f);
  box.body->SetDensity(0, 2);
  EXPECT_FLOAT_EQ(box.body->GetFriction(0), 0.7f);
  EXPECT_NEAR(box.body->Body()->GetMass(), 2, 1e-5);
  EXPECT_EQ(box.body->GetRestitution(5), 0);
  EXPECT_TRUE(box.body->RemoveFixture(0));
  EXPECT_FALSE(box.body->RemoveFixture(0));
  EXPECT_EQ(box.body->Body()->GetFixtureList(), nullptr);
}

// The ray is given in room pixels and scaled by the world (0.1 m a pixel here).
TEST(CPhysicsObject, RayCastReportsTheNearestHitAndLeavesOutputsOnAMiss) {
  PhysicsScene s;
  SceneOwner& box = s.Box(2, 100, 0, 10, 10, 0);  // spans x 90 to 110 pixels
  float nx = 7, ny = 7, fraction = 7;
  EXPECT_FALSE(box.body->RayCast(0, 50, 200, 50, 1, &nx, &ny, &fraction));
  EXPECT_EQ(nx, 7);
  EXPECT_EQ(fraction, 7);
  ASSERT_TRUE(box.body->RayCast(0, 0, 200, 0, 1, &nx, &ny, &fraction));
  EXPECT_NEAR(fraction, 90.0f / 200, 1e-5);
  EXPECT_NEAR(nx, -1, 1e-5);
  // A ray that ends at x = 20 pixels (2 m) falls short, as it would at 1 m a pixel.
  EXPECT_FALSE(box.body->RayCast(0, 0, 20, 0, 1, &nx, &ny, &fraction));
  // The maximum fraction cuts the ray short of the box.
  EXPECT_FALSE(box.body->RayCast(0, 0, 200, 0, 0.4f, &nx, &ny, &fraction));
}

TEST(CPhysicsObject, DestroyingABodyInsideItsEventClearsItsPendingContacts) {
  PhysicsScene s;
  s.world.objects.collisionPairs = {{1, 2}, {1, 3}};
  s.Box(1, 200, 200, 200, 10, 0);
  SceneOwner& a = s.Box(2, 50, 180, 10, 10, 1);
  SceneOwner& c = s.Box(3, 300, 180, 10, 10, 1);
  s.Step(2);
  int calls = 0;
  // The first event destroys the box whose own pair is still waiting its turn.
  s.world.onCollision = [&](CPhysicsObject& self, CPhysicsObject& other) {
    ++calls;
    if (calls > 1) return;
    SceneOwner& victim = (&self == a.body || &other == a.body) ? c : a;
    s.world.DestroyBody(victim.body);
    victim.body = nullptr;
  };
  s.Step(1);  // must not touch the destroyed body's fixtures (ASan)
  EXPECT_EQ(calls, 2);  // the survivor's pair only
  EXPECT_EQ(s.world.Engine()->GetBodyCount(), 2);
}

TEST(CPhysicsObject, DestroyingTheBodyInItsFirstEventSkipsThePairsSecond) {
  // Either side of the pair goes in the first event; the other one's event
  // must not run with the freed body, nor may a query reach its fixtures.
  for (const bool destroySelf : {true, false}) {
    PhysicsScene s;
    s.world.objects.collisionPairs = {{1, 2}};
    s.Box(1, 200, 200, 200, 10, 0);
    s.Box(2, 200, 180, 10, 10, 1);
    s.Step(2);
    int calls = 0;
    int32_t pointsAfter = -1;
    s.world.onCollision = [&](CPhysicsObject& self, CPhysicsObject& other) {
      if (++calls > 1) {
        pointsAfter = s.world.GetCollisionPointCount(&self);
        return;
      }
      CPhysicsObject* victim = destroySelf ? &self : &other;
      static_cast<SceneOwner*>(victim->owner)->body = nullptr;
      s.world.DestroyBody(victim);
    };
    s.Step(1);
    EXPECT_EQ(calls, 1) << destroySelf;
    EXPECT_EQ(pointsAfter, -1) << destroySelf;
    EXPECT_EQ(s.world.Engine()->GetBodyCount(), 1);
  }
}

}  // namespace
