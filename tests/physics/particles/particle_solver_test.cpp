// Particle scenes against figures worked out by hand: a box of water settling
// in a tank to the height its area gives, a rigid group hitting a free body
// (momentum kept, the pair moving on together), shapes kept by rigid and
// elastic groups, walls, and what the behaviour flags do to two close particles.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>

#include "runtime/physics/particles/particle_system.h"

namespace {

constexpr float kDt = 1.0f / 60;

// Radius 0.1: diameter 0.2, lattice spacing 0.15.
struct Scene {
  explicit Scene(b2Vec2 gravity) : world(gravity), particles(&world) { particles.SetRadius(0.1f); }

  b2Body* StaticBox(float x, float y, float hw, float hh) { return Box(b2_staticBody, x, y, hw, hh, 0); }
  b2Body* Box(b2BodyType type, float x, float y, float hw, float hh, float density) {
    b2BodyDef def;
    def.type = type;
    def.position.Set(x, y);
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape shape;
    shape.SetAsBox(hw, hh);
    body->CreateFixture(&shape, density);
    return body;
  }
  CPhysicsParticleGroup* Group(float x, float y, float hw, float hh, uint32_t groupFlags = 0, uint32_t flags = 0,
                               b2Vec2 velocity = b2Vec2(0, 0)) {
    ParticleGroupDef def;
    def.position.Set(x, y);
    def.groupFlags = groupFlags;
    def.flags = flags;
    def.linearVelocity = velocity;
    def.shape.kind = ParticleShape::Kind::Box;
    def.shape.halfWidth = hw;
    def.shape.halfHeight = hh;
    return particles.CreateGroup(def);
  }
  void Step(int32_t steps) {
    for (int32_t i = 0; i < steps; ++i) {
      world.Step(kDt, 8, 3);
      particles.Step(kDt);
    }
  }
  float MaxSpeed() const {
    float speed = 0;
    for (int32_t i = 0; i < particles.Count(); ++i) speed = std::max(speed, particles.Velocities()[i].Length());
    return speed;
  }

  b2World world;
  CPhysicsParticles particles;
};

TEST(ParticleScenes, ABoxOfWaterSettlesToTheHeightItsAreaGives) {
  // A tank 2 m wide: floor top at y = 0, walls inside at x = -1 and x = 1 (y grows down).
  Scene s(b2Vec2(0, 10));
  s.StaticBox(0, 0.5f, 2, 0.5f);
  s.StaticBox(-1.5f, -2, 0.5f, 3);
  s.StaticBox(1.5f, -2, 0.5f, 3);
  // A block of 9 x 9 particles 1.2 m across, dropped from 1 m up.
  CPhysicsParticleGroup* water = s.Group(0, -1.6f, 0.6f, 0.6f);
  const int32_t n = water->Count();
  ASSERT_EQ(n, 81);
  s.Step(600);

  // Each particle keeps about the area of its lattice cell, 0.15 x 0.15, so the
  // water spreads over the 2 m floor (less a radius at each wall) to a depth of
  // 81 x 0.0225 / 1.8 = 1.01 m, the top row's centres a radius below the surface.
  const float depth = float(n) * 0.15f * 0.15f / 1.8f;
  float top = 0, left = 1, right = -1, lowest = -10;
  for (int32_t i = 0; i < n; ++i) {
    const b2Vec2 p = s.particles.Positions()[i];
    top = std::min(top, p.y);
    lowest = std::max(lowest, p.y);
    left = std::min(left, p.x);
    right = std::max(right, p.x);
  }
  EXPECT_LT(s.MaxSpeed(), 0.1f) << "still moving";
  EXPECT_LT(lowest, 0.0f) << "a particle sank into the floor";
  EXPECT_GT(left, -1.0f);
  EXPECT_LT(right, 1.0f);
  EXPECT_LT(left, -0.8f) << "not spread to the left wall";
  EXPECT_GT(right, 0.8f) << "not spread to the right wall";
  EXPECT_NEAR(-(top - 0.1f), depth, 0.15f * depth);
}

TEST(ParticleScenes, ARigidGroupHittingAFreeBodyHandsOverItsMomentum) {
  // No gravity: a 1 x 1 m box of density 1 (1 kg) at rest, and a rigid 5 x 5
  // group (25 x 0.0225 = 0.5625 kg) at 5 m/s heading for it.
  Scene s(b2Vec2(0, 0));
  b2Body* body = s.Box(b2_dynamicBody, 0, 0, 0.5f, 0.5f, 1);
  CPhysicsParticleGroup* group = s.Group(-1.5f, 0, 0.3f, 0.3f, kParticleGroupRigid, 0, b2Vec2(5, 0));
  ASSERT_EQ(group->Count(), 25);
  const float groupMass = group->Mass();
  ASSERT_NEAR(groupMass, 0.5625f, 1e-4f);
  ASSERT_NEAR(body->GetMass(), 1.0f, 1e-4f);
  s.Step(90);

  // Momentum 0.5625 x 5 = 2.8125 before; after a collision that does not bounce
  // both move on at 2.8125 / 1.5625 = 1.8 m/s.
  const float before = groupMass * 5;
  const float after = groupMass * group->LinearVelocity().x + body->GetMass() * body->GetLinearVelocity().x;
  EXPECT_NEAR(after, before, 0.02f * before);
  EXPECT_NEAR(groupMass * group->LinearVelocity().y + body->GetMass() * body->GetLinearVelocity().y, 0, 0.02f);
  EXPECT_NEAR(body->GetLinearVelocity().x, 1.8f, 0.3f);
  EXPECT_LE(group->LinearVelocity().x, body->GetLinearVelocity().x + 0.05f) << "the group passed through the body";
  EXPECT_LT(group->Centre().x + 0.3f, body->GetPosition().x - 0.5f + 0.05f);
}

// Distances between every pair of a group's particles.
std::vector<float> Distances(const CPhysicsParticles& p, const CPhysicsParticleGroup* g) {
  std::vector<float> out;
  for (int32_t i = g->First(); i < g->First() + g->Count(); ++i) {
    for (int32_t j = i + 1; j < g->First() + g->Count(); ++j) {
      out.push_back(b2Distance(p.Positions()[i], p.Positions()[j]));
    }
  }
  return out;
}

TEST(ParticleScenes, RigidAndElasticGroupsKeepTheirShapeWhenTheyLand) {
  const struct {
    const char* name;
    uint32_t groupFlags, flags;
    float tolerance;  // of the largest change of a distance, in metres
  } cases[] = {
      {"rigid", kParticleGroupRigid, 0, 0.01f},
      {"elastic", 0, kParticleElastic, 0.05f},
  };
  for (const auto& c : cases) {
    Scene s(b2Vec2(0, 10));
    s.StaticBox(0, 0.5f, 5, 0.5f);
    CPhysicsParticleGroup* g = s.Group(0, -1, 0.45f, 0.3f, c.groupFlags, c.flags);
    const std::vector<float> before = Distances(s.particles, g);
    s.Step(240);
    const std::vector<float> after = Distances(s.particles, g);
    float worst = 0;
    for (size_t k = 0; k < before.size(); ++k) worst = std::max(worst, std::fabs(after[k] - before[k]));
    EXPECT_LT(worst, c.tolerance) << c.name;
    EXPECT_NEAR(g->Centre().y, -0.1f - 0.3f, 0.05f) << c.name << ": resting on the floor";
  }
}

TEST(ParticleScenes, WallParticlesHoldWhatFallsOnThem) {
  Scene s(b2Vec2(0, 10));
  // A row of wall particles 10 m long at y = 0 and a 3 x 3 drop 1 m above it.
  CPhysicsParticleGroup* wall = s.Group(0, 0, 5, 0, 0, kParticleWall);
  CPhysicsParticleGroup* drop = s.Group(0, -1, 0.15f, 0.15f);
  const b2Vec2 wallStart = s.particles.Positions()[wall->First()];
  s.Step(300);
  EXPECT_EQ(s.particles.Positions()[wall->First()].x, wallStart.x);
  EXPECT_EQ(s.particles.Positions()[wall->First()].y, wallStart.y);
  // The drop spreads along the row (nothing holds it sideways) but stays on it:
  // every particle about a diameter above the row's centres, none falling.
  for (int32_t i = drop->First(); i < drop->First() + drop->Count(); ++i) {
    EXPECT_LT(s.particles.Positions()[i].y, -0.1f) << i;
    EXPECT_GT(s.particles.Positions()[i].y, -0.5f) << i;
    EXPECT_LT(std::fabs(s.particles.Velocities()[i].y), 0.1f) << i;
  }
}

// Two particles a quarter diameter apart, no gravity; the second moving
// sideways at the given speed.
void Pair(Scene& s, uint32_t flags, float sideways) {
  ParticleDef def;
  def.flags = flags;
  s.particles.CreateParticle(def);
  def.position.Set(0.05f, 0);
  def.velocity.Set(0, sideways);
  s.particles.CreateParticle(def);
  for (int k = 0; k < 30; ++k) s.particles.Step(kDt);
}

TEST(ParticleScenes, OnlyPowderPartsALonePairAtRest) {
  const struct {
    const char* name;
    uint32_t flags;
    bool parted;  // pushed out beyond the lattice spacing
  } cases[] = {
      // A lone pair is not crowded: water has no pressure to part it.
      {"water", 0, false},
      {"viscous", kParticleViscous, false},
      // Grains part once they are crowded closer than the lattice spacing.
      {"powder", kParticlePowder, true},
  };
  for (const auto& c : cases) {
    Scene s(b2Vec2(0, 0));
    Pair(s, c.flags, 0);
    const float gap = b2Distance(s.particles.Positions()[0], s.particles.Positions()[1]);
    EXPECT_EQ(gap > 0.14f, c.parted) << c.name << ": gap " << gap;
    EXPECT_NEAR(s.particles.Velocities()[0].x + s.particles.Velocities()[1].x, 0, 1e-4f) << c.name;
  }
}

TEST(ParticleScenes, ViscousNeighboursShareTheirVelocity) {
  const struct {
    const char* name;
    uint32_t flags;
    bool shared;
  } cases[] = {
      {"water", 0, false},
      {"viscous", kParticleViscous, true},
  };
  for (const auto& c : cases) {
    Scene s(b2Vec2(0, 0));
    Pair(s, c.flags, 1);
    const float spread = std::fabs(s.particles.Velocities()[1].y - s.particles.Velocities()[0].y);
    EXPECT_EQ(spread < 0.1f, c.shared) << c.name << ": spread " << spread;
    EXPECT_NEAR(s.particles.Velocities()[0].y + s.particles.Velocities()[1].y, 1, 1e-4f) << c.name;
  }
}

}  // namespace
