/*
 * Ties physics worlds to game instances through callbacks and binding. A new or copied room world
 * gets the same hooks, which write body positions back to instances, raise collision events and
 * answer questions about owners and object parents. Physics_BindInstance refreshes the world's
 * collision pairs before it hands the instance's placement to BindFixture. TestOverlap then reads
 * the bodies stored on two instances.
 */
#include "runtime/physics/physics_instance.h"

#include "runtime/platform/console.h"
#include "runtime/run/event.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"
#include "runtime/world/object_lists.h"

namespace {

constexpr int32_t kCollisionEvent = 4;

void InstallHooks(CPhysicsWorld* world) {
  world->onSynchronise = [](CPhysicsObject& body) {
    CInstance* in = Physics_InstanceOf(body);
    in->i_x = body.ownerX;
    in->i_y = body.ownerY;
    in->SetImageAngle(body.ownerImageAngle);
    // Position is written straight to the fields, so the bounding box must be marked stale and the
    // spatial update queued here.
    in->i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
    in->QueueSpatialUpdate();
  };
  world->onCollision = [](CPhysicsObject& self, CPhysicsObject& other) {
    CInstance* a = Physics_InstanceOf(self);
    CInstance* b = Physics_InstanceOf(other);
    // One call raises the event for self alone, with the other's object index as the event number.
    Instance_PerformEvent(a, b, kCollisionEvent, b->i_objindex);
  };
  world->isOwnerDestroyed = [](const CPhysicsObject& body) {
    return (Physics_InstanceOf(body)->i_flags & INSTANCE_FLAG_MARKED) != 0;
  };
  // Broader than isOwnerDestroyed: an instance flagged as destroyed but kept also counts as gone.
  world->isOwnerGone = [](const CPhysicsObject& body) {
    return (Physics_InstanceOf(body)->i_flags & (INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DESTROYED_KEPT)) != 0;
  };
  // Clears the instance's pointer so that it does not outlive the body.
  world->onRelease = [](CPhysicsObject& body) { Physics_InstanceOf(body)->i_physicsobject = nullptr; };
  world->onWarning = [](const char* text) { g_Console->Output("%s", text); };
  world->objects.nameOf = [](int32_t object) { return Object_GetName(object); };
  world->objects.parentOf = [](int32_t object) {
    const CObjectDef* def = Object_Get(object);
    const int32_t parent = def != nullptr ? def->m_parentIndex : -1;
    // A missing object or a parent that no longer exists gives -1, which ends the walk up the
    // parents.
    return parent >= 0 && Object_Exists(parent) ? parent : -1;
  };
}

}  // namespace

CPhysicsWorld* Physics_CreateRoomWorld(int32_t updateSpeed, float scale) {
  auto* world = new CPhysicsWorld(updateSpeed, scale);
  InstallHooks(world);
  return world;
}

CPhysicsWorld* Physics_CopyRoomWorld(const CPhysicsWorld& settings) {
  auto* world = new CPhysicsWorld(settings);
  InstallHooks(world);
  return world;
}

int32_t Physics_BindInstance(CPhysicsWorld* world, CPhysicsFixture* fixture, CInstance* instance, bool placeAtOffset,
                             float ox, float oy) {
  // The pair table is fixed once the game is loaded; read it as the categories need it.
  auto& pairs = world->objects.collisionPairs;
  // Emptied first so that repeated binds do not pile up duplicates.
  pairs.clear();
  for (int32_t i = 0, n = CollisionPairs_Count(); i < n; ++i) {
    const uint64_t key = CollisionPairs_At(i);
    // The low half of the key is the first object, the high half the second: 0x0000000500000002
    // gives 2 and 5.
    pairs.emplace_back(int32_t(uint32_t(key)), int32_t(uint32_t(key >> 32)));
  }
  return world->BindFixture(*fixture, &instance->i_physicsobject, instance, instance->i_objindex, instance->i_x,
                            instance->i_y, instance->i_imageangle, placeAtOffset, ox, oy);
}

// Tests the first body as if it stood at x, y (metres) and angle (radians), against the second
// where it is now. Neither body is moved, and an instance without a body never overlaps.
bool CPhysicsObject::TestOverlap(CPhysicsWorld*, const CInstance* a, const CInstance* b, float x, float y,
                                 float angle) {
  const CPhysicsObject* first = a != nullptr ? a->i_physicsobject : nullptr;
  const CPhysicsObject* second = b != nullptr ? b->i_physicsobject : nullptr;
  if (first == nullptr || second == nullptr || first->Body()->GetFixtureList() == nullptr) return false;
  const b2Transform at(b2Vec2(x, y), b2Rot(angle));
  // Child 0 of each shape only: a chain takes part through its first edge.
  for (const b2Fixture* f = first->Body()->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    for (const b2Fixture* g = second->Body()->GetFixtureList(); g != nullptr; g = g->GetNext()) {
      if (b2TestOverlap(f->GetShape(), 0, g->GetShape(), 0, at, second->Body()->GetTransform())) return true;
    }
  }
  return false;
}
