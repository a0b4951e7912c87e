/*
 * Groups the manifolds of touching fixtures by unordered pair, so that one pair yields one record
 * however often it is solved. Push resolves both pieces to their lead fixtures, then extends the
 * matching record or opens a new one. Pop hands records back from the top while leaving them in
 * storage, and the Forget methods null pointers in those records before a fixture or body goes
 * away.
 */
#include "runtime/physics/physics_contacts.h"

#include <algorithm>

#include "runtime/physics/physics_object.h"

bool PhysicsContactStack::Push(b2Contact* contact) {
  b2Fixture* pieceA = contact->GetFixtureA();
  b2Fixture* pieceB = contact->GetFixtureB();
  const b2Manifold* manifold = contact->GetManifold();
  b2WorldManifold wm;
  wm.Initialize(manifold, pieceA->GetBody()->GetTransform(), pieceA->GetShape()->m_radius,
                pieceB->GetBody()->GetTransform(), pieceB->GetShape()->m_radius);
  // The pieces of one bound fixture are one fixture to the pairing.
  b2Fixture* a = Physics_LeadOf(pieceA);
  b2Fixture* b = Physics_LeadOf(pieceB);
  // Both points are copied regardless; the stored manifold's pointCount tells how many hold a
  // contact.
  PhysicsWorldManifold world{wm.normal, {wm.points[0], wm.points[1]}};
  for (int32_t i = 0; i < m_count; ++i) {
    PhysicsContactRecord& r = m_records[size_t(i)];
    if ((r.fixtureA == a && r.fixtureB == b) || (r.fixtureA == b && r.fixtureB == a)) {
      if (r.count >= PhysicsContactRecord::kMaxManifolds) return false;
      r.manifolds[r.count] = *manifold;
      r.world[r.count] = world;
      ++r.count;
      return true;
    }
  }
  // Growing may move the records, which ends the life of a pointer from Pop.
  if (size_t(m_count) == m_records.size()) m_records.resize(m_records.size() + 10);
  PhysicsContactRecord& r = m_records[size_t(m_count++)];
  r.count = 1;
  r.fixtureA = a;
  r.fixtureB = b;
  r.manifolds[0] = *manifold;
  r.world[0] = world;
  return true;
}

PhysicsContactRecord* PhysicsContactStack::Pop() {
  if (m_count == 0) return nullptr;
  return &m_records[size_t(--m_count)];
}

void PhysicsContactStack::ForgetFixture(const b2Fixture* fixture) {
  // The record popped last is still being dispatched (it sits just past the
  // count): its fixtures are cleared too, so its second event is skipped.
  const int32_t live = std::min(m_count + 1, int32_t(m_records.size()));
  for (int32_t i = 0; i < live; ++i) {
    PhysicsContactRecord& r = m_records[size_t(i)];
    if (r.fixtureA == fixture) r.fixtureA = nullptr;
    if (r.fixtureB == fixture) r.fixtureB = nullptr;
  }
}

void PhysicsContactStack::ForgetBody(const b2Body* body) {
  // Records name lead fixtures, which this walk over the body's list reaches too.
  for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) ForgetFixture(f);
}
