// Capturing surfaces into animated GIFs through the script builtins, read back
// with the system decoder: frame sizes, delays and looping on every frame, the
// fixed and trained palettes, regions outside the surface, bad numbers and
// surfaces, and frames too small to train on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "gfx_test_support.h"
#include "runtime/gfx/builtins/gif_builtins.h"
#include "runtime/data/buffer_table.h"
#include "runtime/gfx/gif_quantise.h"
#include "runtime/gfx/pixel_transfer.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture.h"
#include "support/capture_console.h"
#include "support/gif_reader.h"

using namespace builtin_test;

namespace {

// Quadrants of the 64 x 48 test surface: top-left, top-right, bottom-left, bottom-right.
constexpr GifColour kQuadrant[4] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {220, 220, 40}};
constexpr int kW = 64, kH = 48;

// Runs a colour through the fixed palette and back, giving the exact value a fixed-palette frame
// should show. White goes to index 255 and returns as 239,239,223, so source colours can't be
// compared with such frames directly.
GifColour Fixed(const GifColour& c) {
  const GifPaletteEntry e = GifFixedPaletteColour(GifFixedPaletteIndex(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)));
  return {e.red, e.green, e.blue};
}

// The tolerance applies to each channel separately and is inclusive; 0 demands an exact match.
bool NearColour(const GifColour& a, const GifColour& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Show(const GifColour& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

class GifCaptureTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    // GTEST_SKIP in the base SetUp returns from that function alone, so the skip has to be checked
    // again here before anything touches the device.
    if (IsSkipped()) return;
    SetUpBuiltins();
    // Leaves no GIF open from an earlier test, since the tests below count on numbers being handed
    // out from 0.
    Gif_CloseAll();
    m_surface = GR_Surface_Create(kW, kH, -1, kSurfaceRGBA8);
    ASSERT_GE(m_surface, 0);
    std::vector<uint8_t> rgba(size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        // Row half picks 0 or 2 and column half adds 0 or 1: (40, 10) gives 1, the top-right
        // colour, and (40, 30) gives 3, the bottom-right one. Source() must use the same split.
        const GifColour& c = kQuadrant[(y < kH / 2 ? 0 : 2) + (x < kW / 2 ? 0 : 1)];
        uint8_t* p = &rgba[(size_t(y) * kW + size_t(x)) * 4];
        p[0] = uint8_t(c.r);
        p[1] = uint8_t(c.g);
        p[2] = uint8_t(c.b);
        p[3] = uint8_t(x * 4);  // alpha never makes a frame transparent
      }
    }
    Graphics::WriteSurfacePixels(rgba.data(), GR_Surface_GetDeviceTexture(m_surface), 0, 0, kW, kH);
  }
  // Runs after a skipped or failed SetUp too, when m_surface may still be -1, hence the guard.
  void TearDown() override {
    Gif_CloseAll();
    if (m_surface >= 0) GR_Surface_Free(m_surface, true);
    GLTest::TearDown();
  }
  // Finishes a GIF into a buffer and decodes it (the buffer is deleted).
  GifRead SaveAndRead(double gif) {
    // Saving also ends the GIF, so its number must not be used afterwards as if it were still
    // open. The checks here are EXPECT because ASSERT needs a function returning void; a missing
    // buffer therefore yields a default GifRead, and callers test `ok`.
    const double buffer = Call("gif_save_buffer", {Real(gif)})->real;
    EXPECT_GE(buffer, 0);
    IBuffer* b = Buffer_Get(int32_t(buffer));
    if (b == nullptr) return GifRead{};
    // The bytes are copied out first because the buffer is deleted before decoding.
    std::vector<uint8_t> bytes(IBuffer_Data(b), IBuffer_Data(b) + IBuffer_UsedSize(b));
    Buffer_Delete(int32_t(buffer));
    return ReadGif(bytes);
  }
  // The source colour at a surface position, or null outside it.
  static const GifColour* Source(int sx, int sy) {
    if (sx < 0 || sy < 0 || sx >= kW || sy >= kH) return nullptr;
    return &kQuadrant[(sy < kH / 2 ? 0 : 2) + (sx < kW / 2 ? 0 : 1)];
  }
  int32_t m_surface = -1;
};

TEST_F(GifCaptureTest, FramesKeepTheirDelaysLoopAndShowTheSurface) {
  // The white background matters below: it is what fixed-palette frames show outside the surface.
  const double gif = Call("gif_open", {Real(kW), Real(kH), Real(0xFFFFFF)})->real;
  ASSERT_EQ(gif, 0);
  // Fixed palette; fixed palette offset into the surface; three arguments
  // (trained palette); trained palette offset partly outside.
  EXPECT_EQ(Call("gif_add_surface", {Real(gif), Real(m_surface), Real(5), Real(0), Real(0), Real(0)})->real, 0);
  EXPECT_EQ(Call("gif_add_surface", {Real(gif), Real(m_surface), Real(9), Real(40), Real(-8), Real(0)})->real, 0);
  EXPECT_EQ(Call("gif_add_surface", {Real(gif), Real(m_surface), Real(3)})->real, 0);
  EXPECT_EQ(Call("gif_add_surface", {Real(gif), Real(m_surface), Real(250), Real(-16), Real(12), Real(2)})->real, 0);

  const GifRead read = SaveAndRead(gif);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.header, "GIF89a");
  EXPECT_EQ(read.width, kW);
  EXPECT_EQ(read.height, kH);
  EXPECT_EQ(read.background, 255);  // white's cell
  ASSERT_EQ(read.globalMap.size(), 256u);
  ASSERT_EQ(read.frames.size(), 4u);
  const int delays[] = {5, 9, 3, 250};
  for (size_t f = 0; f < 4; ++f) {
    EXPECT_EQ(read.frames[f].width, kW) << f;
    EXPECT_EQ(read.frames[f].height, kH) << f;
    EXPECT_EQ(read.frames[f].delay, delays[f]) << f;
    EXPECT_EQ(read.frames[f].transparent, -1) << f;
    EXPECT_TRUE(read.frames[f].loops) << f;
  }
  // One row per gif_add_surface call above, in the same order; the origins repeat the offsets
  // passed there.
  const struct {
    int x, y;      // region origin on the surface
    bool fixed;    // fixed palette, else trained
  } frames[] = {{0, 0, true}, {40, -8, true}, {0, 0, false}, {-16, 12, false}};
  // Outside the surface, fixed-palette frames show the background's palette cell and trained ones
  // show black. In the second frame, pixel (0, 0) reads surface (40, -8) and is white, while (0,
  // 8) reads (40, 0) and takes the top-right colour; from column 24 on it is white again, as 40 +
  // 24 reaches the surface's width.
  const GifColour white = Fixed({255, 255, 255}), black{0, 0, 0};
  for (size_t f = 0; f < 4; ++f) {
    int wrong = 0;
    std::string first;
    for (int j = 0; j < kH; ++j) {
      for (int i = 0; i < kW; ++i) {
        const GifColour* source = Source(frames[f].x + i, frames[f].y + j);
        const GifColour& got = read.frames[f].pixels[size_t(j) * kW + size_t(i)];
        // The fixed palette is predictable to the exact value, but a trained one merely
        // approximates the source, so it gets 10 per channel.
        const bool ok = frames[f].fixed ? NearColour(got, source ? Fixed(*source) : white, 0)
                                        : NearColour(got, source ? *source : black, 10);
        // `wrong` grows only for bad pixels, and the first one is recorded, so a broken frame
        // gives one message instead of up to 3072.
        if (!ok && wrong++ == 0) first = std::to_string(i) + "," + std::to_string(j) + " got " + Show(got);
      }
    }
    EXPECT_EQ(wrong, 0) << "frame " << f << " first at " << first;
  }
}

TEST_F(GifCaptureTest, BadNumbersAndSurfacesGiveMinusOne) {
  const double gif = Call("gif_open", {Real(kW), Real(kH)})->real;
  ASSERT_EQ(gif, 0);
  // A surface of 0 in this table stands for the fixture's real surface, so the first three rows
  // fail on the GIF number alone and the last two on the surface alone.
  const struct {
    double gif, surface;
  } cases[] = {{-1, 0}, {1, 0}, {1e9, 0}, {gif, -1}, {gif, 12345}};
  for (const auto& c : cases) {
    const double surface = c.surface == 0 ? m_surface : c.surface;
    EXPECT_EQ(Call("gif_add_surface", {Real(c.gif), Real(surface), Real(1), Real(0), Real(0), Real(0)})->real, -1)
        << c.gif << " " << c.surface;
  }
  for (double bad : {-1.0, 1.0, 7.0}) {
    EXPECT_EQ(Call("gif_save_buffer", {Real(bad)})->real, -1) << bad;
    EXPECT_EQ(Call("gif_save", {Real(bad), Str("x.gif")})->real, -1) << bad;
  }
  // Only formats of four bytes per pixel can be captured.
  const int32_t narrow = GR_Surface_Create(kW, kH, -1, kSurfaceR8);
  // If the device can't make this format the check is passed over, not failed.
  if (narrow >= 0) {
    CaptureConsole console;
    EXPECT_EQ(Call("gif_add_surface", {Real(gif), Real(narrow), Real(1)})->real, -1);
    EXPECT_NE(console.text.find("gif_add_surface - can't add surface with format"), std::string::npos) << console.text;
    GR_Surface_Free(narrow, true);
  }
  // The refused adds must have left nothing behind: the GIF still saves and decodes, with no
  // frames.
  const GifRead read = SaveAndRead(gif);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.frames.size(), 0u);
  // The saved GIF's number is handed out again; a saved GIF is gone.
  EXPECT_EQ(Call("gif_add_surface", {Real(gif), Real(m_surface), Real(1), Real(0), Real(0), Real(0)})->real, -1);
  EXPECT_EQ(Call("gif_open", {Real(8), Real(8)})->real, 0);
  // Number 0 is in use again by now, so the next ones opened get 1 and 2.
  EXPECT_EQ(Call("gif_open", {Real(8), Real(8)})->real, 1);
  EXPECT_EQ(Call("gif_open", {Real(8), Real(8)})->real, 2);
}

TEST_F(GifCaptureTest, TrainingNeedsEnoughPixelsButTheFixedPaletteDoesNot) {
  // 500 pixels is below the 503 that training needs, while each side still fits inside the
  // surface.
  const double gif = Call("gif_open", {Real(20), Real(25)})->real;  // 500 pixels
  ASSERT_GE(gif, 0);
  // Any of these nonzero modes trains a palette, 7 included; 0 selects the fixed one.
  for (int mode : {1, 2, 3, 7}) {
    EXPECT_EQ(ErrorOf("gif_add_surface", {Real(gif), Real(m_surface), Real(1), Real(0), Real(0), Real(mode)}),
              "Gif too small")
        << mode;
  }
  // Without the offset and mode arguments the palette is trained as well, so the same error is
  // due.
  EXPECT_EQ(ErrorOf("gif_add_surface", {Real(gif), Real(m_surface), Real(1)}), "Gif too small");
  EXPECT_EQ(Call("gif_add_surface", {Real(gif), Real(m_surface), Real(4), Real(0), Real(0), Real(0)})->real, 0);
  const GifRead read = SaveAndRead(gif);
  ASSERT_TRUE(read.ok);
  // A single frame with delay 4 shows that the five refused adds, which had delay 1, stored
  // nothing.
  ASSERT_EQ(read.frames.size(), 1u);
  EXPECT_EQ(read.frames[0].delay, 4);
  EXPECT_TRUE(NearColour(read.frames[0].pixels[0], Fixed(kQuadrant[0]), 0));
}

}  // namespace
