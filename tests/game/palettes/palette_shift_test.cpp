// Colour conversion and palette shifts, with cases worked out by hand: the
// conversions each way, shifts of a survivor's shiftable colours in hue and
// value, and the shift table built at start-up.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "../game_session.h"
#include "game/kwl/kwl.h"
#include "game/palettes/palettes.h"

namespace {

using kwl::Call;
using kwl::kFn;
using kwl::Value;

// The conversion and shift methods are called through the global variables that hold them, and
// their results are compared with worked-out numbers. Palette builds an input from 0xBBGGRR
// colours, ShiftItems copies a script array into a vector, and Colours packs the fractions back
// into bytes for comparison. The fixture keeps a script frame open for the length of each test.
struct Globals : kwl::View {
  Globals() : View(kwl::Place::Global()) {}
  Field<"paletteShifts"> paletteShifts{*this};
  Field<"scr_pallete_shift"> scr_pallete_shift{*this};
  Field<"rgb_to_hsv"> rgb_to_hsv{*this};
  Field<"hsv_to_rgb"> hsv_to_rgb{*this};
};

// Anything but an array comes back empty, so the size checks in the tests catch a wrong result
// kind.
std::vector<double> ShiftItems(const Value& array) {
  std::vector<double> out;
  if (array.kindOf() != VALUE_ARRAY) return out;
  for (int32_t i = 0; i < int32_t(kwl::array_length(array).real()); ++i) {
    out.push_back(kwl::array_get(array, i).num().real());
  }
  return out;
}

// A palette array's colours as 0xBBGGRR (channels rounded back to 0-255).
std::vector<uint32_t> Colours(const std::vector<double>& palette) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i + 3 < palette.size(); i += 4) {
    // Rounding is needed because a fraction times 255 can land just under the whole number, and
    // truncating would lose one. Alpha is dropped here, so tests check it on the raw items.
    const auto c = [&](size_t k) { return uint32_t(std::lround(palette[i + k] * 255)); };
    out.push_back(c(0) | c(1) << 8 | c(2) << 16);
  }
  return out;
}

Value Palette(std::vector<uint32_t> colours) {
  Value list = Call(kFn<"array_create">, 0);
  for (uint32_t c : colours) Call(kFn<"array_push">, list, double(c));
  return game::palette::Array(list);
}

class PaletteShiftTest : public gametest::GameTest {
 protected:
  void SetUp() override {
    gametest::GameTest::SetUp();
    // The frame opens after the base set-up, and TearDown closes it before the base tears down.
    m_frame = std::make_unique<kwl::Frame>("shift test", nullptr, nullptr);
  }
  void TearDown() override {
    m_frame.reset();
    gametest::GameTest::TearDown();
  }
  std::unique_ptr<kwl::Frame> m_frame;
};

TEST_F(PaletteShiftTest, ConversionsEachWay) {
  const struct {
    double r, g, b;
    std::vector<double> hsv;
  } toHsv[] = {
      {1, 0, 0, {0, 1, 1}}, {0, 0, 1, {2.0 / 3, 1, 1}}, {0.5, 0.5, 0.5, {0, 0, 0.5}}, {0, 1, 0, {1.0 / 3, 1, 1}}};
  for (const auto& c : toHsv) {
    const std::vector<double> got = ShiftItems(kwl::CallMethod(Globals().rgb_to_hsv.value(), c.r, c.g, c.b));
    ASSERT_EQ(got.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.hsv[k], 1e-9) << c.r << "," << c.g << "," << c.b;
  }
  // On this scale 170 is two thirds of the circle, blue, and 255 is red again. For hue -10, -10 *
  // 6 / 255 * 128 is about -30, the green channel listed.
  const struct {
    double h, s, v;
    std::vector<double> rgb;
  } toRgb[] = {
      {0, 255, 255, {255, 0, 0}},     {255, 255, 255, {255, 0, 0}}, {256, 255, 255, {255, 0, 0}},
      {170, 255, 255, {0, 0, 255}},   {300, 0, 128, {128, 128, 128}},
      // A hue below 0 is not wrapped: a channel leaves the scale.
      {-10, 255, 128, {128, -30, 0}},
  };
  for (const auto& c : toRgb) {
    EXPECT_EQ(ShiftItems(kwl::CallMethod(Globals().hsv_to_rgb.value(), c.h, c.s, c.v)), c.rgb) << c.h << "," << c.s << "," << c.v;
  }
}

TEST_F(PaletteShiftTest, ShiftsInHueAndValueKeepAlphaAndLeaveTheArgument) {
  const struct {
    double dh, ds, dv;
    std::vector<uint32_t> colours;
  } cases[] = {
      {0, 0, 0, {0x000080, 0x0000E0}},
      {15, 0, 0, {0x002D80, 0x004FE0}},
      {0, 0, 75, {0x0000CB, 0x0000FF}},
      {0, 0, -15, {0x000071, 0x0000D1}},
  };
  Value palette = Palette({0x000080, 0x0000E0});
  // Element 7 is the second colour's alpha, 4 * 1 + 3; its 0 must come through every shift
  // unchanged.
  kwl::array_set(palette, 7, Value(0));  // the second colour see-through
  for (const auto& c : cases) {
    const std::vector<double> shifted =
        ShiftItems(kwl::CallMethod(Globals().scr_pallete_shift.value(), palette, c.dh, c.ds, c.dv));
    EXPECT_EQ(Colours(shifted), c.colours) << c.dh << "," << c.dv;
    ASSERT_EQ(shifted.size(), 8u);
    EXPECT_EQ(shifted[3], 1);
    EXPECT_EQ(shifted[7], 0);
  }
  // All rows shift the same array, so a method that wrote into its argument would also spoil the
  // later rows.
  EXPECT_EQ(Colours(ShiftItems(palette)), (std::vector<uint32_t>{0x000080, 0x0000E0}));
}

TEST_F(PaletteShiftTest, TheShiftTableHoldsEveryOwnersColoursAndANullShiftKeepsThem) {
  const Value map = Globals().paletteShifts.value();
  EXPECT_EQ(Call(kFn<"ds_map_size">, map).num(), 16);
  const struct {
    int owner;
    std::vector<uint32_t> colours;
  } rows[] = {{3, {0x00A0E0}}, {6, {0x8F002D, 0xFF0036, 0xE06060, 0x8A5125}}, {43, {0xFF7A17, 0xC0470F, 0x762610}}};
  for (const auto& r : rows) EXPECT_EQ(Colours(ShiftItems(Call(kFn<"ds_map_find_value">, map, r.owner))), r.colours);
  for (int owner : {1, 2, 3, 4, 5, 6, 21, 22, 23, 24, 25, 26, 40, 41, 42, 43}) {
    const Value colours = Call(kFn<"ds_map_find_value">, map, owner);
    const std::vector<double> same = ShiftItems(kwl::CallMethod(Globals().scr_pallete_shift.value(), colours, 0, 0, 0));
    // Compared as bytes, because the trip through hue and back may leave tiny differences in the
    // fractions.
    EXPECT_EQ(Colours(same), Colours(ShiftItems(colours))) << owner;
  }
}

}  // namespace
