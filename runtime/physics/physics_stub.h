// The physics bodies, fixtures and worlds that instances use. Stub until physics
// lands: a body is a plain record of its state, binding a fixture makes one, and a
// world's current contact is whatever a caller installs.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

// Body flag bits.
enum : uint32_t {
  PHYSICS_BODY_AWAKE = 0x2,
  PHYSICS_BODY_BULLET = 0x8,
  PHYSICS_BODY_FIXED_ROTATION = 0x10,
  PHYSICS_BODY_ACTIVE = 0x20,
};
// Body types.
enum : int32_t { PHYSICS_BODY_STATIC = 0, PHYSICS_BODY_KINEMATIC = 1, PHYSICS_BODY_DYNAMIC = 2 };

class CPhysicsObject {
 public:
  // Destroys the body's joints and removes it from its world (stub: nothing).
  static void Destroy(CPhysicsObject* body);
  void SetPosition(float x, float y);      // metres; keeps the angle, wakes
  void SetRotation(float degrees);         // keeps the position, wakes
  void SetAngularVelocity(float degrees);  // wakes a non-static body for non-zero
  void SetLinearVelocity(float vx, float vy);

  int32_t type = PHYSICS_BODY_DYNAMIC;
  uint32_t flags = PHYSICS_BODY_AWAKE | PHYSICS_BODY_ACTIVE;
  float x = 0, y = 0;  // metres
  float angle = 0;     // radians
  float comX = 0, comY = 0;
  float vx = 0, vy = 0;
  float angularVelocity = 0;  // radians per second
  float mass = 0, inertia = 0;
  float linearDamping = 0, angularDamping = 0;
  float previousX = 0, previousY = 0;  // position before the last world step
};

struct CPhysicsFixture {
  int32_t id = -1;
  int32_t shape = -1;  // 0 circle, 1 polygon
  float radius = 0;
  std::vector<float> points;  // x, y pairs in metres
  float friction = 0.2f, density = 0, restitution = 0;
  float linearDamping = 0, angularDamping = 0;
  bool sensor = false, awake = true, kinematic = false;
  int32_t collisionGroup = 0;

  void SetPolygonShape();
  void AddPoint(float x, float y);
  void SetCircleShape(float r);
};

CPhysicsFixture* PhysicsFixture_Create();
void PhysicsFixture_Delete(int32_t id);

class CPhysicsWorld {
 public:
  // Makes the instance's body from the fixture (stub: a body at the instance).
  void BindFixture(CPhysicsFixture* fixture, CInstance* instance, int32_t flag, float offsetX, float offsetY);
  void DestroyBody(CPhysicsObject* body);
  int32_t GetCollisionPointCount(CInstance* instance);
  bool GetCollisionPoint(CInstance* instance, int32_t index, float* x, float* y);
  bool GetCollisionNormal(CInstance* instance, int32_t index, float* x, float* y);

  float scale = 0.1f;  // metres per pixel
  // The current contact (stub: installed by callers).
  CInstance* contactA = nullptr;
  CInstance* contactB = nullptr;
  std::vector<float> contactPoints;  // x, y pairs in metres
  bool contactHasNormal = false;
  float normalX = 0, normalY = 0;
  // The last fixture bound (stub: kept for inspection; points are copied).
  CPhysicsFixture lastFixture;
  float lastOffsetX = 0, lastOffsetY = 0;
};
