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

#include "runtime/physics/physics_object.h"
#include "runtime/physics/physics_contacts.h"

class CPhysicsFixture;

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

  // Called once per body after each step with the owner's new position written.
  std::function<void(CPhysicsObject&)> onSynchronise;
  // Collision event on self with other; the record stays current during the call.
  std::function<void(CPhysicsObject& self, CPhysicsObject& other)> onCollision;
  // True when the owner is destroyed or being destroyed: its body is dropped
  // before the next step and its contacts raise no events.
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
};

inline CPhysicsObject* Physics_BodyOf(const b2Body* body) {
  return reinterpret_cast<CPhysicsObject*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}
