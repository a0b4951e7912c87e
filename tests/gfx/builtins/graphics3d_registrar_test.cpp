// The "3D.." family's registrar: the matrix, GPU-state and light builtins in
// their fixed order (the function indices compiled code resolves), with the
// registered argument counts that differ from what the bodies take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/builtins/builtin_families.h"
#include "runtime/script/function_registry.h"
#include "support/family_registrar.h"

namespace {

// Checks what Graphics3D_RegisterBuiltins puts in the function registry, by position, name and
// argument count, without calling a builtin. The fixture hands that registrar to FamilyRegistrar
// as its template argument, and the single test reads the result back through the registry's own
// lookups. It compares names index by index from 0, so the family has to be alone in the registry
// when the test body starts. A second pass goes the other way, from a name to its entry, and
// compares argument counts.
class Graphics3DRegistrar : public testsupport::FamilyRegistrar<Graphics3D_RegisterBuiltins> {};

TEST_F(Graphics3DRegistrar, RegistersTheFamilyInItsOrder) {
  // A name's place in this list is the function index it must get: matrix_get is 0, matrix_inverse
  // 10 and draw_texture_flush 11. A registration added or dropped in the middle moves each later
  // index, so the list has to change at the same place.
  const std::vector<std::string> order = {
      "matrix_get", "matrix_set", "matrix_build_identity", "matrix_build", "matrix_build_lookat",
      "matrix_build_projection_ortho", "matrix_build_projection_perspective",
      "matrix_build_projection_perspective_fov", "matrix_multiply", "matrix_transform_vertex", "matrix_inverse",
      "draw_texture_flush", "draw_flush", "matrix_stack_push", "matrix_stack_pop", "matrix_stack_set",
      "matrix_stack_clear", "matrix_stack_top", "matrix_stack_is_empty", "gpu_set_sprite_cull",
      "gpu_set_stencil_enable", "gpu_set_stencil_func", "gpu_set_stencil_ref", "gpu_set_stencil_read_mask",
      "gpu_set_stencil_write_mask", "gpu_set_stencil_fail", "gpu_set_stencil_depth_fail", "gpu_set_stencil_pass",
      "gpu_set_blendenable", "gpu_set_depth", "gpu_set_ztestenable", "gpu_set_zfunc", "gpu_set_zwriteenable",
      "gpu_set_fog", "gpu_set_cullmode", "gpu_set_blendmode", "gpu_set_blendmode_ext",
      "gpu_set_blendmode_ext_sepalpha", "gpu_set_blendequation", "gpu_set_blendequation_sepalpha",
      "gpu_set_colorwriteenable", "gpu_set_colourwriteenable", "gpu_set_alphatestenable", "gpu_set_alphatestref",
      "gpu_set_texfilter", "gpu_set_texfilter_ext", "gpu_set_texrepeat", "gpu_set_texrepeat_ext",
      "gpu_set_tex_filter", "gpu_set_tex_filter_ext", "gpu_set_tex_repeat", "gpu_set_tex_repeat_ext",
      "gpu_set_tex_mip_filter", "gpu_set_tex_mip_filter_ext", "gpu_set_tex_mip_bias", "gpu_set_tex_mip_bias_ext",
      "gpu_set_tex_min_mip", "gpu_set_tex_min_mip_ext", "gpu_set_tex_max_mip", "gpu_set_tex_max_mip_ext",
      "gpu_set_tex_max_aniso", "gpu_set_tex_max_aniso_ext", "gpu_set_tex_mip_enable", "gpu_set_tex_mip_enable_ext",
      "gpu_get_sprite_cull", "gpu_get_stencil_enable", "gpu_get_stencil_func", "gpu_get_stencil_ref",
      "gpu_get_stencil_read_mask", "gpu_get_stencil_write_mask", "gpu_get_stencil_fail", "gpu_get_stencil_depth_fail",
      "gpu_get_stencil_pass", "gpu_get_blendenable", "gpu_get_depth", "gpu_get_ztestenable", "gpu_get_zfunc",
      "gpu_get_zwriteenable", "gpu_get_fog", "gpu_get_cullmode", "gpu_get_blendmode", "gpu_get_blendmode_ext",
      "gpu_get_blendmode_ext_sepalpha", "gpu_get_blendmode_src", "gpu_get_blendmode_dest",
      "gpu_get_blendmode_srcalpha", "gpu_get_blendmode_destalpha", "gpu_get_blendequation",
      "gpu_get_blendequation_sepalpha", "gpu_get_colorwriteenable", "gpu_get_colourwriteenable",
      "gpu_get_alphatestenable", "gpu_get_alphatestref", "gpu_get_texfilter", "gpu_get_texfilter_ext",
      "gpu_get_texrepeat", "gpu_get_texrepeat_ext", "gpu_get_tex_filter", "gpu_get_tex_filter_ext",
      "gpu_get_tex_repeat", "gpu_get_tex_repeat_ext", "gpu_get_tex_mip_filter", "gpu_get_tex_mip_filter_ext",
      "gpu_get_tex_mip_bias", "gpu_get_tex_mip_bias_ext", "gpu_get_tex_min_mip", "gpu_get_tex_min_mip_ext",
      "gpu_get_tex_max_mip", "gpu_get_tex_max_mip_ext", "gpu_get_tex_max_aniso", "gpu_get_tex_max_aniso_ext",
      "gpu_get_tex_mip_enable", "gpu_get_tex_mip_enable_ext", "gpu_push_state", "gpu_pop_state", "gpu_get_state",
      "gpu_set_state", "gpu_set_scissor", "gpu_get_scissor", "draw_light_define_ambient",
      "draw_light_define_direction", "draw_light_define_point", "draw_light_enable", "draw_set_lighting",
      "draw_light_get_ambient", "draw_light_get", "draw_get_lighting",
  };
  // The loop below visits only the listed names, so an extra registration at the end would slip
  // past it; the count catches that.
  ASSERT_EQ(Function_Count(), int32_t(order.size()));
  for (size_t i = 0; i < order.size(); ++i) {
    const BuiltinFunction* e = Function_GetEntry(int32_t(i));
    ASSERT_NE(e, nullptr) << i;
    // order[i] is a std::string, so this compares characters and not pointers.
    EXPECT_EQ(e->name, order[i]) << i;
  }
  // Counts don't follow from the names: gpu_get_tex_max_aniso has 1 while gpu_get_tex_mip_enable
  // has 0. Nor do they limit a call: matrix_stack_push is registered with 0 but also takes a
  // matrix, and matrix_transform_vertex with 4 but also takes five or six arguments.
  const struct {
    const char* name;
    int32_t count;
  } counts[] = {{"gpu_get_tex_max_aniso", 1}, {"gpu_get_tex_max_aniso_ext", 2}, {"gpu_get_tex_mip_enable", 0},
                {"gpu_set_blendequation_sepalpha", 1}, {"matrix_stack_push", 0}, {"matrix_transform_vertex", 4}};
  for (const auto& c : counts) {
    const BuiltinFunction* e = Function_GetEntry(Function_FindBuiltin(c.name));
    // Stops the test before argc is read through a null entry.
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->argc, c.count) << c.name;
  }
}

}  // namespace
