// Light builtins: the script-side copy that draw_light_get reads back, what the
// back end's light set receives, and the index and count errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "builtins/builtin_test_support.h"
#include "runtime/gfx/builtins/light_builtins.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/render_state.h"

using namespace builtin_test;

namespace {

double Num(const Held& h) { return RValue_ToReal(&h.v); }

class LightBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    Light_ResetScriptLights();
    GR_ResetLights();
  }
  void TearDown() override {
    Light_ResetScriptLights();
    GR_ResetLights();
  }
};

// The array's items, the sign of a zero showing.
std::string Signed(const Held& h) {
  std::string out;
  for (int32_t i = 0; i < h.v.arr->length; ++i) {
    const double d = h.v.arr->items[i].real;
    char text[32];
    // Whole numbers in full ("-0" for a negative zero), fractions to float precision.
    std::snprintf(text, sizeof text, d == std::trunc(d) ? "%s%.0f" : "%s%.7g", i > 0 ? "," : "", d);
    out += text;
  }
  return out;
}

TEST_F(LightBuiltins, DefinedLightsReadBackAsTheyWereGiven) {
  struct Case {
    const char* builtin;
    std::vector<double> args;
    int32_t index;
    std::string readBack;
  };
  const Case cases[] = {
      // A direction comes back as the unit vector, w 1, colour with alpha 255.
      {"draw_light_define_direction", {0, 0, 0, 2, 0x102030}, 0, "0,0,0,0,1,1,4279246896"},
      {"draw_light_define_direction", {1, 3, 0, -4, 0xFF}, 1, "0,0,0.6,0,-0.8,1,4278190335"},
      // A range of 0 reads back as 0 although the back end uses 0.001.
      {"draw_light_define_point", {3, 10, 20, 30, 0, 0xFFFFFF}, 3, "0,1,10,20,30,0,4294967295"},
      // Never defined.
      {nullptr, {}, 7, "0,0,-0,-0,-0,1,0"},
  };
  for (const Case& c : cases) {
    if (c.builtin != nullptr) {
      std::vector<RValue> args;
      for (double d : c.args) args.push_back(Real(d));
      Call(c.builtin, args);
    }
    EXPECT_EQ(Signed(Call("draw_light_get", {Real(c.index)})), c.readBack) << c.index;
  }
  const FixedLights& set = GR_GetLights();
  EXPECT_EQ(set.kind[3], 1);
  EXPECT_FLOAT_EQ(set.range[3], 0.001f);
  EXPECT_FLOAT_EQ(set.position[1][0], 0.6f);
  EXPECT_FLOAT_EQ(set.colour[0][0], 0x30 / 255.0f);

  // Enabling shows in the first element and in the back end's mask.
  Call("draw_light_enable", {Real(0), Bool(true)});
  EXPECT_EQ(Signed(Call("draw_light_get", {Real(0)})), "1,0,0,0,1,1,4279246896");
  EXPECT_EQ(GR_GetLights().enabled & 1u, 1u);
  Call("draw_light_enable", {Real(0), Bool(false)});
  EXPECT_EQ(GR_GetLights().enabled & 1u, 0u);
}

TEST_F(LightBuiltins, SwitchAndAmbientColour) {
  EXPECT_EQ(Num(Call("draw_get_lighting")), 0);
  Call("draw_set_lighting", {Bool(true)});
  EXPECT_EQ(Num(Call("draw_get_lighting")), 1);
  EXPECT_EQ(g_States.GetRenderState(kRS_Lighting), 1u);
  Call("draw_set_lighting", {Bool(false)});
  EXPECT_EQ(g_States.GetRenderState(kRS_Lighting), 0u);

  Call("draw_light_define_ambient", {Real(-1)});  // read back unsigned
  EXPECT_EQ(Num(Call("draw_light_get_ambient")), 4294967295.0);
  Call("draw_light_define_ambient", {Real(0x0000FF)});
  EXPECT_FLOAT_EQ(GR_GetLights().ambient[0], 1.0f);
  EXPECT_FLOAT_EQ(GR_GetLights().ambient[2], 0.0f);
}

TEST_F(LightBuiltins, IndicesOutsideTheEightAreRefused) {
  const std::string range = "Light index out of range - must be between 0 and 7 (inclusive)";
  EXPECT_EQ(ErrorOf("draw_light_define_direction", {Real(8), Real(1), Real(0), Real(0), Real(0)}), range);
  EXPECT_EQ(ErrorOf("draw_light_define_point", {Real(-1), Real(0), Real(0), Real(0), Real(1), Real(0)}), range);
  EXPECT_EQ(ErrorOf("draw_light_enable", {Real(9), Bool(true)}), range);
  EXPECT_EQ(ErrorOf("draw_light_get", {Real(8)}), "draw_light_get() - light index out of range");
  EXPECT_EQ(ErrorOf("draw_light_get", {}), "draw_light_get() - wrong number of arguments - should take light index");
  EXPECT_EQ(GR_GetLights().enabled, 0u);
}

}  // namespace
