// GPU state builtins: a table of setters against the states they store and the
// getters that read them back, blend presets and equations, fog, the per-stage
// sampler forms, push and pop, and the state exported to a ds_map and restored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/data/ds_map.h"
#include "runtime/gfx/render_state.h"

using namespace builtin_test;

namespace {

// Each test runs the builtins by name against the one global g_States, so a state set by one call
// is seen by the next. The fixture resets it on both sides of a test, which is why tests can
// expect unset states to read 0.
class GpuStateBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    g_States.Reset();
  }
  // Without this reset, states left by the last test would reach whatever runs next in the same
  // process.
  void TearDown() override { g_States.Reset(); }
  // Runs a getter and converts its result to a double. The result of Call is a temporary that
  // lives until the end of the full expression, so the pointer from get() must not be kept beyond
  // it.
  static double Get(const char* name, std::vector<RValue> args = {}) { return RValue_ToReal(Call(name, std::move(args)).get()); }
};

// One row of the table: the setter runs with args, then the getter runs without arguments. The
// expected value is spelled out apart from args because some setters clamp, translate or refuse
// what they are given.
struct RoundTrip {
  const char* setter;
  std::vector<double> args;
  const char* getter;
  double expected;
};

// The rows run in order on the same state with no reset between them, so order matters: the
// refused max_aniso of 17 reads 8 only because the row before stored 8. A factor pair equal to a
// preset's reads back as that preset, as 5, 4 gives 2, but a different alpha pair (5, 2) makes the
// mode -1.
TEST_F(GpuStateBuiltins, SettersStoreWhatTheGettersReadBack) {
  const RoundTrip cases[] = {
      {"gpu_set_stencil_enable", {1}, "gpu_get_stencil_enable", 1},
      {"gpu_set_stencil_func", {3}, "gpu_get_stencil_func", 3},
      {"gpu_set_stencil_ref", {200}, "gpu_get_stencil_ref", 200},
      {"gpu_set_stencil_read_mask", {15}, "gpu_get_stencil_read_mask", 15},
      {"gpu_set_stencil_write_mask", {7}, "gpu_get_stencil_write_mask", 7},
      {"gpu_set_stencil_fail", {2}, "gpu_get_stencil_fail", 2},
      {"gpu_set_stencil_depth_fail", {4}, "gpu_get_stencil_depth_fail", 4},
      {"gpu_set_stencil_pass", {3}, "gpu_get_stencil_pass", 3},
      {"gpu_set_ztestenable", {1}, "gpu_get_ztestenable", 1},
      {"gpu_set_zfunc", {6}, "gpu_get_zfunc", 6},
      {"gpu_set_zwriteenable", {1}, "gpu_get_zwriteenable", 1},
      {"gpu_set_cullmode", {2}, "gpu_get_cullmode", 2},
      {"gpu_set_alphatestenable", {1}, "gpu_get_alphatestenable", 1},
      {"gpu_set_alphatestref", {128}, "gpu_get_alphatestref", 128},
      {"gpu_set_blendenable", {0}, "gpu_get_blendenable", 0},
      {"gpu_set_depth", {-250.5}, "gpu_get_depth", -250.5},
      {"gpu_set_sprite_cull", {0}, "gpu_get_sprite_cull", 0},
      {"gpu_set_sprite_cull", {1}, "gpu_get_sprite_cull", 1},
      // Blend presets; other values act as 0, preset 5 reads back as 1, 4 as -1.
      {"gpu_set_blendmode", {7}, "gpu_get_blendmode", 0},
      {"gpu_set_blendmode", {2}, "gpu_get_blendmode", 2},
      {"gpu_set_blendmode", {5}, "gpu_get_blendmode", 1},
      {"gpu_set_blendmode", {4}, "gpu_get_blendmode", -1},
      {"gpu_set_blendmode_ext", {5, 4}, "gpu_get_blendmode", 2},
      {"gpu_set_blendmode_ext_sepalpha", {5, 4, 5, 2}, "gpu_get_blendmode", -1},
      {"gpu_set_blendmode_ext_sepalpha", {5, 4, 5, 2}, "gpu_get_blendmode_destalpha", 2},
      {"gpu_set_blendequation", {9}, "gpu_get_blendequation", 1},
      {"gpu_set_blendequation", {3}, "gpu_get_blendequation", 3},
      {"gpu_set_texrepeat", {1}, "gpu_get_texrepeat", 1},
      {"gpu_set_tex_filter", {1}, "gpu_get_tex_filter", 1},
      {"gpu_set_tex_mip_bias", {-0.5}, "gpu_get_tex_mip_bias", -0.5},
      {"gpu_set_tex_max_aniso", {8}, "gpu_get_tex_max_aniso", 8},
      {"gpu_set_tex_max_aniso", {17}, "gpu_get_tex_max_aniso", 8},  // refused: stays
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.setter);
    std::vector<RValue> args;
    for (double d : c.args) args.push_back(Real(d));
    Call(c.setter, args);
    // A non-fatal check, so a failing row still lets the later ones run.
    EXPECT_DOUBLE_EQ(Get(c.getter), c.expected) << c.getter;
  }
}

// A call that switches fog off changes the enable flag alone: the colour, start and end it passes
// are dropped and the earlier ones stay.
TEST_F(GpuStateBuiltins, FogKeepsItsSettingsWhileSwitchedOff) {
  Call("gpu_set_fog", {Real(1), Real(255), Real(10), Real(20)});
  EXPECT_EQ(Items(Call("gpu_get_fog")), "1,4.27819e+09,10,20");
  // The stored colour has its top byte set to 0xFF: 255 becomes 0xFF0000FF, or 4278190335. The
  // text form above rounds that to six digits, so the exact value is checked here.
  EXPECT_EQ(g_States.GetRenderState(kRS_FogColour), 0xFF0000FFu);
  // The four values may also come as a single array; any other length is an error, as the last
  // check shows.
  Call("gpu_set_fog", {Arr({Real(0), Real(0xFF00), Real(0), Real(100)})});
  EXPECT_EQ(Items(Call("gpu_get_fog")), "0,4.27819e+09,10,20");
  EXPECT_EQ(ErrorOf("gpu_set_fog", {Arr({Real(1)})}), "gpu_set_fog() - invalid array (must be 4 values)");
}

// Valid stages run from 0 to 7. Reading stage 8 gives -1, not an error, and writing one stage
// leaves its neighbours alone.
TEST_F(GpuStateBuiltins, PerStageFormsTouchOneStage) {
  Call("gpu_set_tex_mip_bias_ext", {Real(3), Real(1.5)});
  EXPECT_DOUBLE_EQ(Get("gpu_get_tex_mip_bias_ext", {Real(3)}), 1.5);
  EXPECT_DOUBLE_EQ(Get("gpu_get_tex_mip_bias_ext", {Real(2)}), 0);
  EXPECT_DOUBLE_EQ(Get("gpu_get_tex_mip_bias_ext", {Real(8)}), -1);
  {
    // A value out of range is reported, before the stage is looked at; a
    // stage out of range alone is quiet.
    CaptureConsole console;
    // Read before the refused calls, so the final check does not depend on the default value.
    const double before = Get("gpu_get_tex_max_aniso_ext", {Real(2)});
    // Stage 9 is out of range but 4 is a valid value, so nothing is printed.
    Call("gpu_set_tex_max_aniso_ext", {Real(9), Real(4)});
    EXPECT_EQ(console.text, "");
    Call("gpu_set_tex_max_aniso_ext", {Real(2), Real(17)});
    // Both the stage and the value are out of range; the second message proves the value is
    // checked first.
    Call("gpu_set_tex_max_aniso_ext", {Real(9), Real(0)});
    EXPECT_EQ(console.text,
              "gpu_set_tex_max_aniso() - value must be between 1 and 16\n"
              "gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
    EXPECT_DOUBLE_EQ(Get("gpu_get_tex_max_aniso_ext", {Real(2)}), before);
  }
  Call("gpu_set_tex_repeat_ext", {Real(1), Real(1)});
  EXPECT_DOUBLE_EQ(Get("gpu_get_tex_repeat_ext", {Real(1)}), 1);
  EXPECT_EQ(g_States.GetSamplerState(1, kSS_AddressV), 0u);
  EXPECT_DOUBLE_EQ(Get("gpu_get_tex_repeat_ext", {Real(0)}), 0);
}

TEST_F(GpuStateBuiltins, PushAndPopPutTheStatesBack) {
  Call("gpu_set_zfunc", {Real(3)});
  Call("gpu_push_state");
  Call("gpu_set_zfunc", {Real(7)});
  Call("gpu_set_blendmode", {Real(1)});
  // Confirms the change took effect, so that the 3 read after the pop can only come from the
  // pushed copy.
  EXPECT_DOUBLE_EQ(Get("gpu_get_zfunc"), 7);
  Call("gpu_pop_state");
  EXPECT_DOUBLE_EQ(Get("gpu_get_zfunc"), 3);
  // The blend mode was never set before the push, yet it returns too: the push covers more than
  // the states a script has touched.
  EXPECT_DOUBLE_EQ(Get("gpu_get_blendmode"), 0);
}

TEST_F(GpuStateBuiltins, TheStateGoesToAMapAndComesBack) {
  Call("gpu_set_fog", {Real(1), Real(0x00FF00), Real(5), Real(50)});
  Call("gpu_set_tex_mip_bias_ext", {Real(7), Real(0.25)});
  Call("gpu_set_stencil_ref", {Real(9)});
  // The getter makes a ds_map and returns its index; the caller owns that map and destroys it at
  // the end of the test.
  const int32_t map = int32_t(Get("gpu_get_state"));
  ASSERT_GE(map, 0);
  CDS_Map* m = DS_GetMap(map);
  ASSERT_NE(m, nullptr);
  // The number of exported entries is fixed here, so adding or removing an exported state has to
  // change it.
  EXPECT_EQ(m->Size(), 106);
  // Clears the live states, so the values read after gpu_set_state must come from the map.
  g_States.Reset();
  EXPECT_DOUBLE_EQ(Get("gpu_get_stencil_ref"), 0);
  Call("gpu_set_state", {Real(map)});
  EXPECT_DOUBLE_EQ(Get("gpu_get_stencil_ref"), 9);
  EXPECT_EQ(Items(Call("gpu_get_fog")), "1,4.27826e+09,5,50");
  EXPECT_DOUBLE_EQ(Get("gpu_get_tex_mip_bias_ext", {Real(7)}), 0.25);
  // Keys alone name stage 0; stages past 7 are ignored.
  const int32_t extraIndex = CreateDsMap();
  CDS_Map* extra = DS_GetMap(extraIndex);
  extra->AddKeyValue("magfilter", nullptr, 1);
  // 16 is an accepted value, so only the stage number 12 can be the reason this key has no effect.
  extra->AddKeyValue("maxaniso12", nullptr, 16);
  extra->AddKeyValue("nonsense", nullptr, 3);
  g_States.Reset();
  // The form without a stage writes all eight stages, giving the loop below a known value of 2 to
  // compare with.
  Call("gpu_set_tex_max_aniso", {Real(2)});
  Call("gpu_set_state", {Real(extraIndex)});
  EXPECT_EQ(g_States.GetSamplerState(0, kSS_MagFilter), 1u);
  // Covers every stage, so a key wrongly read as stage 1 or 2 would show. It also shows that
  // states absent from the map keep their values.
  for (int s = 0; s < 8; ++s) EXPECT_EQ(g_States.GetSamplerState(s, kSS_MaxAniso), 2u);
  DestroyDsMap(map, true);
  DestroyDsMap(extraIndex, true);
  EXPECT_EQ(ErrorOf("gpu_set_state", {Real(9999)}), "gpu_set_state() - ds_map index is invalid");
}

// Messages are compared whole, so any change of wording fails here. The name in a message can
// differ from the builtin called: gpu_get_tex_mip_bias reports itself as gpu_get_texmipbias.
TEST_F(GpuStateBuiltins, MistakesRaiseTheirMessages) {
  EXPECT_EQ(ErrorOf("gpu_set_stencil_func", {Real(0)}), "Invalid argument cmp_func - should be one of the cmpfunc_* constants");
  EXPECT_EQ(ErrorOf("gpu_set_stencil_pass", {Real(9)}), "Invalid argument stencil_op - should be one of the stencilop_* constants");
  EXPECT_EQ(ErrorOf("gpu_set_zfunc", {}), "gpu_set_zfunc() - should be passed a single parameter");
  EXPECT_EQ(ErrorOf("gpu_get_zfunc", {Real(1)}), "gpu_get_zfunc() - shouldn't take any arguments");
  EXPECT_EQ(ErrorOf("gpu_set_blendmode_ext", {Real(1), Real(2), Real(3)}),
            "gpu_set_blendmode_ext() - should be passed two parameters");
  // A single argument is taken as the array form, so a lone number fails as an invalid array, not
  // as a wrong argument count.
  EXPECT_EQ(ErrorOf("gpu_set_colourwriteenable", {Real(1)}),
            "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
  EXPECT_EQ(ErrorOf("gpu_get_tex_mip_bias", {Real(1)}), "gpu_get_texmipbias() - shouldn't take any parameters");
}

// The four flags become bits from the lowest up: 1, 0, 1, 0 gives 1 + 4 = 5. Setting through the
// "color" spelling and reading through "colour" shows that both reach the same state.
TEST_F(GpuStateBuiltins, ColourWritesAsAMask) {
  Call("gpu_set_colorwriteenable", {Real(1), Real(0), Real(1), Real(0)});
  EXPECT_EQ(g_States.GetRenderState(kRS_ColourWriteEnable), 5u);
  EXPECT_EQ(Items(Call("gpu_get_colourwriteenable")), "1,0,1,0");
}

}  // namespace
