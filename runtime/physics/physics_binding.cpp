// Binding fixture definitions to owners, and the collision categories that make two
// objects' bodies collide only when the objects have a collision event together.
#include <cmath>

#include "runtime/physics/physics_checks.h"
#include "runtime/physics/physics_fixture.h"
#include "runtime/physics/physics_world.h"
#include "runtime/script/code_error.h"

namespace {
constexpr float kPi = 3.1415927f;

// A pair naming the object on both sides counts once, as it does when AssignCollisionCategory
// gathers partners, so the two numbers can be compared.
int32_t CountPairsWith(const PhysicsObjectInfo& info, int32_t object) {
  int32_t n = 0;
  for (const auto& [a, b] : info.collisionPairs) n += (a == object || b == object) ? 1 : 0;
  return n;
}

// The library computes a polygon's mass from its area and stops on one that has none.
bool HasArea(const b2Shape* shape) {
  if (shape->GetType() != b2Shape::e_polygon) return true;
  const auto* p = static_cast<const b2PolygonShape*>(shape);
  float twice = 0;
  for (int32 i = 1; i + 1 < p->m_count; ++i) twice += b2Cross(p->m_vertices[i] - p->m_vertices[0], p->m_vertices[i + 1] - p->m_vertices[0]);
  return 0.5f * twice > b2_epsilon;
}

// One fixture per shape of the definition, each moved by d for the binding.
std::vector<b2Fixture*> CreateFixtures(b2Body* body, const std::vector<b2Shape*>& shapes, b2FixtureDef fd, b2Vec2 d) {
  std::vector<b2Fixture*> made;
  for (b2Shape* shape : shapes) {
    // CreateFixture clones the shape, so the definition's own shape can be moved for the call and
    // moved back after it, ready for the next binding.
    Physics_OffsetShape(shape, d);
    fd.shape = shape;
    made.push_back(body->CreateFixture(&fd));
    Physics_OffsetShape(shape, -d);
  }
  return made;
}
}  // namespace

// Passing -1 finds a slot that no object has claimed.
int32_t CPhysicsWorld::FindCollisionCategory(int32_t objectIndex) const {
  for (int32_t i = 0; i < kCategorySlots; ++i) {
    if (m_categories[i].objectIndex == objectIndex) return i;
  }
  return -1;
}

// Returns the slot index, or -1 when the object has no collision pairs or the slots have run out.
int32_t CPhysicsWorld::AssignCollisionCategory(int32_t objectIndex) {
  std::vector<int32_t> partners;
  for (const auto& [a, b] : objects.collisionPairs) {
    if (a == objectIndex) partners.push_back(b);
    else if (b == objectIndex) partners.push_back(a);
  }
  if (partners.empty()) return -1;
  // An object shares its ancestor's category while the ancestor has as many pairs.
  int32_t owner = objectIndex;
  // With 2 pairs on the object, 2 on its parent and 3 on its grandparent, the parent becomes the
  // owner. The guard ends the walk if the parent links form a loop.
  for (int32_t guard = 0; objects.parentOf && guard < 1 << 16; ++guard) {
    const int32_t parent = objects.parentOf(owner);
    if (parent < 0 || CountPairsWith(objects, parent) != int32_t(partners.size())) break;
    owner = parent;
  }
  int32_t slot = FindCollisionCategory(owner);
  if (slot < 0) slot = FindCollisionCategory(-1);
  if (slot < 0) {
    constexpr const char* kFull =
        "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision overheads where possible.";
    Code_Error(kFull, objects.nameOf ? objects.nameOf(owner) : "<undefined>");
    return -1;
  }
  PhysicsCategorySlot& s = m_categories[slot];
  if (s.objectIndex != owner) {
    s.objectIndex = owner;
    // Slot 3 gives 8. Slot 31 gives 0xFFFFFFFF80000000, which the uint32_t casts elsewhere cut
    // back to 0x80000000.
    s.category = uint64_t(int64_t(int32_t(1u << slot)));  // slot 31 sign-extends
    s.mask = 0;
  }
  // Both sides are written because a partner may have been bound earlier. If 5 and 7 are paired
  // and take slots 0 and 1 in that order, 5 starts with mask 0; binding 7 then sets 7's mask to 1
  // and 5's to 2.
  for (int32_t p : partners) {
    for (PhysicsCategorySlot& k : m_categories) {
      if (k.objectIndex != p) continue;
      s.mask |= k.category;
      k.mask |= s.category;
    }
  }
  return slot;
}

// An assignment can add bits to the masks of older slots, so bodies already made need their
// filters applied again.
void CPhysicsWorld::RefreshCollisionFilters() {
  for (const auto& body : m_bodies) {
    if (body->categorySlot < 0) continue;
    const PhysicsCategorySlot& s = m_categories[body->categorySlot];
    body->ApplyFilter(PhysicsFilter{uint32_t(s.category), uint32_t(s.mask), 0});
  }
}

// Returns the id from AddFixture, or -1 on failure. An empty *slot gets a new body; otherwise the
// shapes join the body already there, and x, y and placeAtOffset are not used.
int32_t CPhysicsWorld::BindFixture(CPhysicsFixture& def, CPhysicsObject** slot, void* owner, int32_t objectIndex, float x,
                                  float y, float imageAngle, bool placeAtOffset, float ox, float oy) {
  const char* name = objects.nameOf ? objects.nameOf(objectIndex) : "<undefined>";
  if (!def.Finalise(name)) return -1;
  const std::vector<b2Shape*> shapes = def.Shapes();
  if (shapes.empty()) {
    Code_Error("No fixture shape data present for %s\n", name);
    return -1;
  }
  for (const b2Shape* shape : shapes) {
    if (!Physics_Check(HasArea(shape), L"area > b2_epsilon")) return -1;
  }
  // Comes after the shape checks, so a definition refused by them claims no slot.
  const int32_t category = AssignCollisionCategory(objectIndex);
  PhysicsFilter filter{0, 0, def.group};
  if (category >= 0) {
    filter.category = uint32_t(m_categories[category].category);
    filter.mask = uint32_t(m_categories[category].mask);
  }
  // Positive density wins over the kinematic flag.
  const b2BodyType type = def.density > 0 ? b2_dynamicBody : def.kinematic ? b2_kinematicBody : b2_staticBody;
  b2FixtureDef fd;
  fd.friction = def.friction;
  fd.restitution = def.restitution;
  fd.density = def.density;
  fd.isSensor = def.sensor;
  // Degrees become radians with the sign turned: 90 gives about -1.571.
  const float angle = imageAngle * (-kPi / 180.0f);

  if (*slot != nullptr) {
    CPhysicsObject* body = *slot;
    // A body that still has fixtures keeps its type.
    if (body->Body()->GetFixtureList() == nullptr) body->Body()->SetType(type);
    if (body->Body()->GetType() == b2_dynamicBody &&
        !Physics_Check(std::isfinite(def.density) && def.density >= 0, L"b2IsValid(density) && density >= 0.0f")) {
      return -1;
    }
    const b2Vec2 d = Physics_RotateVector(b2Vec2(ox * scale, oy * scale), angle);
    return body->AddFixture(CreateFixtures(body->Body(), shapes, fd, d), filter);
  }

  b2BodyDef bd;
  bd.type = type;
  bd.angle = angle;
  bd.linearDamping = def.linearDamping;
  bd.angularDamping = def.angularDamping;
  bd.awake = def.awake;
  b2Vec2 d(0, 0);
  float keepX = 0, keepY = 0;
  // With x 100, ox 10, angle 0 and scale 0.1, the body goes to 9 and its shapes stay unshifted.
  // Without placeAtOffset it goes to 10 and the shapes shift by 1.
  if (placeAtOffset) {
    const b2Vec2 r = Physics_RotateVector(b2Vec2(ox, oy), angle);
    bd.position.Set((x - r.x) * scale, (y - r.y) * scale);
    keepX = ox;
    keepY = oy;
  } else {
    bd.position.Set(x * scale, y * scale);
    d = Physics_RotateVector(b2Vec2(ox * scale, oy * scale), angle);
  }
  // Tested before CreateBody, so a failure leaves no body behind and *slot still null.
  if (!Physics_Check(bd.position.IsValid(), L"bd->position.IsValid()") ||
      !Physics_Check(b2IsValid(bd.angle), L"b2IsValid(bd->angle)") ||
      !Physics_Check(b2IsValid(bd.angularDamping) && bd.angularDamping >= 0.0f,
                     L"b2IsValid(bd->angularDamping) && bd->angularDamping >= 0.0f") ||
      !Physics_Check(b2IsValid(bd.linearDamping) && bd.linearDamping >= 0.0f,
                     L"b2IsValid(bd->linearDamping) && bd->linearDamping >= 0.0f")) {
    return -1;
  }
  b2Body* b = m_world->CreateBody(&bd);
  auto body = std::make_unique<CPhysicsObject>(this, b);
  // The pointer stays good when the unique_ptr is moved into m_bodies, since the object itself
  // does not move.
  b->GetUserData().pointer = reinterpret_cast<uintptr_t>(body.get());
  const std::vector<b2Fixture*> made = CreateFixtures(b, shapes, fd, d);
  body->owner = owner;
  body->objectIndex = objectIndex;
  body->offsetX = keepX;
  body->offsetY = keepY;
  // Previous positions are in world units, while ownerX and ownerY keep the caller's unscaled
  // ones.
  body->previousX = b->GetPosition().x;
  body->previousY = b->GetPosition().y;
  body->categorySlot = category;
  body->ownerX = x;
  body->ownerY = y;
  body->ownerImageAngle = imageAngle;
  *slot = body.get();
  const int32_t id = body->AddFixture(made, filter);
  m_bodies.push_back(std::move(body));
  // Must follow the push_back, because the refresh walks m_bodies and has to reach the new body
  // too.
  RefreshCollisionFilters();
  return id;
}
