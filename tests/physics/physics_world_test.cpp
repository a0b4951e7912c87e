/*
 * Steps small scenes built with PhysicsScene and compares where the boxes end up with figures
 * worked out by hand. Each step copies body positions into the SceneOwner records, and contacts
 * arrive as (self, other) entries in the scene's events unless a test installs its own
 * onCollision. Bodies meet only if their object numbers are listed as a pair, so contact tests
 * call Collide before they add boxes. Tests on resting contacts take a few steps first and judge
 * only a later one.
 */
#include "runtime/physics/physics_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "physics_scene.h"
#include "support/raised_error.h"

namespace {

// In pixels at 0.1 m a pixel, so it fits only scenes that keep the default scale.
constexpr float kRestGap = (2 * b2_polygonRadius - b2_linearSlop) / 0.1f;

// Objects 1 (ground) and 2 (box) collide with each other.
void Collide(PhysicsScene& s, std::vector<std::pair<int32_t, int32_t>> pairs) {
  // This replaces the whole list, so a scene must name all its pairs in one call.
  s.world.objects.collisionPairs = std::move(pairs);
}

// Semi-implicit Euler, as the engine integrates: after k world steps of dt from rest
// the drop is g dt^2 k (k + 1) / 2.
TEST(PhysicsWorldStep, FreeFallMatchesWorkedOutFiguresAtEachStepRate) {
  struct Case {
    int32_t updateSpeed, fps, gameSteps;
    float dt;
    // The total over the whole run, not per game step: 30 game steps at two world steps each give
    // 60.
    int32_t worldSteps;
  } cases[] = {
      {60, 60, 30, 1.0f / 60, 30},   // one world step per game step
      {120, 60, 30, 1.0f / 120, 60},  // two shorter ones
      {30, 60, 30, 1.0f / 60, 30},   // one step of half of 1/30 s
      {50, 60, 20, 1.0f / 60, 20},   // the last (only) step shortened to 1/60 s
  };
  for (const Case& c : cases) {
    PhysicsScene s(c.updateSpeed, 0.1f);
    SceneOwner& box = s.Box(2, 100, 0, 5, 5, 1);
    s.Step(c.gameSteps, c.fps);
    const double k = c.worldSteps;
    // For the first case this is 10 / 3600 * 30 * 31 / 2 = 1.292 m, or 12.92 pixels. The 120 case
    // covers the same half second in shorter steps and drops slightly less, 12.71 pixels, so the
    // step length matters to the result.
    const double dropMetres = 10.0 * double(c.dt) * double(c.dt) * k * (k + 1) / 2;
    EXPECT_NEAR(box.y, dropMetres / 0.1, 1e-2) << c.updateSpeed << "@" << c.fps;
    EXPECT_FLOAT_EQ(box.x, 100);
  }
}

TEST(PhysicsWorldStep, NoStepForZeroFpsOrWhilePaused) {
  PhysicsScene s;
  SceneOwner& box = s.Box(2, 0, 0, 5, 5, 1);
  s.Step(5, 0);
  EXPECT_EQ(box.y, 0);
  s.world.paused = true;
  s.Step(5);
  EXPECT_EQ(box.y, 0);
  // The body is checked as well as its owner, because an owner that was merely not synchronised
  // would also still read 0.
  EXPECT_EQ(box.body->Body()->GetPosition().y, 0);
}

TEST(PhysicsWorldStep, BoxComesToRestOnTheGround) {
  PhysicsScene s;
  Collide(s, {{1, 2}});
  s.Box(1, 100, 200, 100, 10, 0);  // static ground, top at y = 190
  SceneOwner& box = s.Box(2, 100, 100, 10, 10, 1);
  // Four seconds: the 80 pixel fall takes about 1.3 s, and the rest lets the box settle and fall
  // asleep.
  s.Step(240);
  // Polygons keep a skin of b2_polygonRadius each; contacts settle at the skins'
  // overlap of one linear slop: 0.015 m, 0.15 px at this scale.
  EXPECT_NEAR(box.y, 180 - kRestGap, 0.02);
  EXPECT_NEAR(box.angle, 0, 0.01);
  EXPECT_FALSE(box.body->Body()->IsAwake());
}

TEST(PhysicsWorldStep, StackOfThreeStandsStill) {
  PhysicsScene s;
  Collide(s, {{1, 2}, {2, 2}});
  s.Box(1, 100, 200, 200, 10, 0);
  SceneOwner* boxes[3];
  // The boxes are 20 pixels high and start half a pixel apart, the lowest 5 pixels above the
  // ground, so the stack has to close up before it can stand.
  for (int i = 0; i < 3; ++i) boxes[i] = &s.Box(2, 100, 175 - 20.5f * float(i), 10, 10, 1);
  s.Step(300);
  for (int i = 0; i < 3; ++i) {
    // Box i has i + 1 contacts beneath it, each adding one gap: the top box rests at 180 - 40 -
    // 0.45 = 139.55.
    EXPECT_NEAR(boxes[i]->y, 180 - 20 * i - kRestGap * float(i + 1), 0.1) << i;
    EXPECT_NEAR(boxes[i]->x, 100, 0.1) << i;
  }
}

TEST(PhysicsWorldStep, ObjectsWithoutACollisionPairPassThrough) {
  PhysicsScene s;
  Collide(s, {{1, 3}});  // the box's object 2 collides with nothing
  s.Box(1, 100, 200, 100, 10, 0);
  SceneOwner& box = s.Box(2, 100, 100, 10, 10, 1);
  s.Step(120);
  // Two seconds of free fall cover about 202 pixels, which puts the box near y = 302, far below
  // the ground's span of 190 to 210.
  EXPECT_GT(box.y, 300);
  EXPECT_TRUE(s.events.empty());
  EXPECT_EQ(box.body->categorySlot, -1);
}

TEST(PhysicsWorldContacts, RestingContactGivesOnePairOfEventsPerGameStep) {
  // At 120 a game step holds two world steps, yet the contact must still be reported once, not
  // once for each.
  for (int32_t speed : {60, 120}) {
    PhysicsScene s(speed);
    Collide(s, {{1, 2}});
    SceneOwner& ground = s.Box(1, 100, 200, 100, 10, 0);
    SceneOwner& box = s.Box(2, 100, 180, 10, 10, 1);
    s.Step(3);
    s.events.clear();
    s.Step(1);
    ASSERT_EQ(s.events.size(), 2u) << speed;
    // Instance A first with B as other, then the reverse.
    EXPECT_EQ(s.events[0].second, s.events[1].first);
    EXPECT_EQ(s.events[0].first, s.events[1].second);
    EXPECT_TRUE((s.events[0].first == &ground && s.events[0].second == &box) ||
                (s.events[0].first == &box && s.events[0].second == &ground));
  }
}

TEST(PhysicsWorldContacts, PairsAreDispatchedLastFirst) {
  PhysicsScene s;
  Collide(s, {{1, 2}, {1, 3}});
  s.Box(1, 200, 200, 200, 10, 0);
  SceneOwner& first = s.Box(2, 50, 180, 10, 10, 1);
  SceneOwner& second = s.Box(3, 300, 180, 10, 10, 1);
  s.Step(2);
  s.events.clear();
  s.Step(1);
  // Two pairs with one event per side: entries 0 and 1 come from one pair, 2 and 3 from the other.
  ASSERT_EQ(s.events.size(), 4u);
  // The pair that touched first in the step is recorded first and dispatched last.
  const bool firstLast = s.events[2].first == &first || s.events[2].second == &first;
  const bool secondFirst = s.events[0].first == &second || s.events[0].second == &second;
  EXPECT_EQ(firstLast, secondFirst);
}

TEST(PhysicsWorldContacts, SensorRaisesEventsOnlyWhenTheOverlapBegins) {
  PhysicsScene s;
  Collide(s, {{1, 2}});
  s.world.SetGravity(0, 0);
  CPhysicsFixture* def = CPhysicsFixture::Create();
  s.defs.push_back(def->id);
  // Given in metres, unlike the pixel extents of Box: 5 m is 50 pixels, so the smaller box lies
  // wholly inside the sensor from the first step.
  def->SetBoxShape(5, 5);
  def->sensor = true;
  s.Bind(*def, 1, 100, 100);
  SceneOwner& box = s.Box(2, 100, 100, 10, 10, 1);
  s.Step(1);
  EXPECT_EQ(s.events.size(), 2u);
  s.events.clear();
  s.Step(5);
  EXPECT_TRUE(s.events.empty());
  // With no gravity, any movement would have to come from the sensor pushing the box out.
  EXPECT_NEAR(box.y, 100, 1e-4);
}

TEST(PhysicsWorldContacts, CollisionQueriesDuringTheEvent) {
  PhysicsScene s;
  Collide(s, {{1, 2}});
  s.Box(1, 100, 200, 100, 10, 0);
  SceneOwner& box = s.Box(2, 100, 180, 10, 10, 1);
  s.Step(3);
  struct Seen {
    int32_t count = -1;
    float nx = 0, ny = 0, px = 0, py = 0;
    // Starts as true, and count as -1, so a side whose event never ran fails the checks below.
    bool pastEnd = true;
  } seen[2];
  int n = 0;
  s.world.onCollision = [&](CPhysicsObject& self, CPhysicsObject&) {
    Seen& v = seen[static_cast<SceneOwner*>(self.owner) == &box ? 1 : 0];
    v.count = s.world.GetCollisionPointCount(&self);
    s.world.GetCollisionNormal(&self, 0, &v.nx, &v.ny);
    s.world.GetCollisionPoint(&self, 0, &v.px, &v.py);
    float x, y;
    // Valid indices end at count - 1, so asking for index count must be refused.
    v.pastEnd = s.world.GetCollisionPoint(&self, v.count, &x, &y);
    ++n;
  };
  s.Step(1);
  ASSERT_EQ(n, 2);
  for (const Seen& v : seen) {
    EXPECT_EQ(v.count, 2);
    EXPECT_FALSE(v.pastEnd);
    EXPECT_NEAR(v.py, 190, 0.2);
    // A box lying flat touches at its two lower corners, x = 90 and x = 110; either may be point
    // 0.
    EXPECT_NEAR(std::fabs(v.px - 100), 10, 0.2);
  }
  // Each side's normal points at the other: the ground's down the room, the box's up.
  EXPECT_NEAR(seen[0].ny, -1, 1e-4);
  // Room y grows downwards, so the box's +1 points at the ground under it and the ground's -1 at
  // the box above.
  EXPECT_NEAR(seen[1].ny, 1, 1e-4);
  // Outside an event nothing is current.
  EXPECT_EQ(s.world.GetCollisionPointCount(box.body), 0);
}

TEST(PhysicsWorldStep, SameSceneTwiceGivesIdenticalBytes) {
  auto run = [] {
    PhysicsScene s;
    Collide(s, {{1, 2}, {2, 2}});
    s.Box(1, 200, 300, 200, 10, 0);
    for (int i = 0; i < 12; ++i) s.Box(2, 100 + 17.0f * float(i % 5), 250 - 22.0f * float(i), 8, 8, 1 + 0.1f * i);
    s.Step(200);
    std::vector<float> out;
    for (const SceneOwner& o : s.owners) out.insert(out.end(), {o.x, o.y, o.angle});
    return out;
  };
  const std::vector<float> a = run(), b = run();
  ASSERT_EQ(a.size(), b.size());
  // Compared as bytes, without a tolerance, so a difference in the last bit of one float fails.
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

TEST(PhysicsWorldStep, DestroyedOwnersLoseTheirBodiesBeforeTheStep) {
  PhysicsScene s;
  SceneOwner& box = s.Box(2, 0, 0, 5, 5, 1);
  // Setting the flag removes nothing by itself; the next step does.
  box.body->ownerDestroyed = true;
  s.Step(1);
  EXPECT_EQ(s.world.Engine()->GetBodyCount(), 0);
}

TEST(PhysicsWorldGravity, ZeroGravityLeavesSleepersAsleepAnyOtherWakesThem) {
  PhysicsScene s;
  SceneOwner& box = s.Box(2, 0, 0, 5, 5, 1);
  box.body->Body()->SetAwake(false);
  s.world.SetGravity(0, 0);
  EXPECT_FALSE(box.body->Body()->IsAwake());
  s.world.SetGravity(0, 0.1f);
  EXPECT_TRUE(box.body->Body()->IsAwake());
}

TEST(PhysicsWorldCopy, KeepsSettingsAndGravityButNoBodies) {
  // Both values differ from the scene's defaults of 60 and 0.1, so a copy that fell back on those
  // would show.
  PhysicsScene s(120, 0.05f);
  s.world.iterations = 4;
  s.world.SetGravity(1, 2);
  s.Box(2, 0, 0, 5, 5, 1);
  CPhysicsWorld copy(s.world);
  EXPECT_EQ(copy.updateSpeed, 120);
  EXPECT_EQ(copy.iterations, 4);
  EXPECT_FLOAT_EQ(copy.scale, 0.05f);
  EXPECT_EQ(copy.Engine()->GetGravity().y, 2);
  EXPECT_EQ(copy.Engine()->GetBodyCount(), 0);
}

}  // namespace
