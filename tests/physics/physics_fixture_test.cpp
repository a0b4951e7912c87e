#include "runtime/physics/physics_fixture.h"

#include <gtest/gtest.h>

#include <vector>

#include "physics_scene.h"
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

TEST(CPhysicsFixture, PolygonRefusesPointsPastTheLibraryLimitSilently) {
  DefGuard g;
  g.def->SetPolygonShape();
  // A regular octagon, clockwise in room terms (angles increasing with y down).
  for (int i = 0; i < CPhysicsFixture::kMaxPolygonPoints; ++i) {
    const float a = float(i) * 2 * 3.1415927f / float(CPhysicsFixture::kMaxPolygonPoints);
    ASSERT_TRUE(g.def->AddPoint(std::cos(a), std::sin(a))) << i;
  }
  EXPECT_EQ(RaisedErrorOf([&] { EXPECT_FALSE(g.def->AddPoint(0, 0)); }), "");
  EXPECT_EQ(int(g.def->Points().size()), CPhysicsFixture::kMaxPolygonPoints);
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
