// Stepping 1,000 bodies per frame through the runtime's world (sub-steps, contact
// gathering, owner synchronising, event dispatch) against the same scene stepped
// by Box2D alone in the same run: the ratio is the runtime's overhead.
#include <box2d/box2d.h>

#include <cstdio>
#include <vector>

#include "harness.h"
#include "runtime/physics/physics_fixture.h"
#include "runtime/physics/physics_world.h"

namespace {

constexpr int kBodies = 1000;
constexpr float kScale = 0.1f;

struct Owner {
  CPhysicsObject* body = nullptr;
  float x = 0, y = 0, angle = 0;
};

float X(int i) { return 20.0f + float(i % 50) * 25.0f; }
float Y(int i) { return 20.0f + float(i / 50) * 25.0f; }

}  // namespace

int main() {
  // Ours: boxes of objects 1 over a ground of object 0, colliding with each other.
  CPhysicsWorld ours(60, kScale);
  ours.objects.collisionPairs = {{0, 1}, {1, 1}};
  std::vector<Owner> owners(kBodies + 1);
  ours.onSynchronise = [](CPhysicsObject& b) {
    auto* o = static_cast<Owner*>(b.owner);
    o->x = b.ownerX;
    o->y = b.ownerY;
    o->angle = b.ownerImageAngle;
  };
  long events = 0;
  ours.onCollision = [&events](CPhysicsObject&, CPhysicsObject&) { ++events; };
  CPhysicsFixture* ground = CPhysicsFixture::Create();
  ground->SetBoxShape(700 * kScale, 10 * kScale);
  ours.BindFixture(*ground, &owners[0].body, &owners[0], 0, 640, 600, 0, false, 0, 0);
  CPhysicsFixture* box = CPhysicsFixture::Create();
  box->SetBoxShape(8 * kScale, 8 * kScale);
  box->density = 1;
  for (int i = 0; i < kBodies; ++i) {
    Owner& o = owners[size_t(i + 1)];
    ours.BindFixture(*box, &o.body, &o, 1, X(i), Y(i), 0, false, 0, 0);
  }

  // Box2D alone: the same bodies, shapes and step.
  b2World plain(b2Vec2(0, 10));
  {
    b2BodyDef gd;
    gd.position.Set(640 * kScale, 600 * kScale);
    b2PolygonShape gs;
    gs.SetAsBox(700 * kScale, 10 * kScale);
    plain.CreateBody(&gd)->CreateFixture(&gs, 0);
    b2PolygonShape bs;
    bs.SetAsBox(8 * kScale, 8 * kScale);
    for (int i = 0; i < kBodies; ++i) {
      b2BodyDef bd;
      bd.type = b2_dynamicBody;
      bd.position.Set(X(i) * kScale, Y(i) * kScale);
      plain.CreateBody(&bd)->CreateFixture(&bs, 1);
    }
  }

  auto stepOurs = [&] { ours.Step(60); };
  auto stepPlain = [&] {
    plain.Step(1.0f / 60, 10, 10);
    plain.ClearForces();
  };
  const auto [a, b] = bench::paired_ns_per_op(stepOurs, stepPlain, 1, 31);
  bench::report("1000 bodies, one game step", a, "Box2D step alone", b);
  std::printf("per frame: %.3f ms (Box2D alone %.3f ms), %ld collision events\n", a / 1e6, b / 1e6, events);
  bench::keep(owners[5].y);
  CPhysicsFixture::Delete(ground->id);
  CPhysicsFixture::Delete(box->id);
  return 0;
}
