// One pixel of each surface format as a script value: packed formats widen to
// a real with red lowest, float formats give four reals, unknown formats refuse.
#include <gtest/gtest.h>

#include <cstring>

#include "builtins/builtin_test_support.h"
#include "runtime/gfx/builtins/pixel_value.h"
#include "runtime/io/runner_interface.h"

using namespace builtin_test;

namespace {

TEST(PixelValue, EachFormat) {
  SetUpBuiltins();
  const struct {
    int32_t format;
    std::vector<uint8_t> bytes;
    const char* array;  // null: a real
    double real;
  } cases[] = {
      {6, {0xFF, 0x00, 0x00, 0xFF}, nullptr, 4278190335.0},
      // 0xF0F0: red from bits 8-11 (0), green 4-7 (F), blue 0-3 (0), alpha 12-15 (F).
      {11, {0xF0, 0xF0}, nullptr, double(0xFF00FF00u)},
      {11, {0x21, 0x43}, nullptr, double(51 | 34u << 8 | 17u << 16 | 68u << 24)},
      {12, {0x7F}, nullptr, 127},
      {13, {0x34, 0x12}, nullptr, 0x1234},
      {9, {0x00, 0x3C}, "1,0,0,0", 0},                                   // half 1.0
      {14, {0x00, 0x3C, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x38}, "1,-0.5,0,0.5", 0},
  };
  for (const auto& c : cases) {
    Held v;
    EXPECT_EQ(RValue_FromPixel(v.get(), c.bytes.data(), c.format), 1) << c.format;
    if (c.array != nullptr) {
      EXPECT_EQ(Items(v), c.array) << c.format;
    } else {
      ASSERT_EQ(RValue_Kind(v.get()), VALUE_REAL) << c.format;
      EXPECT_EQ(v->real, c.real) << c.format;
    }
  }
  float four[4] = {0.25f, 2, -3, 1};
  Held f;
  uint8_t bytes[16];
  std::memcpy(bytes, four, 16);
  EXPECT_EQ(RValue_FromPixel(f.get(), bytes, 15), 1);
  EXPECT_EQ(Items(f), "0.25,2,-3,1");
  EXPECT_EQ(RValue_FromPixel(f.get(), bytes, 10), 1);
  EXPECT_EQ(Items(f), "0.25,0,0,0");

  Held bad;
  EXPECT_EQ(RValue_FromPixel(bad.get(), bytes, 7), -1);
  EXPECT_EQ(bad->real, 0);
  EXPECT_EQ(RValue_FromPixel(bad.get(), nullptr, 6), 0);
  EXPECT_EQ(bad->real, 0);
}

TEST(PixelValue, DropAlphaKeepsTheColour) {
  SetUpBuiltins();
  Held real;
  RValue_SetReal(real.get(), 4278190335.0);
  Pixel_DropAlpha(real.get());
  EXPECT_EQ(real->real, 255);
  Held array;
  const double four[4] = {1, 2, 3, 4};
  RValue_MakeRealArrayFrom(array.get(), 4, four);
  Pixel_DropAlpha(array.get());
  EXPECT_EQ(Items(array), "1,2,3");
}

}  // namespace
