/*
 * Checks a bitmap that owns its pixel block and a loader that hands out copies of one image.
 * Width, height and format are set first; Lock then makes a block with a 52-byte header followed
 * by the pixel rows, and returns the address of the first pixel. Create and GetBitmap give the
 * caller ownership, so the tests hold the results in unique_ptr.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "runtime/platform/bitmap.h"

namespace {

TEST(TBitmap, StartsEmpty) {
  std::unique_ptr<TBitmap> b(TBitmap::Create());
  EXPECT_EQ(b->GetFormat(), BITMAP_FORMAT_32);
  EXPECT_EQ(b->GetWidth(), 0);
  EXPECT_EQ(b->GetHeight(), 0);
  EXPECT_EQ(b->Block(), nullptr);
  EXPECT_EQ(b->ChangeCount(), -1);
  EXPECT_EQ(b->Reserved(), 0);
}

TEST(TBitmap, PitchFollowsWidthAndFormat) {
  // Pitch is width times bits per pixel over eight, with no padding to a word boundary: 11 pixels
  // of 4 bits are 44 bits, which gives 5 bytes.
  const struct {
    int32_t format, width, pitch;
  } cases[] = {
      {BITMAP_FORMAT_1, 10, 1},  // rounded down
      {BITMAP_FORMAT_4, 11, 5},  {BITMAP_FORMAT_8, 10, 10},  {BITMAP_FORMAT_15, 10, 20},
      {BITMAP_FORMAT_16, 10, 20}, {BITMAP_FORMAT_24, 10, 30}, {BITMAP_FORMAT_32, 10, 40},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TBitmap> b(TBitmap::Create());
    b->SetWidth(c.width);
    b->SetFormat(c.format);
    EXPECT_EQ(b->Pitch(), c.pitch) << "format " << c.format;
    // The count starts at -1 and each of the two setters adds one.
    EXPECT_EQ(b->ChangeCount(), 1);
  }
}

TEST(TBitmap, LockAllocatesTheBlockOnce) {
  std::unique_ptr<TBitmap> b(TBitmap::Create());
  b->SetWidth(10);
  b->SetHeight(4);
  b->SetFormat(BITMAP_FORMAT_24);
  uint8_t* row = nullptr;
  int32_t pitch = 0;
  uint8_t* pixels = b->Lock(2, &row, &pitch);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pitch, 30);
  // Row 2 starts two pitches of 30 bytes into the pixels.
  EXPECT_EQ(row, pixels + 60);
  // Header plus four rows of 30 bytes.
  EXPECT_EQ(b->BlockSize(), 52 + 120);
  EXPECT_EQ(pixels, b->Block() + 52);
  const auto* header = reinterpret_cast<const BitmapHeader*>(b->Block());
  EXPECT_EQ(header->pixelOffset, 52u);
  for (int i = 0; i < 120; ++i) ASSERT_EQ(pixels[i], 0) << i;
  EXPECT_EQ(b->Lock(0, nullptr, nullptr), pixels);  // the same block again
}

TEST(TBitmap, CopyOfALockedBitmapKeepsSizeFormatAndPixels) {
  std::unique_ptr<TBitmap> b(TBitmap::Create());
  b->SetWidth(5);
  b->SetHeight(3);
  b->SetFormat(BITMAP_FORMAT_24);
  uint8_t* pixels = b->Lock(0, nullptr, nullptr);
  // The values wrap at 256 but stay distinct over 45 bytes, so a misplaced byte would show.
  for (int i = 0; i < 45; ++i) pixels[i] = uint8_t(i * 7);
  std::unique_ptr<TBitmap> copy(TBitmap::Create());
  copy->CopyFrom(b.get());
  EXPECT_EQ(copy->GetWidth(), 5);
  EXPECT_EQ(copy->GetHeight(), 3);
  EXPECT_EQ(copy->GetFormat(), BITMAP_FORMAT_24);
  EXPECT_EQ(copy->Pitch(), 15);
  uint8_t* copied = copy->Lock(0, nullptr, nullptr);
  ASSERT_NE(copied, pixels);
  EXPECT_EQ(std::memcmp(copied, pixels, 45), 0);
  // A bitmap without pixels copies only its size.
  std::unique_ptr<TBitmap> bare(TBitmap::Create());
  bare->SetWidth(7);
  // The copy already holds a block from the first CopyFrom, and it must be dropped here, not kept
  // beside the new width.
  copy->CopyFrom(bare.get());
  EXPECT_EQ(copy->Block(), nullptr);
  EXPECT_EQ(copy->GetWidth(), 7);
}

TEST(BitmapLoader, HandsOutIndependentCopiesOfItsOneImage) {
  const uint32_t pixels[6] = {1, 2, 3, 4, 5, 0xFF00FF00u};
  std::unique_ptr<BitmapLoader> loader(BitmapLoader::Create(pixels, 3, 2));
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(loader->GetCount(), 1);
  // With one image only index 0 is valid; others give null.
  EXPECT_EQ(loader->GetBitmap(1), nullptr);
  EXPECT_EQ(loader->GetBitmap(-1), nullptr);
  std::unique_ptr<IBitmap> first(loader->GetBitmap(0));
  std::unique_ptr<IBitmap> second(loader->GetBitmap(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetWidth(), 3);
  EXPECT_EQ(first->GetHeight(), 2);
  EXPECT_EQ(first->GetFormat(), BITMAP_FORMAT_32);
  uint8_t* row = nullptr;
  int32_t pitch = 0;
  uint8_t* a = first->Lock(1, &row, &pitch);
  EXPECT_EQ(pitch, 12);
  EXPECT_EQ(std::memcmp(a, pixels, sizeof(pixels)), 0);
  // Row 1, column 2 of a three-pixel-wide image is element 5, the last pixel.
  EXPECT_EQ(reinterpret_cast<uint32_t*>(row)[2], 0xFF00FF00u);
  a[0] = 99;  // the copies share nothing
  EXPECT_EQ(second->Lock(0, nullptr, nullptr)[0], 1);
  loader.reset();
  // Byte 4 is the low byte of the second pixel, still readable because the bitmap does not depend
  // on its loader.
  EXPECT_EQ(second->Lock(0, nullptr, nullptr)[4], 2);
}

}  // namespace
