// Tiled draws of a page entry whose texels are all opaque go to the device with
// blending off when blending could not change a pixel, and look the same; and
// the look ahead that says such a draw covers the viewport whole is right
// whenever it says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx_test_support.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_draw.h"
#include "runtime/gfx/texture_handle.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/tiled_cover.h"
#include "runtime/platform/memory_manager.h"
#include "tools/builder/image.h"

namespace {

// Read back as 0xAABBGGRR.
constexpr uint32_t kOpaqueRed = 0xFF0000FFu;
constexpr uint32_t kOpaqueBlue = 0xFFFF0000u;
constexpr uint32_t kBackground = 0xFF000000u;

// An 8 x 4 page, as a game's page is (encoded, decoded as it is uploaded): a
// 2 x 2 red region at (1, 1) in a ring of blue, a blue region at (5, 1) whose
// ring has a clear texel at (7, 0), and a region at (5, 2) with a
// half-transparent texel at (6, 3). `clear` makes the red region clear.
orvbuild::Image Page(bool clear) {
  orvbuild::Image image(8, 4);  // 0xRRGGBBAA
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) image.set(x, y, 0x0000FFFFu);
  }
  for (int y = 1; y < 3; ++y) {
    for (int x = 1; x < 3; ++x) image.set(x, y, clear ? 0xFF000000u : 0xFF0000FFu);
  }
  image.set(7, 0, 0x00000000u);
  image.set(6, 3, 0x00FF0080u);
  return image;
}

int32_t PageTexture() {
  const std::vector<uint8_t> png = orvbuild::EncodePng(Page(false));
  auto* bytes = static_cast<uint8_t*>(MemoryManager::Alloc(png.size(), __FILE__, __LINE__, false));
  std::memcpy(bytes, png.data(), png.size());
  return GR_Texture_CreateFromFile(bytes, static_cast<int32_t>(png.size()));
}

bool DrewUnblended() {
  return std::find(gfxtest::g_calls.disables.begin(), gfxtest::g_calls.disables.end(), uint32_t(GL_BLEND)) !=
         gfxtest::g_calls.disables.end();
}

}  // namespace

TEST_F(GLTest, OpaqueTiledEntriesDrawUnblendedOnlyWhereBlendingChangesNothing) {
  const int32_t id = PageTexture();
  ASSERT_GE(id, 0);
  TPageEntry ringed{1, 1, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(id)};
  TPageEntry bare{5, 1, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(id)};
  TPageEntry holed{5, 2, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(id)};
  TextureHandle_AddDataEntry(&ringed);
  TextureHandle_AddDataEntry(&bare);
  TextureHandle_AddDataEntry(&holed);
  Texture* texture = GR_Texture_Get(id, false, false, false, true)->texture;
  ASSERT_NE(texture, nullptr);
  texture->Prefetch();  // the page's texels are looked at as they are uploaded

  const struct {
    const char* what;
    TPageEntry* entry;
    bool linear;
    float alpha;
    int32_t blendMode;  // 0 the default
    bool unblended;
    uint32_t topLeft;  // the pixel at (0, 0), as blending gives it
  } cases[] = {
      {"an opaque ring, filtered", &ringed, true, 1, 0, true, kOpaqueRed},
      {"an opaque ring, nearest texel", &ringed, false, 1, 0, true, kOpaqueRed},
      {"a ring with a clear texel, filtered", &bare, true, 1, 0, false, kOpaqueBlue},
      {"a ring with a clear texel, nearest texel", &bare, false, 1, 0, true, kOpaqueBlue},
      {"a half-transparent texel", &holed, false, 1, 0, false, kOpaqueBlue},
      {"drawn at half alpha", &ringed, false, 0.5f, 0, false, 0xFF000080u},
      {"an additive blend", &ringed, false, 1, 1, false, kOpaqueRed},
  };
  for (const auto& c : cases) {
    GR_Draw_Clear(kBackground);
    g_States.SetFilterAllStages(c.linear);
    GR_SetBlendMode(c.blendMode);
    Graphics::Flush();
    gfxtest::InstallCounters();
    ASSERT_TRUE(GR_TPE_Draw_Tiled(c.entry, true, true, 0xFFFFFF, 0, 0, 0, 0, 1, 1, c.alpha));
    Graphics::Flush();
    EXPECT_EQ(DrewUnblended(), c.unblended) << c.what;
    gfxtest::RemoveCounters();
    const uint32_t pixel = gfxtest::Pixel(0, 0);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(gfxtest::Channel(pixel, k), gfxtest::Channel(c.topLeft, k), 1) << c.what << " channel " << k;
    }
    // The batch after it blends as before.
    EXPECT_TRUE(g_GL.IsEnabled(GL_BLEND)) << c.what;
  }
  GR_SetBlendMode(0);

  // The page made again from other texels is looked at again.
  const orvbuild::Image other = Page(true);
  texture->ReleaseDevice();
  ASSERT_TRUE(texture->EnsureUploadedWith(other.rgba.data(), 8, 4));
  Graphics::Flush();
  gfxtest::InstallCounters();
  ASSERT_TRUE(GR_TPE_Draw_Tiled(&ringed, true, true, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 1));
  Graphics::Flush();
  EXPECT_FALSE(DrewUnblended());
  gfxtest::RemoveCounters();

  TextureHandle_ForgetData();
  GR_Texture_Free(id);
}

// Each case sets a state and asks whether the entry, tiled at that scale, covers
// the window; where it says so, a window filled green first shows the entry's
// colour at every pixel once the tiles are drawn.
TEST_F(GLTest, ATiledDrawSaidToCoverTheViewportLeavesNothingOfWhatWasThere) {
  const int32_t id = PageTexture();
  ASSERT_GE(id, 0);
  TPageEntry ringed{1, 1, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(id)};
  TPageEntry bare{5, 1, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(id)};
  TPageEntry holed{5, 2, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(id)};
  TextureHandle_AddDataEntry(&ringed);
  TextureHandle_AddDataEntry(&bare);
  TextureHandle_AddDataEntry(&holed);
  Texture* texture = GR_Texture_Get(id, false, false, false, true)->texture;
  ASSERT_NE(texture, nullptr);
  texture->Prefetch();
  const auto set = [](int32_t state, uint32_t value) { return [=] { g_States.SetRenderState(state, value); }; };
  const auto none = [] {};
  const struct {
    const char* what;
    TPageEntry* entry;
    bool linear;
    float scale, y, alpha;
    bool horizontal, vertical;
    std::function<void()> state;
    bool covers;
  } cases[] = {
      {"an opaque ring, filtered", &ringed, true, 200, 0, 1, true, true, none, true},
      {"an opaque ring, nearest texel", &ringed, false, 200, 0, 1, true, true, none, true},
      {"a clear texel in the ring, nearest texel", &bare, false, 200, 0, 1, true, true, none, true},
      {"a clear texel in the ring, filtered", &bare, true, 200, 0, 1, true, true, none, false},
      {"a half-transparent texel", &holed, false, 200, 0, 1, true, true, none, false},
      {"at half alpha", &ringed, false, 200, 0, 0.5f, true, true, none, false},
      {"an additive blend", &ringed, false, 200, 0, 1, true, true, [] { GR_SetBlendMode(1); }, false},
      {"blending off", &ringed, false, 200, 0, 1, true, true, set(kRS_BlendEnable, 0), true},
      {"alpha not written", &ringed, false, 200, 0, 1, true, true, set(kRS_ColourWriteEnable, 7), false},
      {"the alpha test on", &ringed, false, 200, 0, 1, true, true, set(kRS_AlphaTestEnable, 1), false},
      {"the depth test on", &ringed, false, 200, 0, 1, true, true, set(kRS_ZTestEnable, 1), false},
      {"faces culled", &ringed, false, 200, 0, 1, true, true, set(kRS_CullMode, 1), false},
      {"moved by the world matrix onto a seam", &ringed, false, 200, 0, 1, true, true,
       [] {
         float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 0, 0, 1};
         GR_SetMatrix(kMatrixWorld, m);
       },
       false},
      {"tiles smaller than the window", &ringed, false, 50, 0, 1, true, true, none, false},
      {"not tiled", &ringed, false, 200, 0, 1, false, false, none, false},
      {"tiled across only, as tall as the window", &ringed, false, 200, 0, 1, true, false, none, true},
      {"tiled across only, starting below the top", &ringed, false, 200, 10, 1, true, false, none, false},
  };
  // The batch's block grows to a frame's tiles once (a block too small to hold
  // them is never said to cover).
  ASSERT_TRUE(GR_TPE_Draw_Tiled(&ringed, true, true, 0xFFFFFF, 0, 0, 0, 0, 50, 50, 1));
  Graphics::Flush();
  int covered = 0;
  for (const auto& c : cases) {
    gfxtest::ResetDeviceForTest();
    GR_D3D_SetView(0, 0, float(gfxtest::kWidth), float(gfxtest::kHeight), 0);
    g_States.SetFilterAllStages(c.linear);
    c.state();
    texture->Prefetch();  // only a page that is there is looked at
    EXPECT_EQ(GR_TPE_TiledCoversViewport(c.entry, c.horizontal, c.vertical, 0xFFFFFF, 0, c.y, c.scale, c.scale,
                                         c.alpha, 0),
              c.covers)
        << c.what;
    if (!c.covers) continue;
    ++covered;
    // Drawn over two backgrounds, the window is the same: nothing of either shows.
    std::vector<uint32_t> window[2];
    const uint32_t backgrounds[2] = {0xFF00FF00u, 0xFFFF00FFu};
    for (int k = 0; k < 2; ++k) {
      GR_Draw_Clear(backgrounds[k]);
      ASSERT_TRUE(GR_TPE_Draw_Tiled(c.entry, c.horizontal, c.vertical, 0xFFFFFF, 0, 0, 0, c.y, c.scale, c.scale,
                                    c.alpha));
      Graphics::Flush();
      window[k].resize(size_t(gfxtest::kWidth) * gfxtest::kHeight);
      g_GL.ReadPixels(0, 0, gfxtest::kWidth, gfxtest::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, window[k].data());
    }
    size_t differ = 0, green = 0;
    for (size_t i = 0; i < window[0].size(); ++i) {
      differ += window[0][i] != window[1][i];
      green += (window[0][i] & 0xFFFFFFu) == 0x00FF00u;
    }
    EXPECT_EQ(differ, 0u) << c.what << ": pixels that show what was there before";
    EXPECT_EQ(green, 0u) << c.what;
  }
  EXPECT_GT(covered, 3);
  GR_SetBlendMode(0);
  TextureHandle_ForgetData();
  GR_Texture_Free(id);
}
