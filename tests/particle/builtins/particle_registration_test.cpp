// The particle family registers its eighty names in one fixed order, each with
// its argument count.
#include <gtest/gtest.h>

#include "runtime/builtins/builtin_families.h"
#include "runtime/script/function_registry.h"

namespace {

// Registers the particle family into a registry that lacks it, then compares the registry with a
// table of eighty rows. Row i must sit at the index of part_type_create plus i and report the
// row's argument count. The order of the table is therefore part of what is checked: a builtin
// inserted or moved in the family shifts the indices after it, and those rows fail too.
TEST(ParticleRegistration, EightyNamesInTheirOrderWithTheirCounts) {
  const struct {
    const char *name;
    int32_t argc;
  } rows[] = {
      {"part_type_create", 0},        {"part_type_destroy", 1},        {"part_type_exists", 1},
      {"part_type_clear", 1},         {"part_type_shape", 2},          {"part_type_sprite", 5},
      {"part_type_subimage", 2},      {"part_type_size", 5},           {"part_type_size_x", 5},
      {"part_type_size_y", 5},        {"part_type_scale", 3},          {"part_type_life", 3},
      {"part_type_step", 3},          {"part_type_death", 3},          {"part_type_speed", 5},
      {"part_type_direction", 5},     {"part_type_orientation", 6},    {"part_type_gravity", 3},
      {"part_type_color_mix", 3},     {"part_type_color_rgb", 7},      {"part_type_color_hsv", 7},
      {"part_type_color1", 2},        {"part_type_color2", 3},         {"part_type_color3", 4},
      {"part_type_colour_mix", 3},    {"part_type_colour_rgb", 7},     {"part_type_colour_hsv", 7},
      {"part_type_colour1", 2},       {"part_type_colour2", 3},        {"part_type_colour3", 4},
      {"part_type_alpha1", 2},        {"part_type_alpha2", 3},         {"part_type_alpha3", 4},
      {"part_type_blend", 2},         {"particle_add", 1},             {"particle_delete", 1},
      {"particle_exists", 1},         {"particle_get_info", 1},        {"part_system_create", -1},
      {"part_system_destroy", 1},     {"part_system_exists", 1},       {"part_system_clear", 1},
      {"part_system_draw_order", 2},  {"part_system_depth", 2},        {"part_system_color", 3},
      {"part_system_colour", 3},      {"part_system_position", 3},     {"part_system_angle", 2},
      {"part_system_automatic_update", 2}, {"part_system_automatic_draw", 2}, {"part_system_update", 1},
      {"part_system_drawit", 1},      {"part_system_create_layer", -1}, {"part_system_get_layer", 1},
      {"part_system_layer", 2},       {"part_system_global_space", 2}, {"part_system_get_info", 1},
      {"part_particles_create", 5},   {"part_particles_create_color", 6}, {"part_particles_create_colour", 6},
      {"part_particles_burst", 4},    {"part_particles_clear", 1},     {"part_particles_count", 1},
      {"part_emitter_create", 1},     {"part_emitter_destroy", 2},     {"part_emitter_destroy_all", 1},
      {"part_emitter_enable", 3},     {"part_emitter_exists", 2},      {"part_emitter_clear", 2},
      {"part_emitter_region", 8},     {"part_emitter_burst", 4},       {"part_emitter_stream", 4},
      {"part_emitter_delay", 5},      {"part_emitter_interval", 5},    {"part_emitter_relative", 3},
      {"effect_create_below", 5},     {"effect_create_above", 5},      {"effect_create_layer", 6},
      {"effect_create_depth", 6},     {"effect_clear", 0},
  };
  // The loop below counts to a literal 80, so a row added or dropped without changing that number
  // stops the build.
  static_assert(sizeof rows / sizeof rows[0] == 80);
  // A negative index means the name is unknown. Once anything in the same process has registered
  // part_type_create the test stops here, so it has to run before such code or in a process of its
  // own.
  ASSERT_LT(Function_FindBuiltin("part_type_create"), 0) << "a fresh registry";
  Particle_RegisterBuiltins();
  // The family need not start at index 0: positions are measured from its first name, so builtins
  // registered earlier do not matter.
  const int32_t first = Function_FindBuiltin("part_type_create");
  ASSERT_GE(first, 0);
  for (int32_t i = 0; i < 80; ++i) {
    SCOPED_TRACE(rows[i].name);
    // For example, particle_add is row 34 and must be found at first + 34.
    EXPECT_EQ(Function_FindBuiltin(rows[i].name), first + i);
    const char *name = nullptr;
    BuiltinFn fn = nullptr;
    int32_t argc = 0;
    Function_GetBuiltin(first + i, &name, &fn, &argc);
    // A count of -1 stands for part_system_create and part_system_create_layer, which have no
    // fixed number of arguments: other tests call the former with none and with one. The name and
    // function fetched along with the count are not compared.
    EXPECT_EQ(argc, rows[i].argc);
  }
}

}  // namespace
