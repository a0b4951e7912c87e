#include "runtime/physics/physics_debug_draw.h"

#include <gtest/gtest.h>

#include <cmath>

#include "physics_scene.h"

namespace {

TEST(PhysicsDebugDraw, ScriptFlagsMapToTheEngineBitsAndOthersAreIgnored) {
  const struct {
    uint32_t flags, bits;
  } cases[] = {
      {1, b2Draw::e_shapeBit},
      {2, b2Draw::e_jointBit},
      {4, b2Draw::e_centerOfMassBit},
      {8, b2Draw::e_aabbBit},
      {64, b2Draw::e_pairBit},
      {16, 0},
      {32, 0},
      {65, b2Draw::e_shapeBit | b2Draw::e_pairBit},
      {0xFFFFFFFF, b2Draw::e_shapeBit | b2Draw::e_jointBit | b2Draw::e_centerOfMassBit | b2Draw::e_aabbBit |
                       b2Draw::e_pairBit},
  };
  for (const auto& c : cases) EXPECT_EQ(Physics_DebugDrawBits(c.flags), c.bits) << c.flags;
}

}  // namespace

namespace {

// A large polygon's pieces show as the one outline the script gave; two boxes
// side by side keep the edge they both have.
TEST(PhysicsDebugDraw, TheInstanceViewOutlinesLargePolygonsWhole) {
  PhysicsScene s;
  CPhysicsFixture* def = CPhysicsFixture::Create();
  s.defs.push_back(def->id);
  def->SetPolygonShape();
  for (int i = 0; i < 12; ++i) {
    const float a = float(i) * 2 * 3.1415927f / 12;
    def->AddPoint(2 * std::cos(a), 2 * std::sin(a));
  }
  SceneOwner& round = s.Bind(*def, 1, 0, 0);
  EXPECT_EQ(Physics_DebugPolygonEdges(*round.body, 10).size(), 12u);
  SceneOwner& pair = s.Box(2, 100, 0, 5, 5, 0);
  CPhysicsFixture* box = CPhysicsFixture::Create();
  s.defs.push_back(box->id);
  box->SetBoxShape(0.5f, 0.5f);
  s.world.BindFixture(*box, &pair.body, &pair, 2, 100, 0, 0, false, 10, 0);  // a second box to the right
  EXPECT_EQ(Physics_DebugPolygonEdges(*pair.body, 10).size(), 8u);
}

}  // namespace
