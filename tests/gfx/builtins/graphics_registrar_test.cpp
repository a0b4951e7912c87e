// The graphics family's registrar: its registrations in their fixed order (the
// function indices compiled code resolves), each spelling pair registered
// together under one body with the first spelling first.
#include <gtest/gtest.h>

#include <string>

#include "runtime/builtins/builtin_families.h"
#include "runtime/script/function_registry.h"
#include "support/family_registrar.h"

namespace {

// Checks the registry after Graphics_RegisterBuiltins has run: how many entries there are, where
// they sit, and which of them share a body. The first test pins the total and both ends, then
// walks the first name of each group to see that the indices rise. The second takes names that are
// two spellings of one builtin and compares their indices, function pointers and argument counts.
// Both go from name to index to entry, and a name that isn't registered shows up as a negative
// index.
class GraphicsRegistrar : public testsupport::FamilyRegistrar<Graphics_RegisterBuiltins> {};

TEST_F(GraphicsRegistrar, TheFamilyRegistersItsGroupsInOrder) {
  // Indices run from 0 to 331, so the next registration lands on 332, as the sphere_is_visible
  // check below expects. A builtin added to the family changes all three numbers.
  ASSERT_EQ(Function_Count(), 332);
  EXPECT_EQ(NameAt(0), "display_get_width");
  EXPECT_EQ(NameAt(331), "is_keyboard_used_debug_overlay");
  // sphere_is_visible is in no family's list: it comes after the family.
  EXPECT_LT(Function_FindBuiltin("sphere_is_visible"), 0);
  // Has to come after the count and the negative lookup above, because it adds an entry to the
  // same registry.
  SphereVisibility_RegisterBuiltins();
  EXPECT_EQ(NameAt(332), "sphere_is_visible");
  // The first row of each group, in the family's order.
  const char* const groups[] = {
      "display_get_width",  "window_set_visible", "screen_save",         "draw_set_color",
      "make_color_rgb",     "merge_color",        "draw_clear",          "draw_point",
      "draw_arrow",         "draw_set_circle_precision", "draw_primitive_begin", "sprite_get_texture",
      "sprite_get_convex_hull", "font_get_texture", "font_enable_sdf",   "font_cache_glyph",
      "texture_get_width",  "texture_global_scale", "texturegroup_add",  "draw_set_font",
      "string_width",       "draw_text",          "draw_self",
      "shader_enable_corner_id",
      "surface_create",     "draw_surface",       "surface_save",        "skeleton_animation_set",
      "skeleton_animation_list", "draw_skeleton", "draw_enable_swf_aa",  "vector_sprite_cache_limit",
      "ref_create",         "dbg_view",           "is_mouse_over_debug_overlay",
  };
  // Starts below the first valid index, so display_get_width at 0 passes the strict comparison.
  int32_t previous = -1;
  for (const char* name : groups) {
    const int32_t index = Function_FindBuiltin(name);
    // Only the order is checked, not the distance, so a group can grow without a change to the
    // list. A missing name fails here, as its negative index can't exceed the one before.
    EXPECT_GT(index, previous) << name;
    previous = index;
  }
}

TEST_F(GraphicsRegistrar, SpellingPairsShareOneBodyFirstSpellingFirst) {
  // The order within a row matters, and it isn't the same throughout: most rows start with
  // "color", but the skeleton and dbg_colour rows start with "colour".
  const struct {
    const char* first;
    const char* second;
  } pairs[] = {
      {"window_set_color", "window_set_colour"},
      {"window_get_color", "window_get_colour"},
      {"draw_set_color", "draw_set_colour"},
      {"draw_get_color", "draw_get_colour"},
      {"make_color_rgb", "make_colour_rgb"},
      {"make_color_hsv", "make_colour_hsv"},
      {"color_get_red", "colour_get_red"},
      {"color_get_green", "colour_get_green"},
      {"color_get_blue", "colour_get_blue"},
      {"color_get_hue", "colour_get_hue"},
      {"color_get_saturation", "colour_get_saturation"},
      {"color_get_value", "colour_get_value"},
      {"merge_color", "merge_colour"},
      {"draw_point_color", "draw_point_colour"},
      {"draw_line_color", "draw_line_colour"},
      {"draw_line_width_color", "draw_line_width_colour"},
      {"draw_rectangle_color", "draw_rectangle_colour"},
      {"draw_roundrect_color", "draw_roundrect_colour"},
      {"draw_roundrect_color_ext", "draw_roundrect_colour_ext"},
      {"draw_triangle_color", "draw_triangle_colour"},
      {"draw_circle_color", "draw_circle_colour"},
      {"draw_ellipse_color", "draw_ellipse_colour"},
      {"draw_vertex_color", "draw_vertex_colour"},
      {"draw_vertex_texture_color", "draw_vertex_texture_colour"},
      {"draw_text_color", "draw_text_colour"},
      {"draw_text_transformed_color", "draw_text_transformed_colour"},
      {"draw_text_ext_color", "draw_text_ext_colour"},
      {"draw_text_ext_transformed_color", "draw_text_ext_transformed_colour"},
      {"skeleton_attachment_create_colour", "skeleton_attachment_create_color"},
      {"skeleton_attachment_replace_colour", "skeleton_attachment_replace_color"},
      {"skeleton_slot_colour_set", "skeleton_slot_color_set"},
      {"skeleton_slot_colour_get", "skeleton_slot_color_get"},
      {"dbg_colour", "dbg_color"},
      {"window_minimise", "window_minimize"},
  };
  for (const auto& p : pairs) {
    const int32_t a = Function_FindBuiltin(p.first), b = Function_FindBuiltin(p.second);
    ASSERT_GE(a, 0) << p.first;
    // The second spelling must take the very next index: if the first is at 40, the second is at
    // 41. This check doesn't stop the test, so eb still needs its own null check before it is
    // read.
    EXPECT_EQ(b, a + 1) << p.first;
    const BuiltinFunction *ea = Function_GetEntry(a), *eb = Function_GetEntry(b);
    ASSERT_NE(eb, nullptr) << p.second;
    EXPECT_EQ(ea->function, eb->function) << p.first;
    EXPECT_EQ(ea->argc, eb->argc) << p.first;
    // Looking a body up finds the spelling registered first (the not-built body
    // is every stub's).
    if (ea->function != &Builtin_NotBuilt) { EXPECT_EQ(Function_FindIndexByFunction(ea->function), a) << p.first; }
  }
  // skeleton_animation_get and its _ext form: one body, counts 0 and 1.
  const BuiltinFunction* get = Function_GetEntry(Function_FindBuiltin("skeleton_animation_get"));
  const BuiltinFunction* ext = Function_GetEntry(Function_FindBuiltin("skeleton_animation_get_ext"));
  ASSERT_NE(get, nullptr);
  ASSERT_NE(ext, nullptr);
  // The two entries share a function pointer, so the registered count is what differs between them
  // besides the name.
  EXPECT_EQ(get->function, ext->function);
  EXPECT_EQ(get->argc, 0);
  EXPECT_EQ(ext->argc, 1);
}

}  // namespace
