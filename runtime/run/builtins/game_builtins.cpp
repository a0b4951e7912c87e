// The "Game.." family of the builtin registration: instances, collision queries,
// motion, motion planning, activation, rooms and game control, and geometry
// tests, in that order.
#include "runtime/run/builtins/activation_builtins.h"
#include "runtime/builtins/builtin_family_stubs.h"
#include "runtime/builtins/builtin_rows.h"
#include "runtime/run/builtins/collision_builtins.h"
#include "runtime/run/builtins/game_control_builtins.h"
#include "runtime/builtins/geometry_test_builtins.h"
#include "runtime/run/builtins/instance_builtins.h"
#include "runtime/run/builtins/motion_builtins.h"
#include "runtime/run/builtins/motion_planning_builtins.h"

void Game_RegisterBuiltins() {
  const BuiltinGroup groups[] = {
      {kInstanceBuiltins, kInstanceBuiltinCount, nullptr},
      {kCollisionBuiltins, kCollisionBuiltinCount, nullptr},
      {kMotionBuiltins, kMotionBuiltinCount, nullptr},
      {kMotionPlanningBuiltins, kMotionPlanningBuiltinCount, nullptr},
      {kActivationBuiltins, kActivationBuiltinCount, nullptr},
      {kGameControlBuiltins, kGameControlBuiltinCount, nullptr},
      {kGeometryBuiltins, kGeometryBuiltinCount, nullptr},
  };
  Builtin_RegisterFamily("Game", groups);
}
