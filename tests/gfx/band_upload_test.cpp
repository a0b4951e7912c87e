// A page is decoded and uploaded a band of rows at a time: the device texture
// and the opaque regions found on it are what a whole decode gives, for every
// way the rows fall into bands, and data that fails part-way leaves what a
// failed whole decode leaves.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx_test_support.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/opaque_regions.h"
#include "runtime/gfx/pixel_transfer.h"
#include "runtime/gfx/png_decode.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_handle.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Texels of colours that hardly compress (so that the data of later rows comes
// later in the file), with opaque stretches and clear ones: R, G, B, A bytes.
std::vector<uint8_t> Texels(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
  uint32_t noise = 12345;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
      for (int k = 0; k < 3; ++k) {
        noise = noise * 1664525u + 1013904223u;
        p[k] = uint8_t(noise >> 24);
      }
      p[3] = (x % 23 == 22 || (y % 41 == 40 && x < w / 2)) ? uint8_t(x & 0x7F) : 255;
    }
  }
  return px;
}

void Append(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void NoFlush(png_structp) {}

Bytes EncodeRGBA(const std::vector<uint8_t>& px, int w, int h, bool interlaced) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, Append, NoFlush);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) rows[size_t(y)] = const_cast<png_bytep>(&px[size_t(y) * size_t(w) * 4]);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A game-data page of those bytes (its own copy), with page entries on it.
struct Page {
  int32_t id = -1;
  Texture* texture = nullptr;
};
Page MakePage(const Bytes& png) {
  auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(png.size(), __FILE__, __LINE__, false));
  std::memcpy(copy, png.data(), png.size());
  Page p;
  p.id = GR_Texture_CreateFromFile(copy, int32_t(png.size()));
  if (p.id >= 0) p.texture = GR_Texture_Get(p.id, false, false, false, true)->texture;
  return p;
}

class BandUploadTest : public GLTest {
 protected:
  void TearDown() override {
    TextureHandle_ForgetData();
    for (int32_t id : m_pages) GR_Texture_Free(id);
    g_ConsoleLogHook = nullptr;
    GLTest::TearDown();
  }
  Page Made(const Bytes& png) {
    const Page p = MakePage(png);
    if (p.id >= 0) m_pages.push_back(p.id);
    return p;
  }
  std::vector<int32_t> m_pages;
};

TEST_F(BandUploadTest, ThePageAndItsOpaqueRegionsAreWhatAWholeDecodeGives) {
  const struct {
    const char* what;
    int w, h;
    bool interlaced;
  } cases[] = {
      {"one row", 37, 1, false},     {"less than a band", 37, 63, false}, {"one band exactly", 37, 64, false},
      {"a band and a row", 37, 65, false}, {"three bands and part of one", 70, 230, false},
      {"interlaced, decoded in one band", 70, 230, true},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> px = Texels(c.w, c.h);
    const Bytes png = EncodeRGBA(px, c.w, c.h, c.interlaced);
    ASSERT_FALSE(png.empty()) << c.what;
    const Page page = Made(png);
    ASSERT_NE(page.texture, nullptr) << c.what;
    // Entries across band edges, opaque and not, with rings cut by the image's edge.
    std::vector<TPageEntry> entries;
    for (int y = 0; y + 3 <= c.h || (c.h < 3 && y == 0); y += 11) {
      for (int x = 0; x + 5 <= c.w; x += 9) {
        const int16_t eh = int16_t(std::min(c.h - y, 9));
        entries.push_back({int16_t(x), int16_t(y), 5, eh, 0, 0, 5, eh, 5, eh, int16_t(page.id)});
      }
    }
    for (const TPageEntry& e : entries) TextureHandle_AddDataEntry(&e);

    gfxtest::g_calls.Reset();
    gfxtest::InstallCounters();
    ASSERT_TRUE(page.texture->Upload(true, 0, nullptr, 0, 0)) << c.what;
    gfxtest::RemoveCounters();
    // One band of 64 rows at a time (the passes of an interlaced image revisit every row: one band).
    EXPECT_EQ(gfxtest::g_calls.count[gfxtest::kTexSubImage2D], c.interlaced ? 1 : (c.h + 63) / 64) << c.what;
    EXPECT_EQ(page.texture->width, c.w) << c.what;
    EXPECT_EQ(page.texture->height, c.h) << c.what;
    EXPECT_NE(page.texture->flags & kTexUploaded, 0u) << c.what;
    uint8_t* back = Graphics::ReadTexturePixels(page.texture, 0, 0, c.w, c.h);
    ASSERT_NE(back, nullptr) << c.what;
    EXPECT_EQ(std::memcmp(back, px.data(), px.size()), 0) << c.what;
    MemoryManager::Free(back);

    // The findings of a look at the whole image at once.
    std::vector<int32_t> banded;
    for (const TPageEntry& e : entries) banded.push_back(OpaqueRegions_Find(&e, page.texture));
    OpaqueRegions_Scan(page.texture, px.data(), c.w, c.h);
    int opaque = 0;
    for (size_t k = 0; k < entries.size(); ++k) {
      const int32_t whole = OpaqueRegions_Find(&entries[k], page.texture);
      opaque += whole != 0;
      EXPECT_EQ(banded[k], whole) << c.what << ", entry at " << entries[k].x << ", " << entries[k].y;
    }
    if (c.h > 20) EXPECT_GT(opaque, 0) << c.what << ": no entry was opaque, so the look was not tested";
    TextureHandle_ForgetData();
  }
}

// The same look, given the rows in bands of every height from one row up,
// finds what the look at the whole image finds.
TEST_F(BandUploadTest, TheOpaqueLookFindsTheSameForEveryBandHeight) {
  const int w = 40, h = 90;
  const std::vector<uint8_t> px = Texels(w, h);
  Texture texture;
  texture.textureId = 9000;
  std::vector<TPageEntry> entries;
  for (int y = 0; y + 4 <= h; y += 7)
    for (int x = 0; x + 4 <= w; x += 6) entries.push_back({int16_t(x), int16_t(y), 4, 4, 0, 0, 4, 4, 4, 4, 9000});
  // One leaving the image, never opaque.
  entries.push_back({int16_t(w - 2), 0, 4, 4, 0, 0, 4, 4, 4, 4, 9000});
  for (const TPageEntry& e : entries) TextureHandle_AddDataEntry(&e);
  OpaqueRegions_Scan(&texture, px.data(), w, h);
  std::vector<int32_t> whole;
  for (const TPageEntry& e : entries) whole.push_back(OpaqueRegions_Find(&e, &texture));
  EXPECT_EQ(whole.back(), 0);
  for (int band : {1, 2, 3, 7, 8, 13, 64, h}) {
    OpaqueRegionScan scan(&texture, w, h);
    for (int y = 0; y < h; y += band) scan.Rows(&px[size_t(y) * size_t(w) * 4], y, std::min(band, h - y));
    scan.Finish();
    for (size_t k = 0; k < entries.size(); ++k)
      EXPECT_EQ(OpaqueRegions_Find(&entries[k], &texture), whole[k]) << "bands of " << band << ", entry " << k;
  }
  OpaqueRegions_Forget(&texture);
}

// Data that breaks after some bands went to the device leaves no device
// texture, the page's size as it was and the same console lines as a failed
// whole decode; a page that already has a device texture is decoded whole.
TEST_F(BandUploadTest, DataThatBreaksPartWayLeavesWhatAFailedWholeDecodeLeaves) {
  const int w = 70, h = 230;
  const Bytes png = EncodeRGBA(Texels(w, h), w, h, false);
  const Bytes cut(png.begin(), png.begin() + std::ptrdiff_t(png.size() * 3 / 4));
  const Page page = Made(cut);
  ASSERT_NE(page.texture, nullptr);
  const int32_t width = page.texture->width, height = page.texture->height;
  gfxtest::g_console.clear();
  g_ConsoleLogHook = gfxtest::CaptureConsole;
  EXPECT_FALSE(page.texture->Upload(true, 0, nullptr, 0, 0));
  g_ConsoleLogHook = nullptr;
  EXPECT_FALSE(page.texture->HasGLTexture());
  EXPECT_TRUE(page.texture->decodeFailed);
  EXPECT_EQ(page.texture->width, width);
  EXPECT_EQ(page.texture->height, height);
  EXPECT_EQ(gfxtest::g_console, "ReadPNG :: a PNG error occured\nLoadTextureFromPNG :: a PNG error occured\n");

  // Banded decoding itself: the sink had bands before the failure.
  struct Count final : PNG_BandSink {
    int begun = 0, rows = 0;
    void Begin(int32_t, int32_t) override { ++begun; }
    void Rows(const uint8_t*, int32_t, int32_t count) override { rows += count; }
  } count;
  g_ConsoleLogHook = gfxtest::CaptureConsole;
  EXPECT_FALSE(PNG_DecodeBands(cut.data(), cut.size(), 64, count));
  g_ConsoleLogHook = nullptr;
  EXPECT_EQ(count.begun, 1);
  EXPECT_GT(count.rows, 0);
  EXPECT_LT(count.rows, h);
}

}  // namespace
