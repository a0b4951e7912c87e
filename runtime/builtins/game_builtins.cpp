// The "Game.." family of the builtin registration: instances, collision queries,
// motion, motion planning, activation, rooms and game control, and geometry
// tests, in that order.
#include "runtime/builtins/activation_builtins.h"
#include "runtime/builtins/builtin_family_stubs.h"
#include "runtime/builtins/builtin_rows.h"
#include "runtime/builtins/collision_builtins.h"
#include "runtime/builtins/game_control_builtins.h"
#include "runtime/builtins/geometry_test_builtins.h"
#include "runtime/builtins/instance_builtins.h"
#include "runtime/builtins/motion_builtins.h"

namespace {

// Motion planning and its grids are not built yet: their names hold their places.
const BuiltinRow kMotionPlanningBuiltins[] = {
    {"mp_linear_step", nullptr, 4},       {"mp_linear_path", nullptr, 5},
    {"mp_linear_step_object", nullptr, 4}, {"mp_linear_path_object", nullptr, 5},
    {"mp_potential_settings", nullptr, 4}, {"mp_potential_step", nullptr, 4},
    {"mp_potential_path", nullptr, 6},     {"mp_potential_step_object", nullptr, 4},
    {"mp_potential_path_object", nullptr, 6}, {"mp_grid_create", nullptr, 6},
    {"mp_grid_destroy", nullptr, 1},       {"mp_grid_clear_all", nullptr, 1},
    {"mp_grid_clear_cell", nullptr, 3},    {"mp_grid_clear_rectangle", nullptr, 5},
    {"mp_grid_add_cell", nullptr, 3},      {"mp_grid_get_cell", nullptr, 3},
    {"mp_grid_add_rectangle", nullptr, 5}, {"mp_grid_add_instances", nullptr, 3},
    {"mp_grid_path", nullptr, 7},          {"mp_grid_draw", nullptr, 1},
    {"mp_grid_to_ds_grid", nullptr, 1},
};

}  // namespace

void Game_RegisterBuiltins() {
  const BuiltinGroup groups[] = {
      {kInstanceBuiltins, kInstanceBuiltinCount, nullptr},
      {kCollisionBuiltins, kCollisionBuiltinCount, nullptr},
      {kMotionBuiltins, kMotionBuiltinCount, nullptr},
      BuiltinGroup_Of(kMotionPlanningBuiltins),
      {kActivationBuiltins, kActivationBuiltinCount, nullptr},
      {kGameControlBuiltins, kGameControlBuiltinCount, nullptr},
      {kGeometryBuiltins, kGeometryBuiltinCount, nullptr},
      // Builtins of families not built yet that this step holds for now.
      BuiltinGroup_Stubs(kStubNamesGame),
  };
  Builtin_RegisterFamily("Game", groups);
}
