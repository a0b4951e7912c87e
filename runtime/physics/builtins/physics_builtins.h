// The physics builtins: world and fixture definitions, instance bodies, joints.
// Each checks its preconditions, converts room pixels to metres with the current
// room world's scale and calls one operation of the physics wrapper.
#pragma once

#include "runtime/builtins/builtin_rows.h"

class CInstance;
class CPhysicsWorld;

BuiltinGroup Physics_WorldBuiltins();    // the six world builtins
BuiltinGroup Physics_FixtureBuiltins();  // the nineteen fixture builtins
BuiltinGroup Physics_BodyBuiltins();     // forces to the material setters
BuiltinGroup Physics_JointBuiltins();    // the nine constructors and joint access
BuiltinGroup Physics_ParticleBuiltins(); // physics_particle_*
BuiltinGroup Physics_QueryBuiltins();    // physics_raycast
BuiltinGroup Physics_DebugBuiltins();    // physics_debug

// The current room's world, or null.
CPhysicsWorld* Physics_CurrentWorld();
