/*
 * Runs a Box2D world together with its particle system and reports the results to the owners of
 * the bodies through callbacks. Step drops bodies whose owners are gone, advances the simulation
 * in sub-steps, copies positions back in pixels and only then sends out collisions. Contacts are
 * queued by the listener while Box2D is solving and taken off the queue by DispatchCollisions. The
 * collision queries read the record being dispatched at that moment, so they have answers only
 * inside a collision callback.
 */
#include "runtime/physics/physics_world.h"

#include <cmath>

#include "runtime/physics/physics_debug_draw.h"
#include "runtime/physics/physics_joints.h"

// Sensor contacts are recorded once, when they begin; solid ones after every
// solve in which they touch (so a resting contact is seen every world step).
class CPhysicsWorld::Listener final : public b2ContactListener {
 public:
  explicit Listener(CPhysicsWorld* world) : m_world(world) {}
  void BeginContact(b2Contact* contact) override {
    // Box2D does not solve sensor contacts, so PostSolve never reports them. Solid contacts are
    // left out here because PostSolve would record them a second time.
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) m_world->PushContact(contact);
  }
  void PostSolve(b2Contact* contact, const b2ContactImpulse*) override { m_world->PushContact(contact); }

 private:
  CPhysicsWorld* m_world;
};

// Box2D's filter with the categories and masks widened to 32 bits.
class CPhysicsWorld::Filter final : public b2ContactFilter {
 public:
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    const PhysicsFilter fa = Physics_FilterOf(a);
    const PhysicsFilter fb = Physics_FilterOf(b);
    // A shared non-zero group decides alone: positive collides, negative does not. Otherwise both
    // sides must accept each other: category 1 with mask 2 against category 2 with mask 4 fails,
    // since 1 & 4 is 0.
    if (fa.group == fb.group && fa.group != 0) return fa.group > 0;
    return (fa.mask & fb.category) != 0 && (fa.category & fb.mask) != 0;
  }
};

CPhysicsWorld::CPhysicsWorld(int32_t speed, float metresPerPixel)
    : updateSpeed(speed), scale(metresPerPixel), m_world(std::make_unique<b2World>(b2Vec2(0, 10))) {
  Init();
}

// Takes over only the speed, iterations, scale and gravity. Bodies, particles, groups and
// callbacks are not carried across.
CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& settings)
    : updateSpeed(settings.updateSpeed),
      iterations(settings.iterations),
      scale(settings.scale),
      m_world(std::make_unique<b2World>(settings.m_world->GetGravity())) {
  Init();
}

// Box2D keeps plain pointers to the listener, filter and debug renderer, so the world object owns
// them and has to keep them alive as long as they are attached.
void CPhysicsWorld::Init() {
  m_listener = std::make_unique<Listener>(this);
  m_filter = std::make_unique<Filter>();
  m_world->SetContactListener(m_listener.get());
  m_world->SetContactFilter(m_filter.get());
  m_debugRender = std::make_unique<CPhysicsDebugRender>(&scale);
  m_world->SetDebugDraw(m_debugRender.get());
  m_particles = std::make_unique<CPhysicsParticles>(m_world.get());
  // A group the particles end themselves (its last particle deleted) frees its id.
  m_particles->onGroupDestroyed = [this](CPhysicsParticleGroup* group) {
    for (CPhysicsParticleGroup*& slot : m_groupTable) {
      if (slot == group) slot = nullptr;
    }
  };
}

void CPhysicsWorld::DrawDebug(uint32_t flags) {
  m_debugRender->SetFlags(Physics_DebugDrawBits(flags));
  m_world->DebugDraw();
  // Drawing bits are on only for the length of this call.
  m_debugRender->SetFlags(0);
}

// The order matters: owners are told while their bodies still exist, the particle system goes
// before the b2World it was built on, and the body records are freed before the b2World itself.
CPhysicsWorld::~CPhysicsWorld() {
  PhysicsJoints_ForgetWorld(this);
  for (const auto& body : m_bodies) {
    if (onRelease) onRelease(*body);
  }
  m_groupTable.clear();
  m_particles.reset();
  m_world->SetContactListener(nullptr);
  m_world->SetContactFilter(nullptr);
  m_bodies.clear();
  m_world.reset();
}

void CPhysicsWorld::SetGravity(float gx, float gy) {
  m_world->SetGravity(b2Vec2(gx, gy));
  // Box2D does not move sleeping bodies, so new gravity reaches them only once they are woken.
  // Zero gravity gives them no reason to move, so they stay asleep.
  if (gx == 0 && gy == 0) return;  // NaN falls through and wakes, as a non-zero would
  for (b2Body* b = m_world->GetBodyList(); b != nullptr; b = b->GetNext()) {
    if (b->GetType() == b2_dynamicBody && !b->IsAwake()) b->SetAwake(true);
  }
}

void CPhysicsWorld::Step(int32_t fps) {
  if (fps <= 0 || paused) return;
  // Bodies whose owners went away are dropped; the rest remember where they were.
  for (auto it = m_bodies.begin(); it != m_bodies.end();) {
    CPhysicsObject* body = it->get();
    // Moved on before the body is handled, because DestroyBody removes its element from this list.
    ++it;
    if (body->ownerDestroyed || (isOwnerDestroyed && isOwnerDestroyed(*body))) {
      if (onRelease) onRelease(*body);  // the owner must not keep the freed record
      DestroyBody(body);
    } else {
      body->previousX = body->Body()->GetPosition().x;
      body->previousY = body->Body()->GetPosition().y;
    }
  }
  if (updateSpeed > 0) {
    const float dt = 1.0f / float(updateSpeed);
    // The sub-steps add up to 1/fps seconds, the last one being cut short. At speed 60 and fps 45,
    // n starts at 1.333: one step of 1/60 and one of a third of that make 1/45.
    for (float n = float(updateSpeed) / float(fps); n > 0; n -= 1) {
      const float stepDt = n > 1 ? dt : dt * n;
      m_world->Step(stepDt, iterations, iterations);
      m_particles->Step(stepDt);
    }
  }
  // This and the synchronising below also run when updateSpeed is 0 or less and no sub-step was
  // taken.
  m_world->ClearForces();
  for (b2Body* b = m_world->GetBodyList(); b != nullptr; b = b->GetNext()) {
    CPhysicsObject* body = Physics_BodyOf(b);
    if (body == nullptr) continue;
    const float a = b->GetAngle();
    b2Vec2 offset(body->offsetX, body->offsetY);
    // The offset is in pixels and turns with the body, so it is added after the division by scale.
    // A body at 5 m with scale 0.1, angle 0 and an offset of -8 puts its owner at 42.
    offset = Physics_RotateVector(offset, a);
    body->ownerX = b->GetPosition().x / scale + offset.x;
    body->ownerY = b->GetPosition().y / scale + offset.y;
    body->ownerImageAngle = a * -180.0f / 3.1415927f;
    if (onSynchronise) onSynchronise(*body);
  }
  // Sent out last, so handlers see synchronised owners, and outside Box2D's own step, during which
  // the world is locked and bodies cannot be destroyed.
  DispatchCollisions();
}

void CPhysicsWorld::PushContact(b2Contact* contact) {
  if (!m_contacts.Push(contact) && onWarning) onWarning("WARNING: Too many manifolds in collision\n");
}

void CPhysicsWorld::DispatchCollisions() {
  while (PhysicsContactRecord* r = m_contacts.Pop()) {
    // A record whose fixtures were cleared because a body went away is skipped.
    if (r->fixtureA == nullptr || r->fixtureB == nullptr) continue;
    CPhysicsObject* a = Physics_BodyOf(r->fixtureA->GetBody());
    CPhysicsObject* b = Physics_BodyOf(r->fixtureB->GetBody());
    // This is what ContactFor hands to the collision queries, so it has to be set before the
    // callbacks and cleared after them.
    m_current = r;
    const auto gone = [this](const CPhysicsObject* o) { return o->ownerDestroyed || (isOwnerGone && isOwnerGone(*o)); };
    if (a != nullptr && b != nullptr && !gone(a) && !gone(b) && onCollision) {
      onCollision(*a, *b);
      // The first event may have destroyed a body (its records are cleared then).
      if (r->fixtureA != nullptr && r->fixtureB != nullptr) onCollision(*b, *a);
    }
    m_current = nullptr;
  }
}

// Gives the current record only to one of the two bodies in it; anyone else gets null, which the
// queries turn into 0 or false.
const PhysicsContactRecord* CPhysicsWorld::ContactFor(const CPhysicsObject* asking) const {
  if (m_current == nullptr || asking == nullptr || m_current->fixtureA == nullptr || m_current->fixtureB == nullptr) {
    return nullptr;
  }
  if (Physics_BodyOf(m_current->fixtureA->GetBody()) != asking &&
      Physics_BodyOf(m_current->fixtureB->GetBody()) != asking) {
    return nullptr;
  }
  return m_current;
}

int32_t CPhysicsWorld::GetCollisionPointCount(const CPhysicsObject* asking) const {
  const PhysicsContactRecord* r = ContactFor(asking);
  int32_t n = 0;
  for (int32_t i = 0; r != nullptr && i < r->count; ++i) n += r->manifolds[i].pointCount;
  return n;
}

namespace {
// The manifold holding point number index and the point within it; -1 past the end.
int32_t LocatePoint(const PhysicsContactRecord& r, int32_t index, int32_t* point) {
  // before counts the points in earlier manifolds. With manifolds of 2 and 1 points, index 2
  // passes the first and gives manifold 1, point 0.
  int32_t before = 0;
  for (int32_t i = 0; i < r.count; ++i) {
    if (before + r.manifolds[i].pointCount > index) {
      *point = index - before;
      return i;
    }
    before += r.manifolds[i].pointCount;
  }
  return -1;
}
}  // namespace

bool CPhysicsWorld::GetCollisionPoint(const CPhysicsObject* asking, int32_t index, float* x, float* y) const {
  const PhysicsContactRecord* r = ContactFor(asking);
  int32_t p = 0;
  // A negative index must be stopped here: LocatePoint would accept it and return a negative
  // point.
  const int32_t m = r != nullptr && index >= 0 ? LocatePoint(*r, index, &p) : -1;
  if (m < 0) return false;
  *x = r->world[m].points[p].x / scale;
  *y = r->world[m].points[p].y / scale;
  return true;
}

bool CPhysicsWorld::GetCollisionNormal(const CPhysicsObject* asking, int32_t index, float* nx, float* ny) const {
  const PhysicsContactRecord* r = ContactFor(asking);
  int32_t p = 0;
  const int32_t m = r != nullptr && index >= 0 ? LocatePoint(*r, index, &p) : -1;
  if (m < 0) return false;
  // Box2D's normal points from fixture A to fixture B. Turning it round for the owner of B makes
  // it point away from whichever body is asking.
  const bool ownsB = asking->OwnsFixture(r->fixtureB);
  *nx = ownsB ? -r->world[m].normal.x : r->world[m].normal.x;
  *ny = ownsB ? -r->world[m].normal.y : r->world[m].normal.y;
  return true;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* body) {
  if (body == nullptr) return;
  // Joints and queued contacts are found by the b2Body pointer, so they are dropped while it is
  // still valid. The record goes last, because body->Body() is read from it until then.
  PhysicsJoints_ForgetBody(this, body->Body());
  m_contacts.ForgetBody(body->Body());
  m_world->DestroyBody(body->Body());
  m_bodies.remove_if([body](const std::unique_ptr<CPhysicsObject>& p) { return p.get() == body; });
}
