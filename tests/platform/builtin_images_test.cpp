/*
 * Checks the table of built-in images from three sides: its layout, its pixels and the textures
 * made from it. Each test first registers the table, which may be repeated, then reads images by
 * index through the data and size calls. Word and Alpha decode the raw bytes on their own, so the
 * header layout is tested without help from the texture loader. The last test loads an image as a
 * texture, frees it and reads the table again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/gfx/builtin_image_texture.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/builtin_images.h"

namespace {

// Reads four bytes with the lowest first. Each byte is widened before its shift, because a top
// byte of 0x80 or more shifted by 24 would overflow a signed int.
uint32_t Word(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The alpha of texel (x, y) of a built-in image.
uint8_t Alpha(int32_t image, int32_t x, int32_t y) {
  const uint8_t* p = BuiltinImages_Data(image);
  // Texels start after the 16-byte header, four bytes each with alpha last. In a 64-wide image
  // (32, 32) is texel 2080, so its alpha is at 16 + 8320 + 3 = 8339.
  return p[16 + (y * int32_t(Word(p + 4)) + x) * 4 + 3];
}

TEST(BuiltinImages, TableHoldsSeventeenRawImagesBackToBack) {
  BuiltinImages_Register();
  BuiltinImages_Register();  // a second registration changes nothing
  int64_t total = 0;
  const uint8_t* end = nullptr;
  for (int32_t i = 0; i < kBuiltinImageCount; ++i) {
    const uint8_t* p = BuiltinImages_Data(i);
    ASSERT_NE(p, nullptr) << i;
    if (end != nullptr) { EXPECT_EQ(p, end) << i; }
    const int32_t size = BuiltinImages_Size(i);
    EXPECT_EQ(std::memcmp(p, "RAW ", 4), 0) << i;
    EXPECT_EQ(Word(p + 12), 0u) << i;
    // A 64 by 64 image takes 16 + 64 * 64 * 4 = 16400 bytes.
    EXPECT_EQ(int64_t(size), 16 + int64_t(Word(p + 4)) * Word(p + 8) * 4) << i;
    EXPECT_TRUE(Graphics_IsBuiltinImage(p)) << i;
    EXPECT_TRUE(Graphics_IsBuiltinImage(p + size - 1)) << i;
    end = p + size;
    total += size;
  }
  // The range is half open: the last byte belongs to the table, the one after it does not.
  EXPECT_FALSE(Graphics_IsBuiltinImage(end));
  EXPECT_FALSE(Graphics_IsBuiltinImage(BuiltinImages_Data(0) - 1));  // the count and offsets
  EXPECT_FALSE(Graphics_IsBuiltinImage(&total));
  EXPECT_EQ(BuiltinImages_TotalSize(), total);
  for (int32_t i = 0; i < 15; ++i) EXPECT_EQ(BuiltinImages_Size(i), 16400) << i;
  // 16 header bytes plus 32768 texels of four bytes.
  EXPECT_EQ(BuiltinImages_Size(kBuiltinImageDebugDraw), 131088);
  EXPECT_EQ(BuiltinImages_Data(kBuiltinImageCount), nullptr);
  EXPECT_EQ(BuiltinImages_Size(kBuiltinImageCount), 0);
  EXPECT_EQ(BuiltinImages_Data(-1), nullptr);
}

TEST(BuiltinImages, ParticleShapesAreWhiteWithTheShapeInAlpha) {
  BuiltinImages_Register();
  const struct {
    int32_t shape;
    bool centre, corner, nearEdge;  // (32, 32), (0, 0), (61, 32)
  } cases[] = {
      {0, true, false, false},  // pixel
      {1, true, false, true},   // disk
      {2, true, false, true},   // square
      {3, true, false, true},   // line, across the whole width
      {5, false, false, true},  // circle: only the outline
      {6, false, false, false}, // ring: a band inside the rim
  };
  // The corner is compared with 0 rather than 128, so even a faint alpha there fails a shape that
  // should leave it clear.
  for (const auto& c : cases) {
    const int32_t image = kBuiltinImageFirstShape + c.shape;
    EXPECT_EQ(Alpha(image, 32, 32) > 128, c.centre) << "shape " << c.shape;
    EXPECT_EQ(Alpha(image, 0, 0) > 0, c.corner) << "shape " << c.shape;
    EXPECT_EQ(Alpha(image, 61, 32) > 128, c.nearEdge) << "shape " << c.shape;
  }
  // Texel (54, 32) is inside the ring's band, while (61, 32) in the table above is already beyond
  // it.
  EXPECT_GT(Alpha(kBuiltinImageFirstShape + 6, 32 + 22, 32), 128);
  for (int32_t shape = 0; shape < kBuiltinImageShapeCount; ++shape) {
    const uint8_t* p = BuiltinImages_Data(kBuiltinImageFirstShape + shape);
    EXPECT_EQ(Word(p + 4), 64u);
    int visible = 0;
    for (int32_t t = 0; t < 64 * 64; ++t) {
      ASSERT_EQ(p[16 + t * 4], 255);
      visible += p[16 + t * 4 + 3] != 0;
    }
    EXPECT_GT(visible, 0) << "shape " << shape;
  }
}

// The texture reads the table in place, and freeing it leaves the table alone.
TEST(BuiltinImages, TexturesUseTheTableWithoutOwningIt) {
  BuiltinImages_Register();
  Texture* t = Graphics_LoadBuiltinImage(kBuiltinImageFirstShape + 1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 64);
  EXPECT_EQ(t->height, 64);
  // Equal pointers prove that the image was not copied.
  EXPECT_EQ(t->encoded, BuiltinImages_Data(kBuiltinImageFirstShape + 1));
  EXPECT_FALSE(t->ownsEncoded);
  Texture::Free(t);
  EXPECT_EQ(std::memcmp(BuiltinImages_Data(kBuiltinImageFirstShape + 1), "RAW ", 4), 0);
  EXPECT_EQ(Graphics_LoadBuiltinImage(kBuiltinImageCount), nullptr);
}

}  // namespace
