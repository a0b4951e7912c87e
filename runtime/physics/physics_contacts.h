// Contacts gathered while a physics world steps: one record per fixture pair,
// holding up to eight manifolds (one per solve that touched), dispatched as
// collision events after the step, last pair first.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

struct PhysicsWorldManifold {
  b2Vec2 normal;  // from fixture A towards fixture B
  b2Vec2 points[2];
};

struct PhysicsContactRecord {
  static constexpr int32_t kMaxManifolds = 8;
  int32_t count = 0;
  b2Fixture* fixtureA = nullptr;  // null once the fixture is removed
  b2Fixture* fixtureB = nullptr;
  b2Manifold manifolds[kMaxManifolds];
  PhysicsWorldManifold world[kMaxManifolds];
};

class PhysicsContactStack {
 public:
  // Records the contact's current manifold under its fixture pair. Returns false
  // when the pair already holds eight manifolds (the new one is dropped).
  bool Push(b2Contact* contact);
  // The last record, which leaves the stack; null when empty.
  PhysicsContactRecord* Pop();
  // Clears every reference to a fixture about to be destroyed, the record popped
  // last included.
  void ForgetFixture(const b2Fixture* fixture);
  // Clears every reference to the fixtures of a body about to be destroyed.
  void ForgetBody(const b2Body* body);
  int32_t Count() const { return m_count; }
  const PhysicsContactRecord& At(int32_t i) const { return m_records[size_t(i)]; }

 private:
  // Popping only lowers the count: the storage is reused from step to step, and a
  // popped record stays valid until the next push.
  std::vector<PhysicsContactRecord> m_records;
  int32_t m_count = 0;
};
