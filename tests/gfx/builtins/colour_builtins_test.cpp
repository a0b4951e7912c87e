// Colour builtins: construction from channels and from hue/saturation/value,
// channels and HSV read back, merging, and the draw colour and alpha.
#include <gtest/gtest.h>

#include <vector>

#include "builtins/builtin_test_support.h"
#include "runtime/gfx/draw_state.h"

using namespace builtin_test;

namespace {

// Runs the colour builtins by name over a table of arguments and expected numbers, then checks the
// draw colour and alpha, which share one word with the alpha in the top byte. Red is the low byte
// of a colour, so pure red is 255 and pure blue 16711680. TearDown goes back to black at full
// alpha because the draw state outlives the test.
class ColourBuiltins : public ::testing::Test {
 protected:
  void SetUp() override { SetUpBuiltins(); }
  void TearDown() override {
    GR_Draw_SetColour(0);
    GR_Draw_SetAlpha(1.0f);
  }
};

struct ColourCase {
  const char* name;
  std::vector<double> args;
  double expected;
};

TEST_F(ColourBuiltins, ResultsFollowTheColourRules) {
  // Channels are not clamped when they are put together: a red of 256 gives 256, which is a green
  // of 1. A hue of 300 gives the same red as 255.
  const ColourCase cases[] = {
      {"make_colour_rgb", {255, 0, 0}, 255},
      {"make_colour_rgb", {0, 0, 255}, 16711680},
      {"make_color_rgb", {256, 0, 0}, 256},
      {"make_colour_rgb", {-1, 0, 0}, -1},
      {"make_colour_hsv", {0, 255, 255}, 255},
      {"make_colour_hsv", {85, 255, 255}, 65280},
      {"make_colour_hsv", {255, 255, 255}, 255},
      {"make_colour_hsv", {300, 255, 255}, 255},
      {"make_colour_hsv", {77, 0, 128}, 8421504},
      {"colour_get_red", {0x123456}, 0x56},
      {"colour_get_green", {0x123456}, 0x34},
      {"color_get_blue", {0x123456}, 0x12},
      {"colour_get_hue", {0x00FF00}, 85},
      {"colour_get_hue", {0x00FFFF}, 42.5},
      {"colour_get_saturation", {0x808080}, 0},
      {"colour_get_value", {0x000080}, 128},
      {"merge_colour", {0, 0xFFFFFF, 0.5}, 0x808080},
      {"merge_colour", {0x000010, 0x0000FF, 0.25}, 76},  // 63.75 + 12
      // Amount 2 extrapolates: 2 x 200 - 100 = 300 keeps its low byte, 44.
      {"merge_colour", {100, 200, 2}, 44},
  };
  for (const ColourCase& c : cases) {
    std::vector<RValue> args;
    for (double d : c.args) args.push_back(Real(d));
    EXPECT_DOUBLE_EQ(RValue_ToReal(Call(c.name, args).get()), c.expected) << c.name << " " << c.args[0];
  }
}

TEST_F(ColourBuiltins, DrawColourAndAlphaKeepEachOther) {
  Call("draw_set_alpha", {Real(0.5)});
  // Only the low 24 bits are taken, so 0x1234567 becomes 0x234567 and the alpha set before stays.
  Call("draw_set_colour", {Real(0x1234567)});
  EXPECT_DOUBLE_EQ(RValue_ToReal(Call("draw_get_colour").get()), 0x234567);
  // 0.5 x 255 is 127.5 and is cut to 127, or 0x7F, so the alpha read back is slightly below 0.5.
  EXPECT_DOUBLE_EQ(RValue_ToReal(Call("draw_get_alpha").get()), 127.0 / 255.0);
  EXPECT_EQ(GR_Draw_GetColour(), 0x7F234567u);
  // An alpha above 1 is held at 1.
  Call("draw_set_alpha", {Real(2)});
  EXPECT_DOUBLE_EQ(RValue_ToReal(Call("draw_get_alpha").get()), 1.0);
  EXPECT_EQ(ErrorOf("draw_clear_depth", {Real(1), Real(2)}), "draw_clear_depth() - should be passed a single parameter");
  EXPECT_EQ(ErrorOf("draw_clear_ext", {Real(0)}),
            "draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
}

}  // namespace
