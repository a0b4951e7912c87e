// A room's physics world: one Box2D world plus the conversion between the room
// (pixels, degrees, y down) and the engine (metres, radians), the step rate, the
// 32 collision category slots and the contacts gathered while it steps.
//
// Errors: messages a script sees go through Code_Error; while errors are
// swallowed each operation carries on with the fallback its comment names.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/physics/particles/particle_system.h"
#include "runtime/physics/physics_object.h"
#include "runtime/physics/physics_contacts.h"

class CPhysicsFixture;
class CSprite;
class IBuffer;

struct PhysicsCategorySlot {
  int32_t objectIndex = -1;  // -1: free
  uint64_t category = 0;
  uint64_t mask = 0;
};

// What the world needs to know about the objects behind its bodies.
struct PhysicsObjectInfo {
  // Unordered pairs of object indices that have a collision event with each other.
  std::vector<std::pair<int32_t, int32_t>> collisionPairs;
  std::function<int32_t(int32_t)> parentOf;  // -1 when none
  std::function<const char*(int32_t)> nameOf;
};

class CPhysicsWorld {
 public:
  static constexpr int32_t kCategorySlots = 32;

  CPhysicsWorld(int32_t updateSpeed, float scale);
  // A live copy of a room: the settings and the gravity, no bodies.
  explicit CPhysicsWorld(const CPhysicsWorld& settings);
  CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;
  ~CPhysicsWorld();

  b2World* Engine() const { return m_world.get(); }
  void SetGravity(float gx, float gy);

  // One game step: 1 / fps seconds in world steps of 1 / update speed seconds,
  // then owners synchronised and collision events dispatched.
  void Step(int32_t fps);

  // Binding (see physics_binding.cpp). Returns the fixture id or -1.
  int32_t BindFixture(CPhysicsFixture& def, CPhysicsObject** slot, void* owner, int32_t objectIndex, float x, float y,
                      float imageAngle, bool placeAtOffset, float ox, float oy);
  // Destroys the body with its fixtures and joints and frees the record.
  void DestroyBody(CPhysicsObject* body);

  int32_t AssignCollisionCategory(int32_t objectIndex);
  int32_t FindCollisionCategory(int32_t objectIndex) const;
  void RefreshCollisionFilters();
  const PhysicsCategorySlot& Category(int32_t slot) const { return m_categories[size_t(slot)]; }

  // Collision queries of the body whose event is running (room pixels).
  int32_t GetCollisionPointCount(const CPhysicsObject* asking) const;
  bool GetCollisionPoint(const CPhysicsObject* asking, int32_t index, float* x, float* y) const;
  bool GetCollisionNormal(const CPhysicsObject* asking, int32_t index, float* nx, float* ny) const;

  // Draws the world with the engine's debug callback (script flags, see
  // Physics_DebugDrawBits); the draw colour is left as it was.
  void DrawDebug(uint32_t flags);

  void PushContact(b2Contact* contact);
  PhysicsContactStack& Contacts() { return m_contacts; }

  // ---- Particles (physics_particles.cpp). Room pixels and pixels per second;
  // angles as each names them; colours 0xBBGGRR with alpha 0..1.
  CPhysicsParticles& Particles() { return *m_particles; }
  int32_t CreateParticle(uint32_t flags, int32_t colour, int32_t category, float x, float y, float vx, float vy,
                         float alpha);
  void DeleteParticle(int32_t index);
  void DeleteParticlesInCircle(float x, float y, float radius);
  void DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight);
  // points: count (x, y) pairs; the first 32 are used.
  void DeleteParticlesInPolygon(const float* points, int32_t count);
  void SetParticleFlags(int32_t index, uint32_t flags);
  // Category 0: every particle.
  void SetParticleCategoryFlags(int32_t category, uint32_t flags);

  // The group builder: begin sets the parameters, a shape call replaces the
  // shape, end makes a group of both. The definition stays for the next group.
  // angle: degrees in the instances' convention; angular velocity: degrees a
  // second, body convention.
  void BeginParticleGroup(uint32_t flags, uint32_t groupFlags, int32_t colour, int32_t category, float x, float y,
                          float angle, float vx, float vy, float angularVelocity, float alpha, float strength);
  void SetParticleGroupCircle(float radius);
  void SetParticleGroupBox(float halfWidth, float halfHeight);
  void SetParticleGroupPolygon();
  void AddParticleGroupPoint(float x, float y);
  int32_t EndParticleGroup();
  // The first free slot of the group table, which grows when it has none.
  int32_t FindParticleGroupSlot();
  CPhysicsParticleGroup* GetParticleGroup(int32_t id) const;
  void JoinParticleGroups(int32_t a, int32_t b);
  void DestroyParticleGroup(int32_t id);
  void SetParticleGroupFlags(int32_t id, uint32_t flags);
  uint32_t GetParticleGroupFlags(int32_t id) const;
  // Each reader gives 0 for an id that names no group.
  int32_t GetParticleGroupCount(int32_t id) const;
  float GetParticleGroupMass(int32_t id) const;
  float GetParticleGroupInertia(int32_t id) const;
  float GetParticleGroupCentreX(int32_t id) const;
  float GetParticleGroupCentreY(int32_t id) const;
  float GetParticleGroupVelX(int32_t id) const;
  float GetParticleGroupVelY(int32_t id) const;
  float GetParticleGroupAngularVelocity(int32_t id) const;  // degrees a second
  float GetParticleGroupX(int32_t id) const;
  float GetParticleGroupY(int32_t id) const;
  float GetParticleGroupAngle(int32_t id) const;  // degrees, body convention

  // Particle data written from the buffer's position, which is left unchanged.
  void WriteParticleRange(IBuffer* buffer, uint32_t dataFlags, int32_t start, int32_t end);
  void GetParticleData(IBuffer* buffer, uint32_t dataFlags);
  void GetParticleDataOne(int32_t index, IBuffer* buffer, uint32_t dataFlags);
  void GetParticleGroupData(int32_t id, IBuffer* buffer, uint32_t dataFlags);

  // Drawing in the caller's Draw event (physics_particle_draw.cpp); angle in radians.
  void DrawParticles(uint32_t typeFlags, int32_t category, CSprite* sprite, int32_t subimage);
  void DrawParticlesExt(uint32_t typeFlags, int32_t category, CSprite* sprite, int32_t subimage, float xScale,
                        float yScale, float angle, uint32_t colour, float alpha);

  // Called once per body after each step with the owner's new position written.
  std::function<void(CPhysicsObject&)> onSynchronise;
  // Collision event on self with other; the record stays current during the call.
  std::function<void(CPhysicsObject& self, CPhysicsObject& other)> onCollision;
  // True when the owner is destroyed: its body is dropped before the next step.
  std::function<bool(const CPhysicsObject&)> isOwnerDestroyed;
  // True when the owner is destroyed or being destroyed (also one a rollback
  // game keeps destroyed, which may come back with its body): its contacts
  // raise no events.
  std::function<bool(const CPhysicsObject&)> isOwnerGone;
  // The world drops the body (world going away, owner gone) while the owner
  // still holds it.
  std::function<void(CPhysicsObject&)> onRelease;
  // Printed when a fixture pair overflows its manifolds.
  std::function<void(const char*)> onWarning;
  PhysicsObjectInfo objects;

  int32_t updateSpeed;
  int32_t iterations = 10;
  float scale;  // metres per room pixel
  bool paused = false;

 private:
  class Listener;
  class Filter;
  void DispatchCollisions();
  const PhysicsContactRecord* ContactFor(const CPhysicsObject* asking) const;
  void Init();

  std::unique_ptr<b2World> m_world;
  std::unique_ptr<Listener> m_listener;
  std::unique_ptr<Filter> m_filter;
  std::unique_ptr<class CPhysicsDebugRender> m_debugRender;
  PhysicsContactStack m_contacts;
  const PhysicsContactRecord* m_current = nullptr;
  std::list<std::unique_ptr<CPhysicsObject>> m_bodies;
  PhysicsCategorySlot m_categories[kCategorySlots];
  std::unique_ptr<CPhysicsParticles> m_particles;
  ParticleGroupDef m_groupDef;
  // Script group ids are slots of this table; a free slot holds null.
  std::vector<CPhysicsParticleGroup*> m_groupTable;
};

inline CPhysicsObject* Physics_BodyOf(const b2Body* body) {
  return reinterpret_cast<CPhysicsObject*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}
