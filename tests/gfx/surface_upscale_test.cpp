// The application surface put on the window at a whole scale by the
// processor's copy: every window pixel as the stretched draw with nearest
// texels, blending and shaders off, gives it, at scales 2 and 3, at an offset
// (a letterboxed window), and for a surface whose alpha varies; refused, with
// nothing drawn, where the copy cannot stand in for the draw.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx_test_support.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/pixel_transfer.h"
#include "runtime/gfx/primitives.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/surface_upscale.h"
#include "runtime/platform/memory_manager.h"

namespace {

constexpr int W = gfxtest::kWidth, H = gfxtest::kHeight;

class SurfaceUpscaleTest : public GLTest {
 protected:
  void TearDown() override {
    while (GR_Surface_StackDepth() > 0) GR_Surface_ResetTarget();
    if (m_surface >= 0) GR_Surface_Free(m_surface, true);
    GR_Surface_ForgetUpscaleTarget();
    g_States.SetSamplerState(0, kSS_MagFilter, 0);
    GLTest::TearDown();
  }
  // A surface of w x h with a pattern a misplaced row or column shows: cells
  // of one pixel and of several, colours and alphas that differ in every channel.
  void MakeSurface(int32_t w, int32_t h) {
    m_surface = GR_Surface_Create(w, h, -1, kSurfaceRGBA8);
    ASSERT_GE(m_surface, 0);
    ASSERT_TRUE(GR_Surface_SetTarget(0, m_surface, -1));
    GR_Draw_Clear(0x00000000u);
    g_States.SetRenderState(kRS_BlendEnable, 0);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; x += 1 + (y % 3)) {
        const uint32_t rgb = uint32_t(x * 37 + y * 11) & 0xFFFFFFu;
        GR_Draw_SetAlpha(float((x + 3 * y) % 5) / 4.0f);
        GR_Draw_SetColour(rgb);
        GR_Draw_Rectangle(false, float(x), float(y), float(x + 1), float(y + 1));
      }
    }
    GR_Draw_SetAlpha(1);
    Graphics::Flush();
    g_States.SetRenderState(kRS_BlendEnable, 1);
    ASSERT_TRUE(GR_Surface_ResetTarget());
  }
  // The window as the pass leaves it, from a window cleared to grey; with
  // `upscale` by the processor's copy (false when it refused), else by the draw.
  std::vector<uint8_t> Window(int32_t x, int32_t y, int32_t scale, bool upscale, bool* done) {
    GR_Draw_Clear(0xFF808080u);
    g_States.SetRenderState(kRS_BlendEnable, 0);
    *done = true;
    if (upscale) {
      *done = GR_Surface_UpscaleToBackBuffer(m_surface, x, y, scale);
    } else {
      const float sw = float(GR_Surface_GetWidth(m_surface)), sh = float(GR_Surface_GetHeight(m_surface));
      GR_Surface_Draw_Stretched(m_surface, 0xFFFFFF, float(x), float(y), sw * float(scale), sh * float(scale), 1.0f);
    }
    Graphics::Flush();
    g_States.SetRenderState(kRS_BlendEnable, 1);
    uint8_t* p = Graphics::ReadScreenPixels(0, 0, W, H, nullptr);
    std::vector<uint8_t> pixels(p, p + size_t(W) * size_t(H) * 4);
    MemoryManager::Free(p);
    return pixels;
  }
  int32_t m_surface = -1;
};

TEST_F(SurfaceUpscaleTest, EveryPixelIsTheStretchedDrawsWithNearestTexels) {
  struct Case {
    const char* what;
    int32_t w, h, scale, x, y;
  };
  const Case cases[] = {
      {"twice, the whole window", W / 2, H / 2, 2, 0, 0},
      {"three times, letterboxed", 100, 80, 3, 10, 0},
      {"three times at an offset on both axes", 61, 37, 3, 7, 5},
  };
  g_States.SetSamplerState(0, kSS_MagFilter, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (m_surface >= 0) GR_Surface_Free(m_surface, true);
    MakeSurface(c.w, c.h);
    bool drawn = false, copied = false;
    const std::vector<uint8_t> draw = Window(c.x, c.y, c.scale, false, &drawn);
    const std::vector<uint8_t> copy = Window(c.x, c.y, c.scale, true, &copied);
    ASSERT_TRUE(copied) << "the software rasteriser's copy was refused";
    int32_t differing = 0, first = -1;
    for (size_t i = 0; i < draw.size(); i += 4) {
      if (std::memcmp(&draw[i], &copy[i], 4) != 0) {
        if (first < 0) first = int32_t(i / 4);
        ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << "first at x " << first % W << ", y " << first / W;
    // The pattern reached the window: a pixel of the surface's first cell, and
    // the grey left outside the surface.
    EXPECT_NE(std::memcmp(&copy[(size_t(c.y) * W + size_t(c.x)) * 4], &copy[(size_t(H - 1) * W + W - 1) * 4], 4), 0);
  }
}

TEST_F(SurfaceUpscaleTest, TheCopyIsRefusedWhereItCannotStandInForTheDraw) {
  MakeSurface(W / 2, H / 2);
  bool done = true;
  g_States.SetRenderState(kRS_ColourWriteEnable, 0xE);
  Window(0, 0, 2, true, &done);
  EXPECT_FALSE(done) << "a masked channel";
  g_States.SetRenderState(kRS_ColourWriteEnable, 0xF);
  Window(0, 0, 1, true, &done);
  EXPECT_FALSE(done) << "scale 1 is the plain copy's";
  const int32_t other = GR_Surface_Create(8, 8, -1, kSurfaceRGBA8);
  ASSERT_TRUE(GR_Surface_SetTarget(0, other, -1));
  EXPECT_FALSE(GR_Surface_UpscaleToBackBuffer(m_surface, 0, 0, 2)) << "another target current";
  ASSERT_TRUE(GR_Surface_ResetTarget());
  GR_Surface_Free(other, true);
  EXPECT_FALSE(GR_Surface_UpscaleToBackBuffer(-5, 0, 0, 2)) << "no such surface";
}

}  // namespace
