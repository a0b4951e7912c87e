/*
 * Carries out changes to one Box2D body and keeps the fixtures bound to it under ids. An id maps
 * to one or more engine fixtures, its pieces, which share one heap-held filter reached through
 * their user data; the free functions read category, mask and lead piece from there. Property
 * setters write to every piece, so getters need only ask the first. Motion setters wake the body,
 * and forces act on dynamic bodies only.
 */
#include "runtime/physics/physics_object.h"

#include <algorithm>
#include <cmath>

#include "runtime/physics/physics_checks.h"
#include "runtime/physics/physics_world.h"

namespace {
constexpr float kPi = 3.1415927f;
}  // namespace

// The angle is in radians: (1, 0) turned by half of pi becomes (0, 1). A zero vector skips the
// trigonometry.
b2Vec2 Physics_RotateVector(b2Vec2 v, float angle) {
  if (v.x == 0 && v.y == 0) return v;
  const float c = std::cos(angle), s = std::sin(angle);
  return b2Vec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

PhysicsFilter Physics_FilterOf(const b2Fixture* fixture) {
  const auto* f = reinterpret_cast<const PhysicsFilter*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
  return f != nullptr ? *f : PhysicsFilter{};
}

b2Fixture* Physics_LeadOf(b2Fixture* fixture) {
  const auto* f = reinterpret_cast<const PhysicsFilter*>(fixture->GetUserData().pointer);
  return f != nullptr && f->lead != nullptr ? f->lead : fixture;
}

void CPhysicsObject::Destroy(CPhysicsObject* object) {
  if (object != nullptr) object->m_world->DestroyBody(object);
}

int32_t CPhysicsObject::AddFixture(const std::vector<b2Fixture*>& pieces, const PhysicsFilter& filter) {
  // The id is spent before the check, so a refused binding still returns one, but it has no map
  // entry and later lookups find nothing.
  const int32_t id = m_nextFixtureId++;
  if (pieces.empty() || !std::all_of(pieces.begin(), pieces.end(), [this](b2Fixture* f) { return OwnsFixture(f); })) {
    return id;
  }
  // The pieces keep a raw pointer to this filter, so it is allocated on its own: growth of the
  // vector must not move it.
  m_filters.push_back(std::make_unique<PhysicsFilter>(filter));
  m_filters.back()->lead = pieces.front();
  for (b2Fixture* fixture : pieces) {
    fixture->GetUserData().pointer = reinterpret_cast<uintptr_t>(m_filters.back().get());
    // Makes the engine judge existing contacts again, so the user data has to be in place first.
    fixture->Refilter();
  }
  m_fixtures[id] = pieces;
  return id;
}

bool CPhysicsObject::OwnsFixture(const b2Fixture* fixture) const {
  for (const b2Fixture* f = m_body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    if (f == fixture) return true;
  }
  return false;
}

b2Fixture* CPhysicsObject::FindFixture(int32_t id) const {
  auto it = m_fixtures.find(id);
  return it == m_fixtures.end() || it->second.empty() ? nullptr : it->second.front();
}

// Writes through the pieces' user data, so group and lead survive. Pieces sharing a filter just
// write it again, but each needs its own Refilter.
void CPhysicsObject::ApplyFilter(const PhysicsFilter& filter) {
  for (b2Fixture* f = m_body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    auto* own = reinterpret_cast<PhysicsFilter*>(f->GetUserData().pointer);
    if (own == nullptr) continue;
    own->category = filter.category;
    own->mask = filter.mask;
    f->Refilter();
  }
}

bool CPhysicsObject::RemoveFixture(int32_t id) {
  auto it = m_fixtures.find(id);
  if (it == m_fixtures.end() || it->second.empty()) return false;
  // Contact records name the first piece.
  m_world->Contacts().ForgetFixture(it->second.front());
  // Fetched while the piece still exists. The filter itself is freed only after the pieces are
  // destroyed, because ending their contacts can run callbacks that read it.
  auto* own = reinterpret_cast<PhysicsFilter*>(it->second.front()->GetUserData().pointer);
  for (b2Fixture* f : it->second) m_body->DestroyFixture(f);
  std::erase_if(m_filters, [own](const std::unique_ptr<PhysicsFilter>& p) { return p.get() == own; });
  m_fixtures.erase(it);
  return true;
}

float CPhysicsObject::GetDensity(int32_t id) const {
  const b2Fixture* f = FindFixture(id);
  return f != nullptr ? f->GetDensity() : 0;
}
float CPhysicsObject::GetFriction(int32_t id) const {
  const b2Fixture* f = FindFixture(id);
  return f != nullptr ? f->GetFriction() : 0;
}
float CPhysicsObject::GetRestitution(int32_t id) const {
  const b2Fixture* f = FindFixture(id);
  return f != nullptr ? f->GetRestitution() : 0;
}
void CPhysicsObject::SetDensity(int32_t id, float value) {
  auto it = m_fixtures.find(id);
  if (it == m_fixtures.end()) return;
  if (!Physics_Check(b2IsValid(value) && value >= 0.0f, L"b2IsValid(density) && density >= 0.0f")) return;
  for (b2Fixture* f : it->second) f->SetDensity(value);
  // A density change alone does not alter the body's mass. This recomputes it from the fixtures,
  // replacing anything set through SetMassData.
  m_body->ResetMassData();
}
// The engine leaves contacts that already exist on their old friction.
void CPhysicsObject::SetFriction(int32_t id, float value) {
  auto it = m_fixtures.find(id);
  if (it != m_fixtures.end()) {
    for (b2Fixture* f : it->second) f->SetFriction(value);
  }
}
void CPhysicsObject::SetRestitution(int32_t id, float value) {
  auto it = m_fixtures.find(id);
  if (it != m_fixtures.end()) {
    for (b2Fixture* f : it->second) f->SetRestitution(value);
  }
}

void CPhysicsObject::Wake() {
  // Waking restarts the engine's sleep timer, so a body already awake is left alone.
  if (!m_body->IsAwake()) m_body->SetAwake(true);
}

void CPhysicsObject::SetPosition(float x, float y) {
  m_body->SetTransform(b2Vec2(x, y), m_body->GetAngle());
  Wake();
}

void CPhysicsObject::SetAngle(float degrees) {
  m_body->SetTransform(m_body->GetPosition(), degrees * kPi / 180.0f);
  Wake();
}

// A static body given (3, 0) turns kinematic and moves; given (0, 0) it stays static and the call
// ends. A later zero velocity does not turn it back.
void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
  const bool moving = vx * vx + vy * vy > 0;
  // A static body told to move becomes kinematic, so that it can.
  if (moving && m_body->GetType() == b2_staticBody) m_body->SetType(b2_kinematicBody);
  if (m_body->GetType() == b2_staticBody) return;
  // Wakes even for a zero velocity: a sleeping body asked to stop is still asked.
  m_body->SetAwake(true);
  m_body->SetLinearVelocity(b2Vec2(vx, vy));
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond) {
  // Unlike a linear velocity, a spin does not turn a static body kinematic.
  if (m_body->GetType() == b2_staticBody) return;
  const float w = degreesPerSecond * kPi / 180.0f;
  m_body->SetAngularVelocity(w);
  // As every motion setter: a sleeping body told to stop turning is woken too.
  Wake();
}

void CPhysicsObject::SetMassData(float mass, float cx, float cy, float inertia) {
  // The library moves the inertia to the centre of mass (a mass of 0 or less
  // counting as 1) and stops on an inertia that is no longer positive.
  if (m_body->GetType() == b2_dynamicBody && inertia > 0 && !m_body->IsFixedRotation()) {
    // With mass 2 and centre (1, 0), an inertia of 3 leaves 1 and passes; an inertia of 2 leaves 0
    // and the whole call is refused.
    const float m = mass > 0 ? mass : 1.0f;
    if (!Physics_Check(inertia - m * (cx * cx + cy * cy) > 0.0f, L"m_I > 0.0f")) return;
  }
  b2MassData data;
  data.mass = mass;
  data.center.Set(cx, cy);
  data.I = inertia;
  m_body->SetMassData(&data);
}

// The point comes first here, but the library takes the force first.
void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy) {
  if (m_body->GetType() != b2_dynamicBody) return;
  m_body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}
void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy) {
  if (m_body->GetType() != b2_dynamicBody) return;
  m_body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}
void CPhysicsObject::ApplyLocalForce(float px, float py, float fx, float fy) {
  if (m_body->GetType() != b2_dynamicBody) return;
  m_body->ApplyForce(m_body->GetWorldVector(b2Vec2(fx, fy)), m_body->GetWorldPoint(b2Vec2(px, py)), true);
}
void CPhysicsObject::ApplyLocalImpulse(float px, float py, float ix, float iy) {
  if (m_body->GetType() != b2_dynamicBody) return;
  m_body->ApplyLinearImpulse(m_body->GetWorldVector(b2Vec2(ix, iy)), m_body->GetWorldPoint(b2Vec2(px, py)), true);
}
void CPhysicsObject::ApplyTorque(float torque) {
  if (m_body->GetType() != b2_dynamicBody) return;
  m_body->ApplyTorque(torque, true);
}
void CPhysicsObject::ApplyAngularImpulse(float impulse) {
  if (m_body->GetType() != b2_dynamicBody) return;
  m_body->ApplyAngularImpulse(impulse, true);
}

bool CPhysicsObject::RayCast(float x1, float y1, float x2, float y2, float maxFraction, float* nx, float* ny,
                             float* fraction) const {
  const float scale = m_world->scale;
  b2RayCastInput in;
  in.p1.Set(x1 * scale, y1 * scale);
  in.p2.Set(x2 * scale, y2 * scale);
  in.maxFraction = maxFraction;
  bool hit = false;
  b2RayCastOutput best;
  for (const b2Fixture* f = m_body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    const b2Shape* shape = f->GetShape();
    // A chain shape has one child per edge, and each must be tested.
    for (int32 child = 0; child < shape->GetChildCount(); ++child) {
      b2RayCastOutput out;
      if (!shape->RayCast(&out, in, m_body->GetTransform(), child)) continue;
      // best holds nothing until the first hit, so hit is tested before the fractions are
      // compared.
      if (!hit || out.fraction < best.fraction) best = out;
      hit = true;
    }
  }
  if (!hit) return false;
  *nx = best.normal.x;
  *ny = best.normal.y;
  *fraction = best.fraction;
  return true;
}
