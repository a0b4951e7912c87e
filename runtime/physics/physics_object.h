// One owner's body in a physics world: the Box2D body, where the owner sits
// relative to it, its collision category slot and the fixtures bound to it by id.
// Positions and vectors are in metres and radians unless a name says otherwise.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CInstance;
class CPhysicsWorld;

// The 32-bit category filter Box2D's 16-bit one cannot carry; one per bound
// fixture, reached through the user data of each of its pieces.
struct PhysicsFilter {
  uint32_t category = 1;
  uint32_t mask = 0xFFFF;
  int32_t group = 0;
  // The first piece: contacts of every piece count as contacts of this one.
  b2Fixture* lead = nullptr;
};

class CPhysicsObject {
 public:
  CPhysicsObject(CPhysicsWorld* world, b2Body* body) : m_world(world), m_body(body) {}
  // Destroys the body in its world and frees the record (null: nothing).
  static void Destroy(CPhysicsObject* object);
  b2Body* Body() const { return m_body; }
  CPhysicsWorld* World() const { return m_world; }

  // Enters a bound fixture (its pieces, usually one) under the next id; the id
  // is used up even when they are not this body's.
  int32_t AddFixture(const std::vector<b2Fixture*>& pieces, const PhysicsFilter& filter);
  bool OwnsFixture(const b2Fixture* fixture) const;
  // The first piece of a bound fixture, or null.
  b2Fixture* FindFixture(int32_t id) const;
  bool RemoveFixture(int32_t id);
  float GetDensity(int32_t id) const;
  float GetFriction(int32_t id) const;
  float GetRestitution(int32_t id) const;
  void SetDensity(int32_t id, float value);
  void SetFriction(int32_t id, float value);
  void SetRestitution(int32_t id, float value);

  void SetPosition(float x, float y);
  void SetAngle(float degrees);  // body angle, not negated
  void SetLinearVelocity(float vx, float vy);
  void SetAngularVelocity(float degreesPerSecond);
  void SetMassData(float mass, float cx, float cy, float inertia);
  void ApplyForce(float px, float py, float fx, float fy);
  void ApplyImpulse(float px, float py, float ix, float iy);
  void ApplyLocalForce(float px, float py, float fx, float fy);
  void ApplyLocalImpulse(float px, float py, float ix, float iy);
  void ApplyTorque(float torque);
  void ApplyAngularImpulse(float impulse);
  void Wake();

  // Ray in room pixels, scaled by the body's world (the current room's: only its
  // instances are walked), against every child of every fixture; the nearest
  // hit wins (a later one only when strictly nearer). Outputs are untouched on
  // a miss.
  bool RayCast(float x1, float y1, float x2, float y2, float maxFraction, float* nx, float* ny,
               float* fraction) const;
  // a's fixtures placed at (x, y) metres, angle radians, against b's where b's
  // body is; false when either has no body or a's body has no fixtures.
  static bool TestOverlap(CPhysicsWorld* world, const CInstance* a, const CInstance* b, float x, float y,
                          float angle);

  // Set by the owner: the world's passes skip or drop such bodies.
  bool ownerDestroyed = false;
  void* owner = nullptr;
  int32_t objectIndex = -1;
  // Room pixels: where the owner sits from the body origin, before rotation.
  float offsetX = 0, offsetY = 0;
  float previousX = 0, previousY = 0;  // metres, before the last world step
  int32_t categorySlot = -1;
  // Written by the world after each step: the owner's room position and image angle.
  float ownerX = 0, ownerY = 0, ownerImageAngle = 0;

  const std::map<int32_t, std::vector<b2Fixture*>>& Fixtures() const { return m_fixtures; }
  void ApplyFilter(const PhysicsFilter& filter);  // every fixture, keeping each group

 private:
  CPhysicsWorld* m_world;
  b2Body* m_body;
  int32_t m_nextFixtureId = 0;
  std::map<int32_t, std::vector<b2Fixture*>> m_fixtures;
  std::vector<std::unique_ptr<PhysicsFilter>> m_filters;
};

// The filter a fixture carries (defaults when it has none).
PhysicsFilter Physics_FilterOf(const b2Fixture* fixture);
// The first piece of the bound fixture a fixture belongs to (itself when none).
b2Fixture* Physics_LeadOf(b2Fixture* fixture);
b2Vec2 Physics_RotateVector(b2Vec2 v, float angle);
