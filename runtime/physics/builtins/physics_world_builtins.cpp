// physics_world_* and physics_pause_enable, physics_debug, and the fixture
// definition builtins.
#include <box2d/box2d.h>

#include "runtime/physics/builtins/physics_builtins.h"
#include "runtime/physics/physics_checks.h"
#include "runtime/physics/physics_instance.h"
#include "runtime/platform/game_timer.h"
#include "runtime/run/room.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/value/instance.h"
#include "runtime/value/instance_iteration.h"
#include "runtime/value/rvalue.h"
#include "runtime/platform/real_to_int.h"

namespace {

// Creates and tunes the physics world of the running room, and edits fixture definitions that are
// later bound to instances. A fixture is made first, addressed by its id in the setters, given a
// shape, and then bound, which needs a world. Shape sizes are turned into metres when they are
// set, so the world must exist by then and its scale of that moment is what counts.
// Physics_CurrentWorld at the end is the lookup the other physics builtins share.
constexpr const char* kNoWorld = "The current room does not have a physics world representation";
constexpr const char* kNoRoom = "No room is available to create a physics world for";
constexpr const char* kNoFixture = "The physics fixture does not exist";
constexpr uint32_t kSkipped = 0x100003;  // deactivated or being destroyed

// Room present, world present; raises the matching message otherwise.
CPhysicsWorld* RoomWorld() {
  // Kept apart from WorldOrError so that a missing room and a missing world give different
  // messages.
  if (g_RunRoom == nullptr) {
    Code_ErrorText(kNoRoom);
    return nullptr;
  }
  if (g_RunRoom->physicsWorld == nullptr) Code_ErrorText(kNoWorld);
  return g_RunRoom->physicsWorld;
}

// Gives one message whether the room or only its world is missing; a caller may supply its own
// text.
CPhysicsWorld* WorldOrError(const char* message = kNoWorld) {
  CPhysicsWorld* world = Physics_CurrentWorld();
  if (world == nullptr) Code_ErrorText(message);
  return world;
}

void F_WorldCreate(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (g_RunRoom == nullptr) {
    Code_ErrorText(kNoRoom);
    return;
  }
  const float scale = QkGetFloat(args, 0);
  // The update speed starts as the game's frame rate at the time of this call; later changes go
  // through F_WorldUpdateSpeed.
  const int32_t fps = Real_ToInt32(g_GameTimer.GetFPS());
  // A second create keeps the existing world and whatever is in it, and only replaces the scale
  // and update speed. Fixture sizes converted earlier keep the old scale.
  if (CPhysicsWorld* world = g_RunRoom->physicsWorld) {
    world->scale = scale;
    world->updateSpeed = fps;
    return;
  }
  // The pointer and the flag are set together; keep them in step.
  g_RunRoom->physicsWorld = Physics_CreateRoomWorld(fps, scale);
  g_RunRoom->hasPhysicsWorld = true;
}

void F_WorldGravity(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = RoomWorld()) w->SetGravity(QkGetFloat(args, 0), QkGetFloat(args, 1));
}
void F_WorldUpdateSpeed(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = RoomWorld()) w->updateSpeed = QkGetInt32(args, 0);
}
void F_WorldUpdateIterations(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = RoomWorld()) w->iterations = QkGetInt32(args, 0);
}
void F_WorldDrawDebug(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = WorldOrError()) w->DrawDebug(QkGetUint32(args, 0));
}
void F_PauseEnable(RValue&, CInstance*, CInstance*, int, RValue* args) {
  constexpr const char* kNoPauseWorld =
      "physics_pause_enable() The current room does not have a physics world representation";
  if (CPhysicsWorld* w = WorldOrError(kNoPauseWorld)) {
    w->paused = QkGetBool(args, 0);
  }
}
// Needs neither a room nor a world, unlike the other switches here.
void F_Debug(RValue&, CInstance*, CInstance*, int, RValue* args) { Physics_SetDebug(QkGetBool(args, 0)); }

// Raises for an unknown id and returns null, on which the setters do nothing and BindToTargets
// answers -1.
CPhysicsFixture* FixtureArg(RValue* args) {
  CPhysicsFixture* f = CPhysicsFixture::Find(QkGetInt32(args, 0));
  if (f == nullptr) Code_ErrorText(kNoFixture);
  return f;
}

// The body runs only for an existing fixture. It is a macro argument, and braces do not protect
// commas there, only parentheses do: a declaration such as "float a, b;" in a body would split it
// into extra arguments.
#define FIXTURE_SETTER(fn, body)                                      \
  void fn(RValue&, CInstance*, CInstance*, int, RValue* args) {       \
    if (CPhysicsFixture* f = FixtureArg(args)) { body; }              \
  }
void F_FixtureCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetReal(&result, CPhysicsFixture::Create()->id);
}
FIXTURE_SETTER(F_FixtureKinematic, f->kinematic = true)
FIXTURE_SETTER(F_FixtureAwake, f->awake = QkGetBool(args, 1))
FIXTURE_SETTER(F_FixtureDensity, f->density = QkGetFloat(args, 1))
FIXTURE_SETTER(F_FixtureRestitution, f->restitution = QkGetFloat(args, 1))
FIXTURE_SETTER(F_FixtureFriction, const float v = QkGetFloat(args, 1); f->friction = v < 0 ? 0 : v)
FIXTURE_SETTER(F_FixtureGroup, f->group = QkGetInt32(args, 1))
FIXTURE_SETTER(F_FixtureSensor, f->sensor = QkGetBool(args, 1))
FIXTURE_SETTER(F_FixtureLinearDamping, f->linearDamping = QkGetFloat(args, 1))
FIXTURE_SETTER(F_FixtureAngularDamping, f->angularDamping = QkGetFloat(args, 1))
FIXTURE_SETTER(F_FixturePolygon, f->SetPolygonShape())
FIXTURE_SETTER(F_FixtureChain, f->SetChainShape(QkGetBool(args, 1)))
FIXTURE_SETTER(F_FixtureCircle, if (CPhysicsWorld* w = WorldOrError()) f->SetCircleShape(QkGetFloat(args, 1) * w->scale))
FIXTURE_SETTER(F_FixtureBox, if (CPhysicsWorld* w = WorldOrError()) f->SetBoxShape(QkGetFloat(args, 1) * w->scale,
                                                                                   QkGetFloat(args, 2) * w->scale))
FIXTURE_SETTER(F_FixtureEdge, if (CPhysicsWorld* w = WorldOrError()) {
  const float s = w->scale;
  f->SetEdgeShape(QkGetFloat(args, 1) * s, QkGetFloat(args, 2) * s, QkGetFloat(args, 3) * s, QkGetFloat(args, 4) * s);
})
FIXTURE_SETTER(F_FixtureAddPoint, if (CPhysicsWorld* w = WorldOrError()) {
  // AddPoint decides whether the point is accepted; a refusal comes back as false and is turned
  // into a script error here.
  if (!f->AddPoint(QkGetFloat(args, 1) * w->scale, QkGetFloat(args, 2) * w->scale)) {
    Code_ErrorText("The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
  }
})
#undef FIXTURE_SETTER

void F_FixtureDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
  // Does not go through FixtureArg, so this function raises no error of its own for an unknown id.
  CPhysicsFixture::Delete(QkGetInt32(args, 0));
}

void BindToTargets(RValue& result, CInstance* self, RValue* args, float ox, float oy) {
  // Only a starting value: each return below replaces it, with -1 for a missing fixture or world.
  RValue_SetReal(&result, 0);
  CPhysicsFixture* f = FixtureArg(args);
  if (f == nullptr) {
    RValue_SetReal(&result, -1);
    return;
  }
  CPhysicsWorld* world = Physics_CurrentWorld();
  if (world == nullptr) {
    RValue_SetReal(&result, -1);
    Code_ErrorText("Cannot bind a fixture if no physics world exists for the current room");
    return;
  }
  // Stays -1 when no instance matches or all are skipped. With several instances the result is
  // what the last one bound returned, so the earlier values are lost to the script.
  int32_t last = -1;
  WithIterator it;
  WithIterator::Init(&it, QkGetInt32(args, 1), self, self, false);
  for (QkObjectBase* o; (o = WithIterator::Current(&it)) != nullptr; WithIterator::Next(&it)) {
    CInstance* in = Instance_Cast(o);
    // Any one of the mask's bits is enough to skip the instance, and the walk then goes on with
    // the next.
    if (in == nullptr || (in->i_flags & kSkipped) != 0) continue;
    last = Physics_BindInstance(world, f, in, false, ox, oy);
  }
  RValue_SetReal(&result, last);
}
void F_FixtureBind(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  BindToTargets(result, self, args, 0, 0);
}
void F_FixtureBindExt(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  // The offsets are read before the fixture is looked up, so a wrong type in them is reported
  // ahead of a missing fixture. They are passed on without scaling here.
  BindToTargets(result, self, args, QkGetFloat(args, 2), QkGetFloat(args, 3));
}

const BuiltinRow kWorldRows[] = {
    {"physics_world_create", F_WorldCreate, 1},
    {"physics_world_gravity", F_WorldGravity, 2},
    {"physics_world_update_speed", F_WorldUpdateSpeed, 1},
    {"physics_world_update_iterations", F_WorldUpdateIterations, 1},
    {"physics_world_draw_debug", F_WorldDrawDebug, 1},
    {"physics_pause_enable", F_PauseEnable, 1},
};

// The counts include the fixture id, so a setter with one value has 2 and the edge shape with four
// coordinates has 5.
const BuiltinRow kFixtureRows[] = {
    {"physics_fixture_create", F_FixtureCreate, 0},
    {"physics_fixture_set_kinematic", F_FixtureKinematic, 1},
    {"physics_fixture_set_awake", F_FixtureAwake, 2},
    {"physics_fixture_set_density", F_FixtureDensity, 2},
    {"physics_fixture_set_restitution", F_FixtureRestitution, 2},
    {"physics_fixture_set_friction", F_FixtureFriction, 2},
    {"physics_fixture_set_collision_group", F_FixtureGroup, 2},
    {"physics_fixture_set_sensor", F_FixtureSensor, 2},
    {"physics_fixture_set_linear_damping", F_FixtureLinearDamping, 2},
    {"physics_fixture_set_angular_damping", F_FixtureAngularDamping, 2},
    {"physics_fixture_set_circle_shape", F_FixtureCircle, 2},
    {"physics_fixture_set_box_shape", F_FixtureBox, 3},
    {"physics_fixture_set_edge_shape", F_FixtureEdge, 5},
    {"physics_fixture_set_polygon_shape", F_FixturePolygon, 1},
    {"physics_fixture_set_chain_shape", F_FixtureChain, 2},
    {"physics_fixture_add_point", F_FixtureAddPoint, 3},
    {"physics_fixture_bind", F_FixtureBind, 2},
    {"physics_fixture_bind_ext", F_FixtureBindExt, 4},
    {"physics_fixture_delete", F_FixtureDelete, 1},
};

const BuiltinRow kDebugRows[] = {
    {"physics_debug", F_Debug, 1},
};

}  // namespace

// Looked up anew on each call, so a change of room takes effect at once. Null stands for no room
// as well as for a room without a world, and callers that must tell them apart use RoomWorld.
CPhysicsWorld* Physics_CurrentWorld() { return g_RunRoom != nullptr ? g_RunRoom->physicsWorld : nullptr; }

BuiltinGroup Physics_WorldBuiltins() { return BuiltinGroup_Of(kWorldRows); }
BuiltinGroup Physics_FixtureBuiltins() { return BuiltinGroup_Of(kFixtureRows); }
BuiltinGroup Physics_DebugBuiltins() { return BuiltinGroup_Of(kDebugRows); }
