// 32-bit bitmaps: conversions from 24- and 32-bit bitmaps, the solid and
// rectangle forms, background keying and softened edges, resizing, opaque
// bounds, alpha masks, the way back to a bitmap and textures made from them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gfx_test_support.h"
#include "runtime/gfx/bitmap32.h"
#include "runtime/gfx/pixel_transfer.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/bitmap.h"
#include "runtime/platform/memory_manager.h"

namespace {

// Builds small bitmaps from literal words or bytes, runs one conversion or edit on them, and
// checks the pixels, sizes or boxes that come out. Source fills a platform bitmap for the
// conversions, and Words flattens a result into a vector that is empty when there are no pixels,
// so a refused bitmap and a wrong pixel show in the same comparison. Pixel words read 0xAABBGGRR
// with red in the lowest byte, which matches the byte tables on a little-endian machine. The
// texture test at the end needs a GL device and so runs on a fixture of its own.
constexpr uint32_t kMagenta = 0xFFFF00FFu, kBitmapGreen = 0xFF00FF00u, kClear = 0;

// A bitmap of `format` whose rows hold `bytes` (pitch bytes each).
std::unique_ptr<TBitmap> Source(int32_t format, int32_t width, int32_t height, const std::vector<uint8_t>& bytes) {
  std::unique_ptr<TBitmap> b(TBitmap::Create());
  b->SetFormat(format);
  b->SetWidth(width);
  b->SetHeight(height);
  uint8_t* rows = nullptr;
  int32_t pitch = 0;
  b->Lock(0, &rows, &pitch);
  // Rows are copied whole by the pitch that Lock reports, so `bytes` must hold at least height x
  // pitch bytes. The 2 x 2 source of the keying test passes 12, two rows of 6.
  for (int32_t y = 0; y < height; ++y) std::memcpy(rows + y * pitch, bytes.data() + size_t(y * pitch), size_t(pitch));
  return b;
}

std::vector<uint32_t> Words(const CBitmap32& b) {
  // Without this check an empty bitmap would build the vector from a pointer that holds no pixels.
  // The copy below takes width x height words in one run, so it relies on rows that follow each
  // other without padding.
  if (!b.HasPixels()) return {};
  return std::vector<uint32_t>(b.Pixels(), b.Pixels() + size_t(b.GetWidth()) * size_t(b.GetHeight()));
}

TEST(Bitmap32, ConversionsFromBitmapsByFormat) {
  const std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6};                // 2 x 1, 24 bits
  // The fourth byte of each pixel is its alpha. When kept, 0x40 gives 0x40030201, and a zero alpha
  // still leaves the colour in place as 0x00060504.
  const std::vector<uint8_t> rgba = {1, 2, 3, 0x40, 4, 5, 6, 0x00};  // 2 x 1, 32 bits
  const std::vector<uint8_t> two = {1, 2, 3, 4};                     // 2 x 1, 16 bits
  const struct {
    const char* what;
    int32_t format;
    const std::vector<uint8_t>* bytes;
    bool keepAlpha;
    std::vector<uint32_t> pixels;  // empty: no pixels
  } cases[] = {
      {"24 bits", BITMAP_FORMAT_24, &rgb, false, {0xFF030201u, 0xFF060504u}},
      {"32 bits made opaque", BITMAP_FORMAT_32, &rgba, false, {0xFF030201u, 0xFF060504u}},
      {"32 bits keeping alpha", BITMAP_FORMAT_32, &rgba, true, {0x40030201u, 0x00060504u}},
      {"24 bits cannot keep an alpha", BITMAP_FORMAT_24, &rgb, true, {}},
      {"16 bits", BITMAP_FORMAT_16, &two, false, {}},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<TBitmap> source = Source(c.format, 2, 1, *c.bytes);
    // Keying and softening are both off, so only the format and keepAlpha decide the outcome.
    const CBitmap32 b(source.get(), false, false, c.keepAlpha);
    EXPECT_EQ(b.HasPixels(), !c.pixels.empty()) << c.what;
    EXPECT_EQ(Words(b), c.pixels) << c.what;
    // The length counts bytes of the 32-bit result, 2 x 1 x 4 = 8, even where the 24-bit source
    // held only 6.
    if (b.HasPixels()) { EXPECT_EQ(b.GetBitsRecord().byteLength, 8) << c.what; }
  }
  // A null source gives a bitmap without pixels, also when keying and softening are asked for.
  EXPECT_FALSE(CBitmap32(nullptr, true, true).HasPixels());
}

TEST(Bitmap32, SolidBitmapsTurnTheColourRound) {
  // Red 0x11, green 0x22, blue 0x33: red lands in byte 0.
  const CBitmap32 b(3, 2, 0x112233u);
  EXPECT_EQ(Words(b), std::vector<uint32_t>(6, 0xFF332211u));
  const CBitmap32 black(2, 1, 0);
  EXPECT_EQ(Words(black), std::vector<uint32_t>(2, 0xFF000000u));
  // Sides below 1 are raised to 1, so 0 x -4 becomes a single pixel. Its colour 0x0000FF is pure
  // blue in the argument's order and ends up in byte 2.
  const CBitmap32 tiny(0, -4, 0x0000FFu);
  EXPECT_EQ(tiny.GetWidth(), 1);
  EXPECT_EQ(tiny.GetHeight(), 1);
  EXPECT_EQ(Words(tiny), std::vector<uint32_t>{0xFFFF0000u});
  // A size whose byte length a 32-bit count cannot hold is no bitmap.
  const CBitmap32 huge(70000, 70000, 0);
  // 70000 x 70000 x 4 is 19,600,000,000 bytes, far above the 4,294,967,295 that 32 bits can count.
  EXPECT_FALSE(huge.HasPixels());
  EXPECT_EQ(huge.GetBitsRecord().pixels, nullptr);
}

TEST(Bitmap32, RectanglesMustLieInsideTheSource) {
  std::vector<uint32_t> px(4 * 3);
  // Each pixel carries its own index in the low bits, so a result tells which source pixel it came
  // from.
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i);
  const CBitmap32 source(px.data(), 4, 3, false, false, true);
  // The index is y x 4 + x, so the cut starts at pixel 5 and takes 5 to 7 and 9 to 11. It touches
  // the right and bottom edges exactly (1 + 3 = 4, 1 + 2 = 3), which is still inside.
  const CBitmap32 cut(source, 1, 1, 3, 2);
  EXPECT_EQ(Words(cut), (std::vector<uint32_t>{px[5], px[6], px[7], px[9], px[10], px[11]}));
  // Too far right (2 + 3 > 4), too far down (2 + 2 > 3), a negative start and a zero width. Such a
  // rectangle is refused whole, not clipped to the part that would fit.
  const struct {
    int32_t x, y, w, h;
  } outside[] = {{2, 0, 3, 1}, {0, 2, 1, 2}, {-1, 0, 1, 1}, {0, 0, 0, 1}};
  for (const auto& r : outside) {
    EXPECT_FALSE(CBitmap32(source, r.x, r.y, r.w, r.h).HasPixels()) << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
  EXPECT_FALSE(CBitmap32(CBitmap32(), 0, 0, 1, 1).HasPixels());
}

TEST(Bitmap32, KeyedBackgroundTakesAnOpaqueNeighboursColour) {
  // The bottom-left pixel is magenta: every magenta pixel is keyed out.
  const std::vector<uint32_t> px = {kMagenta, kBitmapGreen,  //
                                    kMagenta, kMagenta};
  const CBitmap32 b(px.data(), 2, 2, true, false, false);
  // The green pixel lies right of pixel 0 and above pixel 3, and both take its colour with alpha
  // 0. Pixel 2 touches it only at a corner and keeps its magenta, so diagonal neighbours do not
  // lend their colour.
  EXPECT_EQ(Words(b), (std::vector<uint32_t>{kBitmapGreen & 0xFFFFFFu, kBitmapGreen,  //
                                             0x00FF00FFu, kBitmapGreen & 0xFFFFFFu}));
  // The same through a 24-bit bitmap: made opaque first, then keyed.
  const std::unique_ptr<TBitmap> source =
      Source(BITMAP_FORMAT_24, 2, 2, {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF});
  // keepAlpha is left at its default, which has to be false here: a 24-bit source that is told to
  // keep alpha yields no pixels.
  EXPECT_EQ(Words(CBitmap32(source.get(), true, false)), Words(b));
}

TEST(Bitmap32, SofteningTakesAlphaOnceForEachTransparentNeighbour) {
  const struct {
    const char* what;
    uint32_t opaque;
    // Each transparent neighbour takes 32, and here, unlike in the colour fill, the diagonal one
    // counts too. 255 drops to 159 in three steps; 0x28 is 40, drops to 8 once and then stays,
    // because 8 is less than another 32.
    uint32_t alpha;  // of the opaque pixel afterwards
  } cases[] = {
      {"three transparent neighbours take 96", 0xFF00FF00u, 255 - 96},
      {"below 32 the pixel keeps what it has", 0x2800FF00u, 8},
  };
  for (const auto& c : cases) {
    const std::vector<uint32_t> px = {kMagenta, c.opaque,  //
                                      kMagenta, kMagenta};
    const CBitmap32 b(px.data(), 2, 2, true, true, true);
    EXPECT_EQ(b.Pixels()[1] >> 24, c.alpha) << c.what;
    EXPECT_EQ(b.Pixels()[1] & 0xFFFFFFu, c.opaque & 0xFFFFFFu) << c.what;
  }
  // Without keying there is nothing to soften.
  const std::vector<uint32_t> px = {kMagenta, kBitmapGreen};
  EXPECT_EQ(Words(CBitmap32(px.data(), 2, 1, false, true, false)), px);
}

TEST(Bitmap32, ResizeTakesTheNearestPixel) {
  std::vector<uint32_t> px(16);
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i);
  CBitmap32 b(px.data(), 4, 4, false, false, true);
  b.Resize(2, 2);
  EXPECT_EQ(b.GetWidth(), 2);
  EXPECT_EQ(b.GetBitsRecord().byteLength, 16);
  // Each side shrinks by 2, so columns 0 and 2 of rows 0 and 2 are taken.
  EXPECT_EQ(Words(b), (std::vector<uint32_t>{px[0], px[2], px[8], px[10]}));
  b.Resize(3, 1);
  // A second resize starts from the 2 x 2 result, not from the first pixels: columns 0, 1, 2 map
  // to x * 2 / 3 = 0, 0, 1, and column 1 now holds px[2].
  EXPECT_EQ(Words(b), (std::vector<uint32_t>{px[0], px[0], px[2]}));
  b.Resize(0, 5);  // not a size: nothing happens
  EXPECT_EQ(b.GetWidth(), 3);
  CBitmap32 empty;
  empty.Resize(4, 4);
  EXPECT_FALSE(empty.HasPixels());
}

TEST(Bitmap32, BoundingBoxOfTheOpaquePixels) {
  const struct {
    const char* what;
    int32_t width, height;
    std::vector<int32_t> opaque;  // pixel indices
    // Right and bottom name the last opaque pixel itself, not the one after it, so a single pixel
    // gives a box with equal edges.
    float box[4];                 // left, top, right, bottom
  } cases[] = {
      {"nothing opaque", 6, 8, {}, {0, 0, 0, 0}},
      {"nothing opaque, one column", 1, 3, {}, {0, 0, 0, 0}},
      {"one pixel at (3, 5)", 6, 8, {5 * 6 + 3}, {3, 5, 3, 5}},
      {"two corners", 6, 8, {1 * 6 + 4, 6 * 6 + 1}, {1, 1, 4, 6}},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> px(size_t(c.width) * size_t(c.height), 0x00FFFFFFu);
    // The least alpha above 0 already counts as opaque. The colours are reversed against it, black
    // here and white in the transparent pixels, so a box taken from the colour would come out
    // wrong.
    for (int32_t i : c.opaque) px[size_t(i)] = 0x01000000u;
    const CBitmap32 b(px.data(), c.width, c.height, false, false, true);
    // The -1 values show that zeros are really written when nothing is opaque; an untouched box
    // would sum to -4 in the last check.
    float box[4] = {-1, -1, -1, -1};
    b.GetBoundingBox(&box[0], &box[1], &box[2], &box[3]);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(box[k], c.box[k]) << c.what << " " << k;
  }
  float box[4] = {-1, -1, -1, -1};
  CBitmap32().GetBoundingBox(&box[0], &box[1], &box[2], &box[3]);
  EXPECT_EQ(box[0] + box[1] + box[2] + box[3], 0);
}

TEST(Bitmap32, AlphaMaskTakesTheMeanOverTheCommonArea) {
  const std::vector<uint32_t> px(3 * 2, 0x80102030u);
  CBitmap32 b(px.data(), 3, 2, false, false, true);
  // Means 30, 255 (above the pixel's 0x80: kept) and 0.
  const std::vector<uint32_t> mask = {0x00281E14u, 0xFFFFFFFFu, 0xFF000000u};
  const CBitmap32 m(mask.data(), 3, 1, false, false, true);
  // The mask is one row high, so the second row of the bitmap keeps its alpha of 0x80.
  b.ApplyAlphaMask(&m);
  EXPECT_EQ(Words(b), (std::vector<uint32_t>{0x1E102030u, 0x80102030u, 0x00102030u,  //
                                             0x80102030u, 0x80102030u, 0x80102030u}));
  b.ApplyAlphaMask(nullptr);
  CBitmap32 none;
  b.ApplyAlphaMask(&none);
  EXPECT_EQ(b.Pixels()[0], 0x1E102030u);
}

TEST(Bitmap32, ToTBitmapIsA32BitCopy) {
  const std::vector<uint32_t> px = {0x01020304u, 0xFF0000FFu, 0x00000000u,  //
                                    0x80808080u, 0x7F00FF00u, 0xFFFFFFFFu};
  const CBitmap32 b(px.data(), 3, 2, false, false, true);
  // The caller owns the new bitmap, so it goes straight into a unique_ptr.
  const std::unique_ptr<TBitmap> t(b.ToTBitmap());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetFormat(), BITMAP_FORMAT_32);
  EXPECT_EQ(t->GetWidth(), 3);
  EXPECT_EQ(t->GetHeight(), 2);
  uint8_t* row = nullptr;
  int32_t pitch = 0;
  t->Lock(1, &row, &pitch);
  // The comparison below reads 12 bytes from row 1, so a different pitch has to stop the test
  // first.
  ASSERT_EQ(pitch, 12);
  EXPECT_EQ(std::memcmp(row, &px[3], 12), 0);
  // And back again, alpha kept: the same pixels.
  EXPECT_EQ(Words(CBitmap32(t.get(), false, false, true)), px);
  EXPECT_EQ(CBitmap32().ToTBitmap(), nullptr);
}

TEST(Bitmap32, CopiesOwnTheirPixels) {
  const std::vector<uint32_t> px = {kBitmapGreen, kMagenta};
  CBitmap32 a(px.data(), 2, 1, false, false, true);
  CBitmap32 copy(a);
  // If the copy shared its storage with `a`, this write would show up in it.
  a.Pixels()[0] = kClear;
  EXPECT_EQ(Words(copy), px);
  CBitmap32 moved(std::move(copy));
  EXPECT_EQ(Words(moved), px);
  EXPECT_FALSE(copy.HasPixels());  // NOLINT(bugprone-use-after-move): moved-from is empty
  copy = moved;
  EXPECT_EQ(Words(copy), px);
}

// Gives the texture test a suite of its own: gtest does not let one suite mix TEST with TEST_F, so
// the name Bitmap32 cannot be used with a fixture.
class Bitmap32TextureTest : public GLTest {};

TEST_F(Bitmap32TextureTest, ATextureOfTheBitmapsPixels) {
  const std::vector<uint32_t> px = {0xFF0000FFu, 0x8000FF00u, 0x00FF0000u,  //
                                    0xFFFFFFFFu, 0xFF000000u, 0x40404040u};
  const CBitmap32 b(px.data(), 3, 2, false, false, true);
  const int32_t id = GR_Texture_CreateFromBitmap(&b);
  ASSERT_GE(id, 0);
  TexturePage* page = GR_Texture_Get(id, false, false, true, false);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->texture, nullptr);
  EXPECT_EQ(page->pageWidth, 3);
  EXPECT_EQ(page->pageHeight, 2);
  EXPECT_EQ(page->texture->format, kSurfaceRGBA8);
  uint8_t* read = Graphics::ReadTexturePixels(page->texture, 0, 0, 3, 2);
  ASSERT_NE(read, nullptr);
  // All 3 x 2 x 4 = 24 bytes must match. 0x00FF0000 has alpha 0 and still keeps its blue, so
  // colours are not multiplied by alpha on the way.
  EXPECT_EQ(std::memcmp(read, px.data(), 24), 0);
  MemoryManager::Free(read);
  GR_Texture_Free(id);
  EXPECT_EQ(GR_Texture_CreateFromBitmap(nullptr), -1);
  const CBitmap32 empty;
  EXPECT_EQ(GR_Texture_CreateFromBitmap(&empty), -1);
}

}  // namespace
