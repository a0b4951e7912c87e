// Text drawn into the vertex batch with a script's alpha: the colour forms
// turn any alpha, NaN and infinities among them, into a byte.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/text/font.h"
#include "test_font.h"

namespace {

// Fixture whose glyph 'a' covers 2 by 2 texels of a white 4 by 4 texture, so drawing it has pixels
// to put in the batch. The batch is shared state: it is flushed before a draw so that vertex 0
// belongs to that draw, and after it so that nothing leaks into the next case.
class TextDrawAlpha : public testing::Test {
 protected:
  void SetUp() override {
    const std::vector<uint32_t> texels(16, 0xFFFFFFFFu);
    texture = GR_Texture_CreateFromPixels(4, 4, texels.data(), 64, kSurfaceRGBA8, 0);
    ASSERT_GE(texture, 0);
    page.w = page.h = page.cropWidth = page.cropHeight = page.frameWidth = page.frameHeight = 4;
    page.texture = int16_t(texture);
    font.reset(texttest::MakeFont({{' ', 3}, {'a', 5, 1, 1, 2, 2}}, 4, &page));
    Graphics::Flush();
  }
  void TearDown() override {
    // Pending vertices go out while the font and texture they were made from still exist.
    Graphics::Flush();
    font.reset();
    GR_Texture_Free(texture);
  }
  // The alpha byte of the first vertex the draw puts in the batch.
  template <typename Draw>
  uint32_t AlphaDrawn(Draw draw) {
    Graphics::Flush();
    draw();
    EXPECT_GT(Graphics::BatchCount(), 0);
    const auto* v = reinterpret_cast<const VertexTCP*>(Graphics::BatchMemory());
    // 999 lies outside a byte, so an empty batch cannot match an expected alpha by accident.
    const uint32_t alpha = Graphics::BatchCount() > 0 ? v[0].colour >> 24 : 999u;
    Graphics::Flush();
    return alpha;
  }

  int32_t texture = -1;
  TPageEntry page{};
  std::unique_ptr<CFontKw> font;
};

TEST_F(TextDrawAlpha, EveryAlphaBecomesAByte) {
  const uint32_t line[] = {'a', 0};
  const uint32_t corners[4] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  const float inf = std::numeric_limits<float>::infinity();
  // The product is truncated, not rounded: 0.5 * 255 = 127.5 gives 127. Values outside 0..1 clamp
  // to the nearer end, and NaN counts as 0.
  const struct {
    float alpha;
    uint32_t byte;
  } cases[] = {{0.5f, 127}, {2, 255}, {-1, 0}, {std::nanf(""), 0}, {inf, 255}, {-inf, 0}, {1e30f, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alpha);
    EXPECT_EQ(AlphaDrawn([&] { font->DrawLineColour(line, corners, 10, 10, c.alpha); }), c.byte);
    EXPECT_EQ(AlphaDrawn([&] { font->DrawLineTransformedColour(line, corners, 10, 10, 1, 1, 0, c.alpha); }), c.byte);
  }
}

}  // namespace
