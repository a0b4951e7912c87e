// Reducing frames to 256 colours for GIF capture: the fixed 3-3-2 palette both
// ways, and the trained palette, which must stay close to the frame's colours
// and keep a flat frame exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "runtime/gfx/gif_quantise.h"

namespace {

TEST(GifFixedPalette, MapsColoursToTheirCellAndBack) {
  const struct {
    int r, g, b;
    int index;
    int pr, pg, pb;  // the palette colour of that index
  } cases[] = {
      {0, 0, 0, 0, 15, 15, 31},
      {255, 255, 255, 255, 239, 239, 223},
      {255, 0, 0, 224, 239, 15, 31},
      {0, 255, 0, 28, 15, 239, 31},
      {0, 0, 255, 3, 15, 15, 223},
      {32, 64, 128, 42, 47, 79, 159},
      {31, 63, 63, 4, 15, 47, 31},  // just below each cell's upper edge
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GifFixedPaletteIndex(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)), c.index) << c.r << "," << c.g << "," << c.b;
    const GifPaletteEntry e = GifFixedPaletteColour(c.index);
    EXPECT_EQ(e.red, c.pr) << c.index;
    EXPECT_EQ(e.green, c.pg) << c.index;
    EXPECT_EQ(e.blue, c.pb) << c.index;
  }
  // Every index is reached and maps back to itself through its own colour.
  for (int i = 0; i < 256; ++i) {
    const GifPaletteEntry e = GifFixedPaletteColour(i);
    EXPECT_EQ(GifFixedPaletteIndex(e.red, e.green, e.blue), i);
  }
}

std::vector<uint8_t> Quadrants(int w, int h, const uint8_t (&colours)[4][3]) {
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* c = colours[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)];
      uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
      p[0] = c[0];
      p[1] = c[1];
      p[2] = c[2];
      p[3] = uint8_t(x * 7);  // alpha plays no part
    }
  }
  return rgba;
}

TEST(GifQuantise, EveryPixelStaysNearItsColourForEachSamplingFactor) {
  const uint8_t colours[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {220, 220, 40}};
  const std::vector<uint8_t> rgba = Quadrants(64, 64, colours);
  for (int factor : {1, 10}) {
    GifQuantised q;
    ASSERT_TRUE(Gif_Quantise(rgba.data(), 64 * 64, factor, &q));
    ASSERT_EQ(q.indices.size(), 64u * 64u);
    int worst = 0;
    for (size_t i = 0; i < q.indices.size(); ++i) {
      const GifPaletteEntry& e = q.palette[q.indices[i]];
      const uint8_t* p = &rgba[i * 4];
      worst = std::max({worst, std::abs(e.red - p[0]), std::abs(e.green - p[1]), std::abs(e.blue - p[2])});
    }
    EXPECT_LE(worst, 8) << "sampling factor " << factor;
    // The index search relies on the palette being ordered by green.
    for (int i = 1; i < 256; ++i) EXPECT_LE(q.palette[i - 1].green, q.palette[i].green) << i;
  }
}

TEST(GifQuantise, FlatFramesOfTheSmallestSizeStayExact) {
  // 503 pixels sampled every 30th give 16 samples: fewer than the adjustment
  // cycles, which must still train (and never divide by zero).
  for (int factor : {1, 10, 30}) {
    std::vector<uint8_t> rgba(503 * 4);
    for (size_t i = 0; i < 503; ++i) {
      rgba[i * 4] = 90;
      rgba[i * 4 + 1] = 140;
      rgba[i * 4 + 2] = 17;
    }
    GifQuantised q;
    ASSERT_TRUE(Gif_Quantise(rgba.data(), 503, factor, &q)) << factor;
    for (uint8_t index : q.indices) {
      const GifPaletteEntry& e = q.palette[index];
      ASSERT_EQ(int(e.red) * 65536 + e.green * 256 + e.blue, 90 * 65536 + 140 * 256 + 17) << factor;
    }
  }
}

TEST(GifQuantise, RefusesFramesTooSmallToSample) {
  std::vector<uint8_t> rgba(502 * 4, 100);
  GifQuantised q;
  EXPECT_FALSE(Gif_Quantise(rgba.data(), 502, 10, &q));
  EXPECT_FALSE(Gif_Quantise(rgba.data(), 0, 10, &q));
  EXPECT_TRUE(q.indices.empty());
}

}  // namespace
