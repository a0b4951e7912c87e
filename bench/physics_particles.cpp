// Physics particles per frame against Box2D bodies of the same count: a tank of
// 1,000 water particles settled in it, stepped frame by frame, beside a tank of
// 1,000 small Box2D circles of the particle's size, stepped by Box2D alone in the
// same run. Both tanks have the same walls and gravity; the ratio is what a
// particle costs against a body.
#include <box2d/box2d.h>

#include <cstdio>

#include "harness.h"
#include "runtime/physics/particles/particle_system.h"

namespace {

constexpr int kCount = 1000;
constexpr float kRadius = 0.05f;
constexpr float kDt = 1.0f / 60;

// A tank 4 m wide: floor at y = 0, walls at x = +-2 (y grows down).
void Tank(b2World& world) {
  b2BodyDef def;
  b2Body* body = world.CreateBody(&def);
  b2PolygonShape shape;
  shape.SetAsBox(2.5f, 0.5f, b2Vec2(0, 0.5f), 0);
  body->CreateFixture(&shape, 0);
  shape.SetAsBox(0.5f, 3, b2Vec2(-2.5f, -3), 0);
  body->CreateFixture(&shape, 0);
  shape.SetAsBox(0.5f, 3, b2Vec2(2.5f, -3), 0);
  body->CreateFixture(&shape, 0);
}

// Where the k-th of the count starts: rows of 40 spaced like the lattice.
b2Vec2 Place(int k) {
  const float spacing = 0.75f * 2 * kRadius;
  return b2Vec2(-1.5f + float(k % 40) * spacing, -0.1f - float(k / 40) * spacing);
}

}  // namespace

int main() {
  b2World liquidWorld(b2Vec2(0, 10));
  Tank(liquidWorld);
  CPhysicsParticles particles(&liquidWorld);
  particles.SetRadius(kRadius);
  for (int k = 0; k < kCount; ++k) {
    ParticleDef def;
    def.position = Place(k);
    particles.CreateParticle(def);
  }

  b2World bodyWorld(b2Vec2(0, 10));
  Tank(bodyWorld);
  b2CircleShape circle;
  circle.m_radius = kRadius;
  for (int k = 0; k < kCount; ++k) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position = Place(k);
    bodyWorld.CreateBody(&def)->CreateFixture(&circle, 1);
  }

  // Both settle first, so the frames measured are those of a resting tank.
  for (int i = 0; i < 120; ++i) {
    liquidWorld.Step(kDt, 8, 3);
    particles.Step(kDt);
    bodyWorld.Step(kDt, 8, 3);
  }
  constexpr int kFrames = 30;
  auto liquid = [&] {
    for (int i = 0; i < kFrames; ++i) {
      liquidWorld.Step(kDt, 8, 3);
      particles.Step(kDt);
    }
    bench::keep(particles.Positions()[0].y);
  };
  auto bodies = [&] {
    for (int i = 0; i < kFrames; ++i) bodyWorld.Step(kDt, 8, 3);
    bench::keep(bodyWorld.GetBodyCount());
  };
  const auto [ours, box2d] = bench::paired_ns_per_op(liquid, bodies, kFrames, 5);
  std::printf("%d particles against %d Box2D circle bodies, per frame (60 Hz)\n", kCount, kCount);
  bench::report("particles: one frame", ours, "Box2D bodies: one frame", box2d);
  return 0;
}
