// The "Game.." family of the builtin registration: instances, collision queries,
// motion, motion planning, activation, rooms and game control, and geometry
// tests, in that order.
#include "runtime/run/builtins/activation_builtins.h"
#include "runtime/builtins/builtin_families.h"
#include "runtime/builtins/builtin_rows.h"
#include "runtime/run/builtins/collision_builtins.h"
#include "runtime/run/builtins/game_control_builtins.h"
#include "runtime/builtins/geometry_test_builtins.h"
#include "runtime/run/builtins/instance_builtins.h"
#include "runtime/run/builtins/motion_builtins.h"
#include "runtime/run/builtins/motion_planning_builtins.h"

void Game_RegisterBuiltins() {
  const BuiltinGroup groups[] = {
      {kInstanceBuiltins, kInstanceBuiltinCount},
      {kCollisionBuiltins, kCollisionBuiltinCount},
      {kMotionBuiltins, kMotionBuiltinCount},
      {kMotionPlanningBuiltins, kMotionPlanningBuiltinCount},
      {kActivationBuiltins, kActivationBuiltinCount},
      {kGameControlBuiltins, kGameControlBuiltinCount},
      {kGeometryBuiltins, kGeometryBuiltinCount},
  };
  Builtin_RegisterFamily("Game", groups);
}
