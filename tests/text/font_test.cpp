// Measures of a font whose scale or letter spacing a data file or script made
// NaN or huge: whole pixels through the saturating conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "runtime/text/font.h"
#include "test_font.h"

namespace {

TEST(FontMeasures, NonFiniteScalesAndSpacingGiveWholePixels) {
  std::unique_ptr<CFontKw> font(texttest::MakeFont(texttest::DefaultGlyphs(), 10));
  const uint32_t line[] = {'a', 'b', 0};
  EXPECT_EQ(font->LineWidth(line, 1), 13);
  const float nan = std::nanf("");
  const struct {
    float scale, spacing;
    int32_t width, height;
  } cases[] = {
      {1, nan, 7, 10},  // the NaN step counts as 0: only "b" is left
      {nan, 0, 0, 0},
      {1e30f, 0, 2147483647, 2147483647},
      {-1e30f, 0, -2147483647 - 1, -2147483647 - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    font->SetScale(c.scale, c.scale);
    EXPECT_EQ(font->LineWidth(line, c.spacing), c.width);
    EXPECT_EQ(font->LineHeight(), c.height);
  }
}

}  // namespace
