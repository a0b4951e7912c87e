// The run loop's motion pass for a room with a physics world: instances on paths
// advance (their static and kinematic bodies follow them), then the world steps.
#include "runtime/physics/physics_instance.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/profile_hooks.h"
#include "runtime/run/event.h"
#include "runtime/run/room.h"
#include "runtime/run/step.h"
#include "runtime/platform/real_to_int.h"

namespace {

void StepPaths(CRoom* room, CPhysicsWorld* world) {
  for (CInstance* inst = room->active.head; inst != nullptr;) {
    CInstance* next = inst->i_roomnext;
    if (inst->i_pathtimeline != nullptr && inst->i_pathtimeline->pathIndex >= 0) {
      if (inst->StepPath()) Instance_PerformEvent(inst, inst, EVENT_OTHER, OTHER_END_OF_PATH);
      CPhysicsObject* body = inst->i_physicsobject;
      if (body != nullptr && body->Body()->GetType() != b2_dynamicBody) {
        body->SetPosition(inst->i_x * world->scale, inst->i_y * world->scale);
      }
    }
    inst = next;
  }
}

bool PhysicsMotion(CRoom* room, bool anyPath) {
  // The whole step is the physics section, the paths and a step that does
  // nothing included.
  const ProfileScope section(kProfileEngine, kProfPhysicsWorldUpdate);
  CPhysicsWorld* world = room->physicsWorld;
  const int32_t fps = Real_ToInt32(g_GameTimer.GetFPS());
  if (fps <= 0) return true;
  if (anyPath) StepPaths(room, world);
  world->Step(fps);
  return true;
}

const bool g_Installed = [] {
  g_RunPhysicsMotion = PhysicsMotion;
  return true;
}();

}  // namespace
