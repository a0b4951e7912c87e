// Stub of physics bodies, fixtures and worlds until physics lands.
#include "runtime/physics/physics_stub.h"

#include <map>

#include "runtime/value/instance.h"

namespace {
constexpr float kPi = 3.1415927f;
// Made on first use and never deleted, so it can still be reached while other static objects are
// being destroyed.
std::map<int32_t, CPhysicsFixture*>& Fixtures() {
  static auto* fixtures = new std::map<int32_t, CPhysicsFixture*>();
  return *fixtures;
}
// Ids only count up from 0, so a deleted fixture's id is not given to a later one.
int32_t g_NextFixtureId = 0;
}  // namespace

void CPhysicsObject::Destroy(CPhysicsObject*) {}

void CPhysicsObject::SetPosition(float nx, float ny) {
  x = nx;
  y = ny;
  flags |= PHYSICS_BODY_AWAKE;
}

void CPhysicsObject::SetRotation(float degrees) {
  angle = degrees * kPi / 180.0f;
  flags |= PHYSICS_BODY_AWAKE;
}

void CPhysicsObject::SetAngularVelocity(float degrees) {
  angularVelocity = degrees * kPi / 180.0f;
  // Zero is stored but leaves the awake bit as it was; it does not put the body to sleep.
  if (degrees != 0 && type != PHYSICS_BODY_STATIC) flags |= PHYSICS_BODY_AWAKE;
}

void CPhysicsObject::SetLinearVelocity(float nvx, float nvy) {
  vx = nvx;
  vy = nvy;
  if (nvx != 0 || nvy != 0) flags |= PHYSICS_BODY_AWAKE;
}

void CPhysicsFixture::SetPolygonShape() {
  shape = 1;
  points.clear();
}
void CPhysicsFixture::AddPoint(float px, float py) {
  points.push_back(px);
  points.push_back(py);
}
void CPhysicsFixture::SetCircleShape(float r) {
  shape = 0;
  radius = r;
}

// The map keeps the pointer too, so a fixture has to go through PhysicsFixture_Delete; a plain
// delete would leave a dangling entry behind.
CPhysicsFixture* PhysicsFixture_Create() {
  auto* fixture = new CPhysicsFixture();
  fixture->id = g_NextFixtureId++;
  Fixtures()[fixture->id] = fixture;
  return fixture;
}

void PhysicsFixture_Delete(int32_t id) {
  auto it = Fixtures().find(id);
  if (it == Fixtures().end()) return;
  delete it->second;
  Fixtures().erase(it);
}

void CPhysicsWorld::BindFixture(CPhysicsFixture* fixture, CInstance* instance, int32_t, float offsetX, float offsetY) {
  // A full copy, points included, so later changes to the fixture do not show in it.
  lastFixture = *fixture;
  lastOffsetX = offsetX;
  lastOffsetY = offsetY;
  // An instance that already has a body keeps it: position, damping and type are overwritten,
  // while velocity, angle and flags stay.
  if (instance->i_physicsobject == nullptr) instance->i_physicsobject = new CPhysicsObject();
  CPhysicsObject* body = instance->i_physicsobject;
  body->x = instance->i_x * scale;
  body->y = instance->i_y * scale;
  body->linearDamping = fixture->linearDamping;
  body->angularDamping = fixture->angularDamping;
  body->type = fixture->kinematic ? PHYSICS_BODY_KINEMATIC : PHYSICS_BODY_DYNAMIC;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* body) { delete body; }

int32_t CPhysicsWorld::GetCollisionPointCount(CInstance* instance) {
  // Null is turned away first, because with no contact installed contactA is null and would match
  // it.
  if (instance == nullptr || (instance != contactA && instance != contactB)) return 0;
  return int32_t(contactPoints.size() / 2);
}

bool CPhysicsWorld::GetCollisionPoint(CInstance* instance, int32_t index, float* px, float* py) {
  // The count is 0 for an instance outside the contact, so this one test covers that case too.
  if (index < 0 || index >= GetCollisionPointCount(instance)) return false;
  *px = contactPoints[size_t(index) * 2] / scale;
  *py = contactPoints[size_t(index) * 2 + 1] / scale;
  return true;
}

bool CPhysicsWorld::GetCollisionNormal(CInstance* instance, int32_t, float* nx, float* ny) {
  // One normal serves the whole contact, so the index is not used, but there must be at least one
  // point.
  if (!contactHasNormal || GetCollisionPointCount(instance) == 0) return false;
  *nx = normalX;
  *ny = normalY;
  return true;
}
