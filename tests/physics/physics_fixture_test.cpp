#include "runtime/physics/physics_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physics_scene.h"
#include "runtime/physics/physics_checks.h"
#include "support/raised_error.h"

namespace {

struct DefGuard {
  CPhysicsFixture* def = CPhysicsFixture::Create();
  ~DefGuard() { CPhysicsFixture::Delete(def->id); }
};

TEST(CPhysicsFixture, PolygonPointsMustStayConvexAndClockwiseInRoomTerms) {
  struct Case {
    const char* name;
    std::vector<b2Vec2> points;
    bool lastAccepted;
  } cases[] = {
      {"clockwise triangle", {{0, 0}, {10, 0}, {10, 10}}, true},
      {"anti-clockwise triangle", {{0, 0}, {10, 10}, {10, 0}}, false},
      {"clockwise square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
      {"concave dent", {{0, 0}, {10, 0}, {10, 10}, {5, 2}, {0, 10}}, false},
  };
  for (const Case& c : cases) {
    DefGuard g;
    g.def->SetPolygonShape();
    std::string error;
    bool last = false;
    for (const b2Vec2& p : c.points) {
      last = false;  // stays false when the call raises
      error = RaisedErrorOf([&] { last = g.def->AddPoint(p.x, p.y); });
    }
    EXPECT_EQ(last, c.lastAccepted) << c.name;
    if (c.lastAccepted) {
      EXPECT_EQ(error, "") << c.name;
    } else {
      EXPECT_EQ(error, "ERROR: The polygon shape for fixture " + std::to_string(g.def->id) +
                           " is concave or ordered anti-clockwise")
          << c.name;
    }
    // A refused point stays in the list.
    EXPECT_EQ(g.def->Points().size(), c.points.size()) << c.name;
  }
}

TEST(CPhysicsFixture, AddPointWithoutShapeRaisesAndOnOtherShapesRefuses) {
  DefGuard g;
  EXPECT_EQ(RaisedErrorOf([&] { g.def->AddPoint(1, 1); }),
            "physics_fixture_add_point called without shape having been set");
  g.def->SetCircleShape(1);
  EXPECT_FALSE(g.def->AddPoint(1, 1));
  g.def->SetBoxShape(1, 1);
  EXPECT_FALSE(g.def->AddPoint(1, 1));
}

// count points on a circle of the radius (metres), clockwise in room terms.
void AddCircle(CPhysicsFixture* def, int count, float radius) {
  for (int i = 0; i < count; ++i) {
    const float a = float(i) * 2 * 3.1415927f / float(count);
    ASSERT_TRUE(def->AddPoint(radius * std::cos(a), radius * std::sin(a))) << i;
  }
}

TEST(CPhysicsFixture, PolygonTakesUpToThirtyTwoPointsAndRefusesMoreSilently) {
  DefGuard g;
  g.def->SetPolygonShape();
  AddCircle(g.def, 32, 1);
  EXPECT_EQ(RaisedErrorOf([&] { EXPECT_FALSE(g.def->AddPoint(0, 0)); }), "");
  EXPECT_EQ(g.def->Points().size(), 32u);
}

// The library takes eight points to a shape: a larger polygon binds as convex
// pieces under one fixture id, with every point kept.
TEST(PhysicsBinding, LargePolygonsBindWholeAsPiecesOfOneFixture) {
  for (int count : {8, 9, 12, 32}) {
    SCOPED_TRACE(count);
    PhysicsScene s;
    s.world.SetGravity(0, 0);
    DefGuard g;
    g.def->SetPolygonShape();
    AddCircle(g.def, count, 2);
    g.def->density = 1;
    SceneOwner o;
    ASSERT_EQ(s.world.BindFixture(*g.def, &o.body, &o, 0, 0, 0, 0, false, 0, 0), 0);
    int pieces = 0;
    for (b2Fixture* f = o.body->Body()->GetFixtureList(); f != nullptr; f = f->GetNext()) {
      ++pieces;
      EXPECT_LE(static_cast<b2PolygonShape*>(f->GetShape())->m_count, b2_maxPolygonVertices);
    }
    EXPECT_EQ(pieces, count <= 8 ? 1 : (count - 2 + 5) / 6);
    // The whole area has mass: a regular polygon of radius r has n r^2 sin(2 pi / n) / 2.
    const float area = 0.5f * float(count) * 4 * std::sin(2 * 3.1415927f / float(count));
    EXPECT_NEAR(o.body->Body()->GetMass(), area, area * 1e-4);
    // Every point is on the outline: a ray along the x axis meets the first at x = 2 m.
    float nx = 0, ny = 0, fraction = 0;
    ASSERT_TRUE(o.body->RayCast(50, 0, 0, 0, 1, &nx, &ny, &fraction));  // room pixels at 0.1 m each
    EXPECT_NEAR(5 - 5 * fraction, 2, 1e-4);
    // Density reaches every piece; removing the fixture removes them all.
    o.body->SetDensity(0, 2);
    EXPECT_NEAR(o.body->Body()->GetMass(), 2 * area, area * 2e-4);
    EXPECT_NEAR(o.body->GetDensity(0), 2, 0);
    EXPECT_TRUE(o.body->RemoveFixture(0));
    EXPECT_EQ(o.body->Body()->GetFixtureList(), nullptr);
  }
}

// A sensor that a large polygon overlaps as a whole meets every piece, and
// still raises one pair of collision events.
TEST(PhysicsBinding, PiecesOfOneFixtureMakeOneCollisionPair) {
  PhysicsScene s;
  s.world.objects.collisionPairs = {{1, 2}};
  s.world.SetGravity(0, 0);
  DefGuard sensor;
  sensor.def->SetBoxShape(5, 5);
  sensor.def->sensor = true;
  s.Bind(*sensor.def, 1, 100, 100);
  DefGuard g;
  g.def->SetPolygonShape();
  AddCircle(g.def, 20, 2);
  g.def->density = 1;
  s.Bind(*g.def, 2, 100, 100);
  int pieces = 0;
  for (const b2Fixture* f = s.owners.back().body->Body()->GetFixtureList(); f != nullptr; f = f->GetNext()) ++pieces;
  ASSERT_GT(pieces, 1);
  s.Step(1);
  EXPECT_EQ(s.events.size(), 2u);
}

// Points that span no area never reach the library (which would stop the
// program): the binding is refused, silently unless physics_debug is on.
TEST(PhysicsBinding, PolygonsWithoutAreaAreRefusedThroughTheCheckHook) {
  PhysicsScene s;
  DefGuard g;
  g.def->SetPolygonShape();
  for (float x : {0.0f, 1.0f, 2.0f, 3.0f}) g.def->AddPoint(x, 0);  // collinear: convex enough to add
  SceneOwner o;
  EXPECT_EQ(RaisedErrorOf([&] { EXPECT_EQ(s.world.BindFixture(*g.def, &o.body, &o, 0, 0, 0, 0, false, 0, 0), -1); }),
            "");
  EXPECT_EQ(o.body, nullptr);
  Physics_SetDebug(true);
  EXPECT_EQ(RaisedErrorOf([&] { s.world.BindFixture(*g.def, &o.body, &o, 0, 0, 0, 0, false, 0, 0); }),
            "area > b2_epsilon");
  Physics_SetDebug(false);
  EXPECT_EQ(s.world.Engine()->GetBodyCount(), 0);
}

TEST(CPhysicsFixture, BindingTooFewOrBadPointsNeverReachesTheEngine) {
  PhysicsScene s;
  DefGuard g;
  g.def->SetPolygonShape();
  g.def->AddPoint(0, 0);
  g.def->AddPoint(1, 0);
  SceneOwner o;
  EXPECT_EQ(RaisedErrorOf([&] { s.world.BindFixture(*g.def, &o.body, &o, 0, 0, 0, 0, false, 0, 0); }),
            "Too few vertices in polygon shape fixture for obj");
  // With errors swallowed the binding carries on without a body.
  g_CodeErrorSwallow = true;
  EXPECT_EQ(s.world.BindFixture(*g.def, &o.body, &o, 0, 0, 0, 0, false, 0, 0), -1);
  g_CodeErrorSwallow = false;
  EXPECT_EQ(o.body, nullptr);
  EXPECT_EQ(s.world.Engine()->GetBodyCount(), 0);

  DefGuard empty;
  EXPECT_EQ(RaisedErrorOf([&] { s.world.BindFixture(*empty.def, &o.body, &o, 0, 0, 0, 0, false, 0, 0); }),
            "No fixture shape data present for obj\n");
}

TEST(CPhysicsFixture, RegistryIdsAreNeverReusedAndDeleteReportsUnknownIds) {
  CPhysicsFixture* a = CPhysicsFixture::Create();
  const int32_t first = a->id;
  EXPECT_TRUE(CPhysicsFixture::Delete(first));
  EXPECT_FALSE(CPhysicsFixture::Delete(first));
  EXPECT_EQ(CPhysicsFixture::Find(first), nullptr);
  CPhysicsFixture* b = CPhysicsFixture::Create();
  EXPECT_GT(b->id, first);
  CPhysicsFixture::Delete(b->id);
}

TEST(PhysicsBinding, OneDefinitionBindsManyTimesAndIsLeftUnchanged) {
  PhysicsScene s;
  DefGuard g;
  g.def->SetCircleShape(1);
  g.def->density = 1;
  SceneOwner o;
  o.x = 50;
  EXPECT_EQ(s.world.BindFixture(*g.def, &o.body, &o, 0, 50, 0, 0, false, 10, 0), 0);
  // The fixture sits 10 px (1 m) from the body origin; the definition stays centred.
  EXPECT_NEAR(static_cast<b2CircleShape*>(o.body->Body()->GetFixtureList()->GetShape())->m_p.x, 1, 1e-6);
  EXPECT_EQ(static_cast<b2CircleShape*>(g.def->Shape())->m_p.x, 0);
  g.def->density = 0;  // the second binding keeps the body dynamic
  EXPECT_EQ(s.world.BindFixture(*g.def, &o.body, &o, 0, 50, 0, 0, false, 0, 0), 1);
  EXPECT_EQ(o.body->Body()->GetType(), b2_dynamicBody);
  EXPECT_EQ(o.body->Fixtures().size(), 2u);
}

TEST(PhysicsBinding, PlacingAtTheOffsetKeepsItForSynchronising) {
  PhysicsScene s;
  s.world.SetGravity(0, 0);
  DefGuard g;
  g.def->SetBoxShape(1, 1);
  g.def->density = 1;
  SceneOwner o;
  s.world.BindFixture(*g.def, &o.body, &o, 0, 100, 100, 90, true, 10, 0);
  // Image angle 90 is a body angle of -pi/2: the offset (10, 0) turns to (0, -10).
  EXPECT_NEAR(o.body->Body()->GetPosition().x, 10.0, 1e-4);
  EXPECT_NEAR(o.body->Body()->GetPosition().y, 11.0, 1e-4);
  s.Step(1);
  EXPECT_NEAR(o.x, 100, 1e-3);
  EXPECT_NEAR(o.y, 100, 1e-3);
  EXPECT_NEAR(o.angle, 90, 1e-3);
}

TEST(PhysicsCategories, ChildrenShareTheParentsSlotOnlyWithAsManyPairs) {
  PhysicsScene s;
  // 10 is 11's parent and 12's parent; 11 has as many pairs as 10, 12 has more.
  s.world.objects.collisionPairs = {{10, 20}, {11, 20}, {12, 20}, {12, 21}};
  s.world.objects.parentOf = [](int32_t o) { return o == 11 || o == 12 ? 10 : -1; };
  const int32_t parent = s.world.AssignCollisionCategory(10);
  EXPECT_EQ(s.world.AssignCollisionCategory(11), parent);
  EXPECT_NE(s.world.AssignCollisionCategory(12), parent);
  EXPECT_EQ(s.world.AssignCollisionCategory(30), -1);  // no pairs at all
}

TEST(PhysicsCategories, MasksJoinPartnersBothWaysAndTheTableFillsAt32) {
  PhysicsScene s;
  for (int32_t i = 0; i < 33; ++i) s.world.objects.collisionPairs.emplace_back(100 + i, 100 + i);
  s.world.objects.collisionPairs.emplace_back(100, 101);
  const int32_t a = s.world.AssignCollisionCategory(100);
  const int32_t b = s.world.AssignCollisionCategory(101);
  EXPECT_EQ(s.world.Category(a).mask & s.world.Category(b).category, s.world.Category(b).category);
  EXPECT_EQ(s.world.Category(b).mask & s.world.Category(a).category, s.world.Category(a).category);
  for (int32_t i = 2; i < 32; ++i) s.world.AssignCollisionCategory(100 + i);
  EXPECT_EQ(s.world.Category(31).category, 0xFFFFFFFF80000000ull);
  EXPECT_EQ(RaisedErrorOf([&] { s.world.AssignCollisionCategory(132); }),
            "Unable to assign a collision category for object obj.\nConsider using parenting to reduce collision "
            "overheads where possible.");
}

}  // namespace
