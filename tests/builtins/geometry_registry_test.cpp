// Geometry builtins and their typed shortcuts, the maths epsilon, weak
// references, and the registration of the families.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "builtin_test_support.h"
#include "runtime/builtins/builtin_families.h"
#include "runtime/builtins/builtin_rows.h"
#include "runtime/builtins/geometry_builtins.h"
#include "runtime/value/gc.h"
#include "runtime/value/struct.h"

using namespace builtin_test;

namespace {

// SetUpBuiltins runs before each test of this fixture. The BuiltinFamilies tests further down use
// plain TEST, so those that read the builtin table call it themselves.
class GeometryBuiltins : public ::testing::Test {
 protected:
  void SetUp() override { SetUpBuiltins(); }
};

// Each row calls a builtin by name with real arguments. Directions are in degrees,
// counter-clockwise on a screen whose y grows downwards, so from (0,0) to (0,10) is 270 and to
// (0,-10) is 90; two equal points give 0. angle_difference wraps its result: 10 - 350 = -340
// becomes 20, and a difference of exactly 180 comes out as -180.
TEST_F(GeometryBuiltins, DirectionsDistancesAndDotProducts) {
  const struct {
    const char* name;
    std::vector<double> args;
    double expected;
  } cases[] = {
      {"point_direction", {0, 0, 10, 0}, 0},
      {"point_direction", {0, 0, 0, 10}, 270},
      {"point_direction", {0, 0, 0, -10}, 90},
      {"point_direction", {0, 0, -10, 0}, 180},
      {"point_direction", {5, 5, 5, 5}, 0},
      {"point_direction", {0, 0, 10, 10}, 315},
      {"lengthdir_y", {10, 90}, -10},
      {"lengthdir_x", {10, 0}, 10},
      {"lengthdir_x", {10, 180}, -10},
      {"angle_difference", {10, 350}, 20},
      {"angle_difference", {350, 10}, -20},
      {"angle_difference", {180, 0}, -180},
      {"point_distance", {0, 0, 3, 4}, 5},
      {"point_distance_3d", {0, 0, 0, 2, 3, 6}, 7},
      {"dot_product", {1, 2, 3, 4}, 11},
      {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
      {"dot_product_normalised", {2, 0, 0, 5}, 0},
      {"dot_product_normalized", {3, 0, 7, 0}, 1},
      {"dot_product_3d_normalised", {0, 0, 2, 0, 0, -9}, -1},
  };
  for (const auto& c : cases) {
    std::vector<RValue> args;
    for (double d : c.args) args.push_back(Real(d));
    Held r = Call(c.name, args);
    // Both sides are narrowed to float and compared with a few units of tolerance, because the
    // trigonometric results need not be exact. The pointer difference prints the row's index,
    // since several rows share a name.
    EXPECT_FLOAT_EQ(float(r.v.real), float(c.expected)) << c.name << " case " << (&c - cases);
  }
  // lengthdir_x(10, 90) snaps to a negative zero rather than a tiny number.
  const double snapped = Call("lengthdir_x", {Real(10), Real(90)}).v.real;
  EXPECT_EQ(snapped, 0.0);
  // The check before this one cannot tell the two zeros apart, as -0.0 == 0.0, so the sign bit is
  // read on its own.
  EXPECT_TRUE(std::signbit(snapped));
  // The typed shortcuts are called directly, without RValues, on inputs the table also holds. They
  // must give exactly these floats, with no tolerance.
  EXPECT_EQ(Math_PointDirection(0, 0, 10, 10), 315.0f);
  EXPECT_EQ(Math_LengthDirY(10, 90), -10.0f);
  // A vector of length zero makes the normalised product 0 / 0, which is NaN. It cannot be a row
  // of the table because NaN never compares equal to an expected value.
  EXPECT_TRUE(std::isnan(Call("dot_product_normalised", {Real(0), Real(0), Real(1), Real(1)}).v.real));
}

// The epsilon is state shared between calls, so the order of the lines matters. Reading 1e-11
// after setting 0 shows that zero is not stored as given, and setting 1 afterwards still leaves
// 1e-11.
TEST_F(GeometryBuiltins, Epsilon) {
  Call("math_set_epsilon", {Real(0)});
  EXPECT_EQ(Call("math_get_epsilon").v.real, 1e-11);
  Call("math_set_epsilon", {Real(1)});
  EXPECT_EQ(Call("math_get_epsilon").v.real, 1e-11);
  Call("math_set_epsilon", {Real(0.25)});
  // array_equals compares reals within the epsilon: 1 and 1.2 differ by 0.2, which is below 0.25,
  // so the arrays count as equal.
  EXPECT_EQ(Call("array_equals", {Arr({Real(1)}), Arr({Real(1.2)})}).v.real, 1);
  // Puts a small epsilon in place again. With 0.25 left behind, later comparisons in the same
  // process could take clearly different numbers for equal ones.
  Call("math_set_epsilon", {Real(0.00001)});
}

// Works with one live and one dead reference, then mixes them in arrays. Wrong values inside
// otherwise well-formed calls answer undefined, while missing arguments, a bad target, a non-array
// and an empty array raise an error.
TEST_F(GeometryBuiltins, WeakReferences) {
  QkObjectBase* target = Struct_New();
  Held weak = Call("weak_ref_create", {Obj(target)});
  Held alive = Call("weak_ref_alive", {weak.Copy()});
  EXPECT_EQ(alive.v.kind, VALUE_BOOL);
  // A bool keeps its value in the real field, so the kind is checked first and the number is then
  // read from there.
  EXPECT_EQ(alive.v.real, 1);
  QkObjectBase* gone = Struct_New();
  Held dead = Call("weak_ref_create", {Obj(gone)});
  static_cast<CWeakRef*>(dead.v.obj)->SetTarget(nullptr);  // as when the target is freed
  EXPECT_EQ(Call("weak_ref_alive", {dead.Copy()}).v.real, 0);
  // Something that is not a weak reference answers undefined, which a caller can tell apart from
  // the 0 of a dead one.
  EXPECT_EQ(RValue_Kind(Call("weak_ref_alive", {Real(1)}).get()), VALUE_UNDEFINED);

  // The live reference comes first, yet the answer is undefined: one element that is no weak
  // reference spoils the result, even after a live one has been met.
  Held mixed = Call("weak_ref_any_alive", {Arr({weak.Copy(), Real(3)})});
  EXPECT_EQ(RValue_Kind(mixed.get()), VALUE_UNDEFINED);
  EXPECT_EQ(Call("weak_ref_any_alive", {Arr({dead.Copy(), weak.Copy()})}).v.real, 1);
  EXPECT_EQ(Call("weak_ref_any_alive", {Arr({dead.Copy()})}).v.real, 0);
  // The optional arguments are a start and a length. Only element 0, the dead one, is looked at
  // here, so the answer is 0 although the same array gave 1 when taken whole.
  EXPECT_EQ(Call("weak_ref_any_alive", {Arr({dead.Copy(), weak.Copy()}), Real(0), Real(1)}).v.real, 0);
  // A start of 1 in an array of one element lies past its end and gives undefined, not an error.
  EXPECT_EQ(RValue_Kind(Call("weak_ref_any_alive", {Arr({weak.Copy()}), Real(1)}).get()), VALUE_UNDEFINED);

  EXPECT_EQ(ErrorOf("weak_ref_create", {}), "incorrect number of arguments to weak_ref_create");
  EXPECT_EQ(ErrorOf("weak_ref_create", {Real(123456)}), "invalid argument passed to weak_ref_create");
  EXPECT_EQ(ErrorOf("weak_ref_alive", {}), "incorrect number of arguments to weak_ref_alive");
  EXPECT_EQ(ErrorOf("weak_ref_any_alive", {Real(1)}), "first argument to weak_ref_any_alive is not an array");
  EXPECT_EQ(ErrorOf("weak_ref_any_alive", {Arr({})}), "array passed to weak_ref_any_alive is invalid");
}

// The body shared by the rows the tests below register. Its address matters too: comparing an
// entry's function with it shows whether a test row replaced an existing builtin.
void One(RValue& result, CInstance*, CInstance*, int, RValue*) { Result_SetReal(result, 1); }

// Function_FindBuiltin returns an entry's index, and indices follow the order of registration, so
// comparing them compares places in the table. The family lists only ask for rising indices and
// allow other rows in between; the sprite and layer runs ask for steps of exactly one.
TEST(BuiltinFamilies, EveryNameOnceAndInItsFamilysOrder) {
  SetUpBuiltins();
  std::set<std::string> names;
  for (int32_t i = 0; i < Function_Count(); ++i) {
    // insert reports false in second when the name is already in the set, which is how a repeated
    // name shows up.
    EXPECT_TRUE(names.insert(Function_GetEntry(i)->name).second) << Function_GetEntry(i)->name << " twice";
  }
  // Groups in their family's order: type checks, arrays, maths, strings, geometry.
  const char* const math[] = {"is_real", "method", "array_length", "array_copy", "array_find_index", "random",
                              "string_length", "string_delete", "string", "string_split", "handle_parse",
                              "point_distance", "typeof", "weak_ref_create"};
  const char* const resource[] = {"sprite_collision_mask", "sprite_get_tpe", "sprite_set_offset", "texture_is_ready",
                                  "font_add", "object_exists", "room_exists", "asset_get_index", "sequence_create",
                                  "tag_get_asset_ids"};
  const char* const misc[] = {"event_inherited",        "external_define", "show_debug_message",
                              "debug_get_callstack",    "gif_open",        "alarm_set",
                              "variable_global_exists", "variable_clone",  "gc_collect",
                              "clipboard_has_text",     "clipboard_set_text", "clipboard_get_text",
                              "date_current_datetime",  "game_set_speed",  "extension_exists"};
  // The three lists differ in length, so they are copied into vectors to share one loop. Names are
  // compared only within their own list; nothing here orders one family against another.
  for (const auto& family : {std::vector<const char*>(std::begin(math), std::end(math)),
                             std::vector<const char*>(std::begin(resource), std::end(resource)),
                             std::vector<const char*>(std::begin(misc), std::end(misc))}) {
    for (size_t i = 1; i < family.size(); ++i) {
      EXPECT_LT(Function_FindBuiltin(family[i - 1]), Function_FindBuiltin(family[i])) << family[i - 1] << " / " << family[i];
    }
  }
  // The sprite rows of the resource family, one after another in this order.
  const char* const sprites[] = {
      "sprite_exists", "sprite_get_name", "sprite_get_number", "sprite_get_width", "sprite_get_height",
      "sprite_get_xoffset", "sprite_get_yoffset", "sprite_get_bbox_mode", "sprite_get_bbox_left",
      "sprite_get_bbox_right", "sprite_get_bbox_top", "sprite_get_bbox_bottom", "sprite_collision_mask",
      "sprite_set_cache_size", "sprite_set_cache_size_ext", "font_set_cache_size", "sprite_get_tpe",
      "sprite_set_offset", "sprite_set_bbox_mode", "sprite_set_bbox", "sprite_set_alpha_from_sprite", "sprite_add",
      "sprite_add_ext", "sprite_create_from_surface", "sprite_add_from_surface", "sprite_replace",
      "sprite_save_strip", "sprite_delete", "sprite_duplicate", "sprite_assign", "sprite_merge", "sprite_save",
      "sprite_prefetch", "sprite_prefetch_multi", "sprite_flush", "sprite_flush_multi", "sprite_set_speed",
      "sprite_get_speed_type", "sprite_get_speed"};
  for (size_t i = 1; i < std::size(sprites); ++i) {
    // A step of exactly one fails when a row is added, dropped or moved inside the run, so a new
    // sprite builtin in this stretch needs its place in the list above. font_set_cache_size
    // belongs to the run despite its name.
    EXPECT_EQ(Function_FindBuiltin(sprites[i]), Function_FindBuiltin(sprites[i - 1]) + 1) << sprites[i];
  }
  // The sprite and text element rows of the layer family, their places among them.
  const std::vector<const char*> elementRuns[] = {
      {"layer_sprite_get_id", "layer_sprite_exists", "layer_sprite_create", "layer_sprite_destroy",
       "layer_sprite_change", "layer_sprite_speed", "layer_sprite_xscale", "layer_sprite_yscale",
       "layer_sprite_angle", "layer_sprite_blend", "layer_sprite_alpha", "layer_sprite_index", "layer_sprite_x",
       "layer_sprite_y", "layer_sprite_get_sprite", "layer_sprite_get_index", "layer_sprite_get_speed",
       "layer_sprite_get_xscale", "layer_sprite_get_yscale", "layer_sprite_get_angle", "layer_sprite_get_alpha",
       "layer_sprite_get_x", "layer_sprite_get_y", "layer_sprite_get_blend", "instance_activate_layer"},
      {"layer_text_get_id", "layer_text_exists", "layer_text_create", "layer_text_destroy", "layer_text_x",
       "layer_text_y", "layer_text_angle", "layer_text_xscale", "layer_text_yscale", "layer_text_blend",
       "layer_text_alpha", "layer_text_font", "layer_text_xorigin"},
      {"layer_text_wrap", "layer_text_wrapmode", "layer_text_get_x", "layer_text_get_y", "layer_text_get_xscale",
       "layer_text_get_yscale", "layer_text_get_angle", "layer_text_get_blend"},
  };
  // Each run is checked on its own. No relation is asserted between layer_text_xorigin and
  // layer_text_wrap, which is why the text rows are split in two, whereas instance_activate_layer
  // must directly follow the last sprite row.
  for (const auto& run : elementRuns) {
    for (size_t i = 1; i < run.size(); ++i) {
      EXPECT_EQ(Function_FindBuiltin(run[i]), Function_FindBuiltin(run[i - 1]) + 1) << run[i];
    }
  }
  // The sprite and font cache rows stand right after sprite_collision_mask.
  const int32_t mask = Function_FindBuiltin("sprite_collision_mask");
  const char* const cache[] = {"sprite_set_cache_size", "sprite_set_cache_size_ext", "font_set_cache_size",
                               "sprite_get_tpe"};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Function_FindBuiltin(cache[i]), mask + 1 + i) << cache[i];
  // Argument counts as the families list them (-1: any).
  const std::pair<const char*, int32_t> counts[] = {
      {"angle_difference", 1}, {"string_trim", 1}, {"method_call", -1}, {"gc_get_target_frame_time", 1},
      {"array_set_2D", 3},     {"array_create_ext", 2}, {"room_set_viewport", 7}, {"texturegroup_set_mode", -1},
      {"sprite_get_nineslice", 1}, {"sprite_set_nineslice", 2}, {"debug_get_callstack", 0},
      {"clipboard_has_text", 0},   {"clipboard_set_text", 1},   {"clipboard_get_text", 0},
  };
  // The count is the one written in the row, not what a call must pass: angle_difference lists 1,
  // yet the first test of this file calls it with two arguments.
  for (const auto& [name, argc] : counts) {
    const int32_t index = Function_FindBuiltin(name);
    // A name that is not registered has a negative index. The assertion ends the test there,
    // before such an index reaches Function_GetEntry.
    ASSERT_GE(index, 0) << name;
    EXPECT_EQ(Function_GetEntry(index)->argc, argc) << name;
  }
}

// The resource and file families register exactly their builtins, one after
// another: a builtin of no family among them would shift every later index.
TEST(BuiltinFamilies, ResourceAndFileFamiliesHoldExactlyTheirBuiltins) {
  SetUpBuiltins();
  const struct {
    const char* first;
    const char* last;
    int32_t count;
  } families[] = {{"sprite_exists", "asset_clear_tags", 193}, {"file_bin_open", "load_csv", 70}};
  for (const auto& f : families) {
    // Both ends belong to the span, hence the + 1: with file_bin_open at index n, load_csv has to
    // stand at n + 69 to make 70.
    EXPECT_EQ(Function_FindBuiltin(f.last) - Function_FindBuiltin(f.first) + 1, f.count) << f.first;
  }
  for (const char* foreign : {"font_index", "json_strict_parsing"}) EXPECT_LT(Function_FindBuiltin(foreign), 0) << foreign;
  // sphere_is_visible draws on the view: it stands with the graphics family.
  EXPECT_GT(Function_FindBuiltin("sphere_is_visible"), Function_FindBuiltin("draw_sprite"));
  // sprite_exists opens the resource family, so together with the check before it this places
  // sphere_is_visible between draw_sprite and the resource rows.
  EXPECT_LT(Function_FindBuiltin("sphere_is_visible"), Function_FindBuiltin("sprite_exists"));
}

// The maths family holds only its own builtins: is_cheating is a puppet's
// variable in the game, not something the runner answers.
TEST(BuiltinFamilies, TheMathsFamilyRegistersNoCheatQuery) {
  // The table has to be filled first, otherwise the name would be absent for the wrong reason.
  SetUpBuiltins();
  EXPECT_LT(Function_FindBuiltin("is_cheating"), 0);
}

// Registers five rows under three names, then a second family that reuses an existing name. The
// first row of a name wins, and repeats are counted in the return value, written to the console
// and added to the list of names registered twice.
TEST(BuiltinFamilies, ADuplicatedNameIsReportedAndRegisteredOnce) {
  SetUpBuiltins();
  static const BuiltinRow rows[] = {{"test_family_one", One, 0}, {"test_family_two", One, 0}, {"test_family_one", One, 1}};
  static const BuiltinRow unbuilt[] = {{"test_family_two", nullptr, -1}, {"test_family_three", nullptr, -1}};
  const BuiltinGroup groups[] = {BuiltinGroup_Of(rows), BuiltinGroup_Of(unbuilt)};
  CaptureConsole console;
  // The table and the list of repeated names are global and may already hold entries, so the test
  // measures what it adds instead of absolute sizes.
  const size_t twiceBefore = Function_RegisteredTwice().size();
  const int32_t before = Function_Count();
  // Two of the five rows are repeats: the second test_family_one in the same group, and
  // test_family_two from the other group. That leaves three new entries, including
  // test_family_three, whose row has no function.
  EXPECT_EQ(Builtin_RegisterFamily("Test", groups), 2);
  EXPECT_EQ(Function_Count(), before + 3);
  // An argc of 0 shows that the first row was kept, since the repeated one lists 1.
  EXPECT_EQ(Function_GetEntry(Function_FindBuiltin("test_family_one"))->argc, 0);
  EXPECT_NE(console.text.find("Builtin family Test lists test_family_one twice"), std::string::npos);
  EXPECT_NE(console.text.find("Builtin family Test lists test_family_two twice"), std::string::npos);
  // A name an earlier family registered keeps its entry; the later row is reported.
  static const BuiltinRow shadowed[] = {{"test_family_four", One, 0}, {"draw_tile", One, 5}};
  const BuiltinGroup later[] = {BuiltinGroup_Of(shadowed)};
  const int32_t drawTile = Function_FindBuiltin("draw_tile");
  // Only draw_tile counts as a repeat; test_family_four is new.
  EXPECT_EQ(Builtin_RegisterFamily("Later", later), 1);
  EXPECT_EQ(Function_FindBuiltin("draw_tile"), drawTile);
  // The index alone would not show a body swapped in place, so the function is compared as well.
  EXPECT_NE(Function_GetEntry(drawTile)->function, One);
  EXPECT_NE(console.text.find("Builtin family Later lists draw_tile, which another family registered first"),
            std::string::npos);
  // The start-up's list holds every one of them, as the whole-table test reads it.
  const auto added = Function_RegisteredTwice().subspan(twiceBefore);
  const std::vector<std::string> twice(added.begin(), added.end());
  // Names appear in the order their repeats were met, across both registrations.
  EXPECT_EQ(twice, (std::vector<std::string>{"test_family_one", "test_family_two", "draw_tile"}));
}

// Needs no SetUpBuiltins, because the range is cut from a local array and nothing is registered.
TEST(BuiltinFamilies, ARangeOfRowsIsTakenByItsFirstAndLastNames) {
  static const BuiltinRow rows[] = {{"test_range_a", One, 0}, {"test_range_b", One, 1}, {"test_range_c", One, 2}};
  // Both names are included: b to c is two rows starting at rows[1], and a range from a name to
  // itself is one row.
  const BuiltinGroup middle = BuiltinGroup_Range(rows, 3, "test_range_b", "test_range_c");
  EXPECT_EQ(middle.rows, &rows[1]);
  EXPECT_EQ(middle.count, 2u);
  EXPECT_EQ(BuiltinGroup_Range(rows, 3, "test_range_a", "test_range_a").count, 1u);
  CaptureConsole console;
  // One pair is in reverse order, the other starts at a name the table lacks. Each gives an empty
  // group with null rows.
  const std::pair<const char*, const char*> wrong[] = {{"test_range_c", "test_range_a"}, {"test_range_x", "test_range_a"}};
  for (const auto& [first, last] : wrong) {
    const BuiltinGroup none = BuiltinGroup_Range(rows, 3, first, last);
    EXPECT_EQ(none.rows, nullptr) << first;
    EXPECT_EQ(none.count, 0u) << first;
  }
  EXPECT_NE(console.text.find("Builtin rows test_range_c .. test_range_a are not in their table in that order\n"),
            std::string::npos);
}

// Builtins whose rows were once shadowed by a stub of the same name registered
// before them: the real body answers.
TEST(BuiltinFamilies, FormerlyShadowedBuiltinsAreTheRealOnes) {
  SetUpBuiltins();
  for (const char* name : {"draw_tile", "draw_tilemap", "lin_to_db", "db_to_lin", "window_handle", "window_device",
                           "shader_set_uniform_f_buffer"}) {
    const BuiltinFunction* entry = Function_GetEntry(Function_FindBuiltin(name));
    // Stops the test before a null entry is dereferenced by the next check.
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_NE(entry->function, &Builtin_NotBuilt) << name;
  }
  // Goes further than comparing functions: the message is raised by the call itself, so it shows
  // which body answered.
  EXPECT_EQ(ErrorOf("draw_tile", {}), "draw_tile() - wrong number of arguments");
  EXPECT_EQ(ErrorOf("draw_tilemap", {}), "draw_tilemap() - wrong number of arguments");
}

}  // namespace
