// The room side of physics: worlds whose bodies belong to instances, so that
// stepping moves the instances and contacts run their Collision events.
#pragma once

#include <cstdint>

#include "runtime/physics/physics_fixture.h"
#include "runtime/physics/physics_world.h"

class CInstance;

// A world for a room, with the instance hooks installed.
CPhysicsWorld* Physics_CreateRoomWorld(int32_t updateSpeed, float scale);
// The live copy of a room's world (settings and gravity, no bodies), hooks installed.
CPhysicsWorld* Physics_CopyRoomWorld(const CPhysicsWorld& settings);
// Binds the definition to the instance (its body is made on the first binding).
// Returns the fixture id, or -1.
int32_t Physics_BindInstance(CPhysicsWorld* world, CPhysicsFixture* fixture, CInstance* instance, bool placeAtOffset,
                             float ox, float oy);
inline CInstance* Physics_InstanceOf(const CPhysicsObject& object) { return static_cast<CInstance*>(object.owner); }
