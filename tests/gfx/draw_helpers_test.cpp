// Drawing helpers: colours from bytes, the box of a turned rectangle, and PNG
// output read back through the PNG decoder.
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/data/buffer.h"
#include "runtime/data/buffer_table.h"
#include "runtime/gfx/bitmap32.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_helpers.h"
#include "support/capture_console.h"
#include "support/file_areas.h"

namespace {

TEST(DrawHelpers, ColourFromBytesKeepsEightBitsEach) {
  EXPECT_EQ(Colour_FromBytes(0x12, 0x34, 0x56), 0x563412u);
  EXPECT_EQ(Colour_FromBytes(0x1FF, 0x100, 0x2AB), 0xAB00FFu);
}

TEST(DrawHelpers, AnOrthographicViewWritesTheProjectionRecord) {
  GR_D3D_SetProjection(false, 2, 3);
  GR_SetOrthoView(0, 0, 64, 32, 0);
  bool orthographic = false;
  float znear = 0, zfar = 0;
  GR_D3D_GetProjection(&orthographic, &znear, &zfar);
  EXPECT_TRUE(orthographic);
  EXPECT_EQ(znear, 1);
  EXPECT_EQ(zfar, 32000);
}

TEST(DrawHelpers, TurnedRectangleBoxes) {
  const struct {
    float w, h, px, py, angle;
    float minX, minY, maxX, maxY;
  } cases[] = {
      {10, 20, 0, 0, 0, 0, 0, 10, 20},
      {10, 20, 0, 0, 0.000001f, 0, 0, 10, 20},  // within the epsilon: unturned
      {10, 20, 0, 0, 90, -20, 0, 0, 10},
      {10, 20, 5, 10, 180, 0, 0, 10, 20},
      {10, 10, 5, 5, 45, 5 - 7.0710678f, 5 - 7.0710678f, 5 + 7.0710678f, 5 + 7.0710678f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    float x0, y0, x1, y1;
    GR_RotatedRectBounds(c.w, c.h, c.px, c.py, c.angle, &x0, &y0, &x1, &y1);
    EXPECT_NEAR(x0, c.minX, 1e-4);
    EXPECT_NEAR(y0, c.minY, 1e-4);
    EXPECT_NEAR(x1, c.maxX, 1e-4);
    EXPECT_NEAR(y1, c.maxY, 1e-4);
  }
}

// Decodes a PNG held in memory into RGBA bytes.
std::vector<uint8_t> Decode(const uint8_t* bytes, size_t size, png_uint_32* w, png_uint_32* h) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint8_t> out;
  if (!png_image_begin_read_from_memory(&image, bytes, size)) return out;
  image.format = PNG_FORMAT_RGBA;
  out.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) out.clear();
  *w = image.width;
  *h = image.height;
  return out;
}

TEST(DrawHelpers, PngIntoABufferReadsBackAsWritten) {
  const uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4, 9, 8, 7, 6, 50, 60, 70, 80};
  const int32_t buffer = Buffer_Create(16, BUFFER_GROW, 1);
  ASSERT_GE(buffer, 0);
  ASSERT_TRUE(write_png_file(nullptr, pixels, 3, 2, buffer));
  IBuffer* b = Buffer_Get(buffer);
  png_uint_32 w = 0, h = 0;
  const std::vector<uint8_t> back = Decode(IBuffer_Data(b), size_t(IBuffer_UsedSize(b)), &w, &h);
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(h, 2u);
  ASSERT_EQ(back.size(), sizeof pixels);
  EXPECT_EQ(0, std::memcmp(back.data(), pixels, sizeof pixels));
  // An empty image is refused by the header stage, not written.
  EXPECT_FALSE(write_png_file(nullptr, pixels, 0, 0, buffer));
  Buffer_Delete(buffer);
}

TEST(DrawHelpers, APngThatCannotBeWrittenWholeIsAFailure) {
  std::vector<uint8_t> pixels(64 * 64 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 37 + i / 7);
  // A fixed buffer too small for the file: the bytes that do not fit fail the write.
  const int32_t buffer = Buffer_Create(64, BUFFER_FIXED, 1);
  ASSERT_GE(buffer, 0);
  EXPECT_FALSE(write_png_file(nullptr, pixels.data(), 64, 64, buffer));
  Buffer_Delete(buffer);
}

using BitmapPng = FileAreasTest;

// A bitmap's pixel words go to the file byte for byte, alpha last; a path that
// cannot be opened says so on the console.
TEST_F(BitmapPng, TheFileHoldsTheBitmapAsStored) {
  const uint32_t words[] = {0xFF0000FFu, 0x8000FF00u, 0x00FF0000u, 0x04030201u};
  CBitmap32 bitmap(words, 2, 2, false, false, true);
  CaptureConsole console;
  ASSERT_TRUE(write_png_file(bitmap, "picture.png"));
  const std::string file = Get("save", "picture.png");
  png_uint_32 w = 0, h = 0;
  const std::vector<uint8_t> back = Decode(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &w, &h);
  EXPECT_EQ(w, 2u);
  EXPECT_EQ(h, 2u);
  ASSERT_EQ(back.size(), sizeof words);
  EXPECT_EQ(0, std::memcmp(back.data(), words, sizeof words));
  EXPECT_EQ(console.text, "");
  std::filesystem::create_directories(root_ + "/save/folder");
  EXPECT_FALSE(write_png_file(bitmap, "folder"));
  EXPECT_EQ(console.text, "[write_png_file] File folder could not be opened for writing\n");
}

}  // namespace
