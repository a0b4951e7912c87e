// Quads drawn through the vertex batch reach the window: solid, textured (raw
// texels and PNG), blended and scissored, read back from the back buffer; and
// the batch draws once per run of equal type, texture, layout and state.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <cmath>
#include <vector>

#include "gfx_test_support.h"
#include "runtime/debug/overlay/debug_timing.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_helpers.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_draw.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/gfx/vertex_stream.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/matrix.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/timing.h"
#include "runtime/script/code_error.h"
#include "tools/builder/image.h"

// Named one by one: a using-directive would carry all of gfxtest's names into
// the files batched after this one.
using gfxtest::Channel;
using gfxtest::g_calls;
using gfxtest::InstallCounters;
using gfxtest::kDrawArrays;
using gfxtest::kHeight;
using gfxtest::kMapBufferRange;
using gfxtest::kWidth;
using gfxtest::Pixel;
using gfxtest::RemoveCounters;

namespace {

constexpr uint32_t kRed = 0xFF0000FFu;  // 0xAABBGGRR
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFFFF0000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

void SolidQuad(float x0, float y0, float x1, float y1, uint32_t colour) {
  auto* v = static_cast<VertexPC*>(Graphics::AllocVerts(kPrimTriangleList, nullptr, kLayoutPositionColour, 6));
  const VertexPC quad[6] = {{x0, y0, 0, colour}, {x1, y0, 0, colour}, {x1, y1, 0, colour},
                            {x1, y1, 0, colour}, {x0, y1, 0, colour}, {x0, y0, 0, colour}};
  std::memcpy(v, quad, sizeof quad);
}

// The batch block only grows, breaking batches while it does; tests of where
// batches break start from a grown block (16384 vertices of the largest layout).
void WarmBatch() {
  Graphics::AllocVerts(kPrimTriangleList, nullptr, kLayoutPositionNormalColourTex, Graphics::GetMaxVerts() - 4);
  Graphics::UnallocVerts(Graphics::GetMaxVerts() - 4);
  Graphics::Flush();
}

// A 2 x 2 texture: red, green / blue, white.
int32_t FourColourTexture() {
  const uint32_t texels[4] = {kRed, kGreen, kBlue, kWhite};
  return GR_Texture_CreateFromPixels(2, 2, texels, sizeof texels, kSurfaceRGBA8, 0);
}

TEST_F(GLTest, SolidQuadCoversExactlyItsRectangle) {
  SolidQuad(10, 20, 50, 60, kRed);
  Graphics::Flush();
  EXPECT_EQ(Pixel(10, 20), kRed);
  EXPECT_EQ(Pixel(49, 59), kRed);
  EXPECT_EQ(Pixel(30, 40), kRed);
  EXPECT_EQ(Pixel(9, 30), kBlack);
  EXPECT_EQ(Pixel(50, 30), kBlack);
  EXPECT_EQ(Pixel(30, 19), kBlack);
  EXPECT_EQ(Pixel(30, 60), kBlack);
}

TEST_F(GLTest, TexturedQuadShowsEachTexelInItsQuarter) {
  const int32_t id = FourColourTexture();
  ASSERT_GE(id, 0);
  ASSERT_TRUE(GR_Texture_Draw_Stretched(id, 0xFFFFFF, 100, 100, 40, 40, 1.0f));
  Graphics::Flush();
  EXPECT_EQ(Pixel(105, 105), kRed);
  EXPECT_EQ(Pixel(135, 105), kGreen);
  EXPECT_EQ(Pixel(105, 135), kBlue);
  EXPECT_EQ(Pixel(135, 135), kWhite);
  EXPECT_EQ(Pixel(99, 105), kBlack);
  EXPECT_EQ(Pixel(140, 135), kBlack);
  GR_Texture_Free(id);
}

TEST_F(GLTest, VertexColourTintsTheTexture) {
  const int32_t id = FourColourTexture();
  // Green tint: only the green channel of each texel survives.
  ASSERT_TRUE(GR_Texture_Draw(id, 0x00FF00, 0, 0, 0, 0, 20, 20, 0.0f, 1.0f));
  Graphics::Flush();
  EXPECT_EQ(Pixel(5, 5), kBlack);
  EXPECT_EQ(Pixel(25, 5), kGreen);
  EXPECT_EQ(Pixel(35, 35), kGreen);
  GR_Texture_Free(id);
}

TEST_F(GLTest, PngTextureDrawsItsPixels) {
  orvbuild::Image image(4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) image.set(x, y, y < 2 ? 0xFF8000FFu : 0x0080FFFFu);
  }
  const std::vector<uint8_t> png = orvbuild::EncodePng(image);
  auto* bytes = static_cast<uint8_t*>(MemoryManager::Alloc(png.size(), __FILE__, __LINE__, false));
  std::memcpy(bytes, png.data(), png.size());
  const int32_t id = GR_Texture_CreateFromFile(bytes, static_cast<int32_t>(png.size()));
  ASSERT_GE(id, 0);
  const TexturePage* page = GR_Texture_Lookup(id);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->pageWidth, 4);
  EXPECT_EQ(page->pageHeight, 4);
  EXPECT_FLOAT_EQ(page->texelWidth, 0.25f);
  ASSERT_TRUE(GR_Texture_Draw(id, 0xFFFFFF, 0, 0, 200, 100, 10, 10, 0.0f, 1.0f));
  Graphics::Flush();
  EXPECT_EQ(Pixel(205, 105), 0xFF0080FFu);
  EXPECT_EQ(Pixel(235, 135), 0xFFFF8000u);
  GR_Texture_Free(id);
}

// Point sampling on a half pixel (a text centred on an odd width is drawn so):
// every pixel still shows its own texel, in order, none lost or repeated.
TEST_F(GLTest, AQuadOnAHalfPixelShowsEveryTexelOnce) {
  constexpr uint32_t kColumns[6] = {kRed, kGreen, kBlue, kWhite, 0xFF00FFFFu, 0xFFFF00FFu};
  uint32_t texels[6 * 2];
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x) texels[y * 6 + x] = kColumns[x];
  const int32_t id = GR_Texture_CreateFromPixels(6, 2, texels, sizeof texels, kSurfaceRGBA8, 0);
  ASSERT_GE(id, 0);
  for (float x : {100.5f, 200.5f, 300.0f}) {
    SCOPED_TRACE(x);
    ASSERT_TRUE(GR_Texture_Draw(id, 0xFFFFFF, 0, 0, x, 40.5f, 1, 1, 0.0f, 1.0f));
    Graphics::Flush();
    const int left = int(x);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(Pixel(left + k, 41), kColumns[k]) << "column " << k;
    EXPECT_EQ(Pixel(left - 1, 41), kBlack);
    EXPECT_EQ(Pixel(left + 6, 41), kBlack);
  }
  GR_Texture_Free(id);
}

// Point sampling, a picture placed on whole pixels of the target: each texel
// lands on its own pixels whatever the matrices (a zoomed view, a large world
// scale), the edges exactly where the picture starts and ends.
TEST_F(GLTest, AQuadOnWholePixelsLandsOnThemUnderEveryTransform) {
  constexpr uint32_t kColumns[6] = {kRed, kGreen, kBlue, kWhite, 0xFF00FFFFu, 0xFFFF00FFu};
  uint32_t texels[6 * 2];
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x) texels[y * 6 + x] = kColumns[x];
  const int32_t id = GR_Texture_CreateFromPixels(6, 2, texels, sizeof texels, kSurfaceRGBA8, 0);
  ASSERT_GE(id, 0);
  g_States.SetSamplerState(0, kSS_MagFilter, 0);
  float identity[16], scaled[16];
  Matrix_BuildIdentity(identity);
  const struct {
    const char* what;
    float view;   // the view's size over the window's
    float world;  // the world matrix's scale
    float x, y;   // where the picture is drawn, in world units
    int left, top, texel;  // where it lands on the window and a texel's size there
  } cases[] = {
      {"plain view", 1, 1, 100, 40, 100, 40, 1},
      {"view zoomed twice", 0.5f, 1, 50, 20, 100, 40, 2},
      {"view zoomed twice, on a half world unit", 0.5f, 1, 50.5f, 20.5f, 101, 41, 2},
      {"world scaled by 40", 1, 40, 1, 1, 40, 40, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GR_D3D_SetView(0, 0, kWidth * c.view, kHeight * c.view, 0);
    std::memcpy(scaled, identity, sizeof scaled);
    scaled[0] = scaled[5] = c.world;
    GR_SetMatrix(kMatrixWorld, scaled);
    GR_Draw_Clear(kBlack);
    ASSERT_TRUE(GR_Texture_Draw(id, 0xFFFFFF, 0, 0, c.x, c.y, 1, 1, 0.0f, 1.0f));
    Graphics::Flush();
    const int row = c.top + c.texel / 2;
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(Pixel(c.left + k * c.texel, row), kColumns[k]) << "texel " << k << " first pixel";
      EXPECT_EQ(Pixel(c.left + (k + 1) * c.texel - 1, row), kColumns[k]) << "texel " << k << " last pixel";
    }
    EXPECT_EQ(Pixel(c.left - 1, row), kBlack);
    EXPECT_EQ(Pixel(c.left + 6 * c.texel, row), kBlack);
    EXPECT_EQ(Pixel(c.left, c.top - 1), kBlack);
    EXPECT_EQ(Pixel(c.left, c.top), kColumns[0]);
    EXPECT_EQ(Pixel(c.left, c.top + 2 * c.texel - 1), kColumns[0]);
    EXPECT_EQ(Pixel(c.left, c.top + 2 * c.texel), kBlack);
  }
  GR_SetMatrix(kMatrixWorld, identity);
  GR_Texture_Free(id);
}

// The orthographic view of a rectangle shows it the way up the view of the
// room does, on the back buffer and on a surface alike.
TEST_F(GLTest, AnOrthographicViewShowsTheRectangleTheWayUpTheRoomViewDoes) {
  const int32_t surface = GR_Surface_Create(64, 32, -1, kSurfaceRGBA8);
  ASSERT_GE(surface, 0);
  for (bool onSurface : {false, true}) {
    SCOPED_TRACE(onSurface ? "surface" : "back buffer");
    std::vector<uint32_t> rows[2];
    for (int form = 0; form < 2; ++form) {
      if (onSurface) GR_Surface_SetTarget(0, surface, -1);
      if (form == 0) {
        GR_D3D_SetView(0, 0, 64, 32, 0);
      } else {
        GR_SetOrthoView(0, 0, 64, 32, 0);
      }
      GR_Draw_Clear(kBlack);
      SolidQuad(0, 0, 64, 8, kRed);  // the top quarter
      Graphics::Flush();
      for (int y : onSurface ? std::vector<int>{2, 29} : std::vector<int>{10, kHeight - 10}) {
        uint32_t p = 0;
        if (onSurface) {
          uint8_t* px = GR_Surface_Screenshot_Part(surface, 10, y, 1, 1);
          ASSERT_NE(px, nullptr);
          std::memcpy(&p, px, 4);
          MemoryManager::Free(px);
        } else {
          p = Pixel(10, y);
        }
        rows[form].push_back(p);
      }
      if (onSurface) GR_Surface_ResetTarget();
    }
    EXPECT_EQ(rows[1], rows[0]);
    if (!onSurface) {
      EXPECT_EQ(rows[1], (std::vector<uint32_t>{kRed, kBlack}));
    }
  }
  GR_Surface_Free(surface, true);
}

// A texture read from the game data points into the data block. Whether the
// texture owns its bytes is settled when it is made: freed after the block is
// gone, it must not free (or even look at) the block's memory.
TEST_F(GLTest, ATextureOfTheGameDataFreesNothingOnceTheBlockIsGone) {
  orvbuild::Image image(2, 2);
  const std::vector<uint8_t> png = orvbuild::EncodePng(image);
  // Past the memory manager's pooled sizes: a block of the heap, as a data file is.
  const size_t at = 64 * 1024;
  auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(at + png.size(), __FILE__, __LINE__, true));
  std::memcpy(block + at, png.data(), png.size());
  GameData_Remember(block, at + png.size());
  Texture* t = Texture::CreateFromFile(block + at, static_cast<int32_t>(png.size()), nullptr, kSurfaceRGBA8, false);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 2);
  GameData_ForgetTables();
  MemoryManager::Free(block);
  Texture::Free(t);
}

TEST_F(GLTest, HalfAlphaBlendsOverTheBackground) {
  SolidQuad(0, 0, kWidth, kHeight, kBlue);
  SolidQuad(10, 10, 30, 30, 0x80FFFFFFu);
  Graphics::Flush();
  const uint32_t p = Pixel(20, 20);
  EXPECT_NEAR(Channel(p, 0), 128, 2);
  EXPECT_NEAR(Channel(p, 1), 128, 2);
  EXPECT_EQ(Channel(p, 2), 255);
  EXPECT_EQ(Pixel(5, 5), kBlue);

  // With blending off the same colour replaces the background.
  g_States.SetRenderState(kRS_BlendEnable, 0);
  SolidQuad(40, 10, 60, 30, 0x80FFFFFFu);
  Graphics::Flush();
  EXPECT_EQ(Channel(Pixel(50, 20), 0), 255);
}

TEST_F(GLTest, AdditiveBlendModeAddsTheColour) {
  SolidQuad(0, 0, 40, 40, 0xFF000080u);
  GR_SetBlendMode(1);
  SolidQuad(0, 0, 40, 40, 0xFF000040u);
  Graphics::Flush();
  EXPECT_NEAR(Channel(Pixel(20, 20), 0), 0xC0, 1);
}

TEST_F(GLTest, ScissorLimitsDrawingToItsRectangle) {
  Graphics::SetScissor(20, 30, 10, 5);
  SolidQuad(0, 0, kWidth, kHeight, kGreen);
  Graphics::Flush();
  EXPECT_EQ(Pixel(20, 30), kGreen);
  EXPECT_EQ(Pixel(29, 34), kGreen);
  EXPECT_EQ(Pixel(19, 30), kBlack);
  EXPECT_EQ(Pixel(30, 30), kBlack);
  EXPECT_EQ(Pixel(25, 29), kBlack);
  EXPECT_EQ(Pixel(25, 35), kBlack);
}

TEST_F(GLTest, ViewportAndViewMapRoomCoordinatesOntoTheWindow) {
  // A 2D view of half the room stretched over the whole window.
  GR_D3D_SetView(0, 0, kWidth / 2, kHeight / 2, 0);
  SolidQuad(10, 10, 20, 20, kRed);
  Graphics::Flush();
  EXPECT_EQ(Pixel(21, 21), kRed);
  EXPECT_EQ(Pixel(39, 39), kRed);
  EXPECT_EQ(Pixel(41, 41), kBlack);
}

TEST_F(GLTest, ClearFillsTheTargetWithTheColour) {
  GR_Draw_Clear(0xFF336699u);
  EXPECT_EQ(Pixel(0, 0), 0xFF336699u);
  EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), 0xFF336699u);
}

TEST_F(GLTest, QuadClearOfTheIntelSwitchGivesTheSameResult) {
  g_GR_IntelClearWorkaround = true;
  Graphics::Clear(0xFF224466u, 0, 7, 1.0f);
  g_GR_IntelClearWorkaround = false;
  EXPECT_EQ(Pixel(1, 1), 0xFF224466u);
  EXPECT_EQ(Pixel(kWidth - 2, kHeight - 2), 0xFF224466u);
  // Matrices and states come back: a quad still lands where the view puts it.
  SolidQuad(10, 10, 20, 20, kRed);
  Graphics::Flush();
  EXPECT_EQ(Pixel(15, 15), kRed);
}

// The overlay's "Clear" bar spans the direct clear of the target: a clear that
// clears nothing, or the quad clear of the "-intel" switch, opens none.
TEST_F(GLTest, TheClearBarSpansADirectClear) {
  const struct {
    uint32_t flags;
    bool quad;
    int32_t bars;
  } cases[] = {{7, false, 1}, {0, false, 0}, {1, true, 0}};
  for (const auto& c : cases) {
    DebugTiming_ResetFrame(Timing_GetMicroseconds());
    g_GR_IntelClearWorkaround = c.quad;
    Graphics::Clear(0xFF000000u, 0, c.flags, 1.0f);
    g_GR_IntelClearWorkaround = false;
    int32_t bars = 0;
    for (int32_t i = 0; i < DebugTiming_EntryCount(); ++i) {
      const DebugTimingEntry& e = DebugTiming_Entries()[i];
      if (std::strcmp(e.label, "Clear") != 0) continue;
      ++bars;
      EXPECT_EQ(e.colour, 0xff808080u);
      EXPECT_NE(e.end, 0);  // closed again
    }
    EXPECT_EQ(bars, c.bars) << c.flags << (c.quad ? " quad" : "");
  }
  DebugTiming_CloseFrame();
  DebugTiming_MarkEnded();
}

// The splash sequence of the process entry: a PNG from memory stretched over the
// window between the frame bracket, shown by the swap.
TEST_F(GLTest, SplashFrameShowsThePngOverTheWholeWindow) {
  orvbuild::Image image(8, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) image.set(x, y, x < 4 ? 0x20C040FFu : 0xE0E0E0FFu);
  }
  const std::vector<uint8_t> png = orvbuild::EncodePng(image);
  Texture* splash = nullptr;
  ASSERT_TRUE(Texture::CreateFromFile(png.data(), png.size(), &splash, 0, 1));
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(splash->width, 8);
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_Draw_Clear(0xFF000000u);
    GR_D3D_SetViewport(0, 0, kWidth, kHeight);
    GR_D3D_SetView(0, 0, kWidth, kHeight, 0.0f);
    auto* v = static_cast<VertexTCP*>(Graphics::AllocVerts(kPrimTriangleList, splash, kLayoutTextureColourPosition, 6));
    const float w = kWidth;
    const float h = kHeight;
    const VertexTCP quad[6] = {{0, 0, kWhite, 0, 0, 0}, {1, 0, kWhite, w, 0, 0}, {1, 1, kWhite, w, h, 0},
                               {1, 1, kWhite, w, h, 0}, {0, 1, kWhite, 0, h, 0}, {0, 0, kWhite, 0, 0, 0}};
    std::memcpy(v, quad, sizeof quad);
    if (frame == 2) {
      Graphics::Flush();
      EXPECT_EQ(Pixel(10, 10), 0xFF40C020u);
      EXPECT_EQ(Pixel(kWidth - 10, kHeight - 10), 0xFFE0E0E0u);
    }
    ASSERT_TRUE(GR_D3D_EndFrame(true));
    EXPECT_FALSE(Graphics::InFrame());
  }
  Texture::Free(splash);
}

// ---- batching ----

TEST_F(GLTest, EqualQuadsShareOneDrawAndChangesBreakTheBatch) {
  const int32_t a = FourColourTexture();
  const int32_t b = FourColourTexture();
  WarmBatch();
  InstallCounters();
  for (int i = 0; i < 5; ++i) GR_Texture_Draw_Stretched(a, 0xFFFFFF, i * 10.0f, 0, 8, 8, 1.0f);
  Graphics::Flush();
  EXPECT_EQ(g_calls.count[kDrawArrays], 1);
  EXPECT_EQ(g_calls.lastDrawCount, 30);

  g_calls.Reset();
  GR_Texture_Draw_Stretched(a, 0xFFFFFF, 0, 0, 8, 8, 1.0f);
  GR_Texture_Draw_Stretched(b, 0xFFFFFF, 0, 0, 8, 8, 1.0f);  // texture change
  GR_Texture_Draw_Stretched(b, 0xFFFFFF, 0, 0, 8, 8, 1.0f);
  g_States.SetRenderState(kRS_AlphaRef, 40);                 // state change
  GR_Texture_Draw_Stretched(b, 0xFFFFFF, 0, 0, 8, 8, 1.0f);
  SolidQuad(0, 0, 4, 4, kRed);                               // layout change
  Graphics::Flush();
  EXPECT_EQ(g_calls.drawCounts, (std::vector<int32_t>{6, 12, 6, 6}));

  // Setting a state to the value it already has does not break the batch.
  g_calls.Reset();
  GR_Texture_Draw_Stretched(a, 0xFFFFFF, 0, 0, 8, 8, 1.0f);
  g_States.SetRenderState(kRS_AlphaRef, 40);
  g_States.SetRenderState(kRS_ZTestEnable, 1);
  g_States.SetRenderState(kRS_ZTestEnable, 0);
  GR_Texture_Draw_Stretched(a, 0xFFFFFF, 0, 0, 8, 8, 1.0f);
  Graphics::Flush();
  EXPECT_EQ(g_calls.drawCounts, (std::vector<int32_t>{12}));
  GR_Texture_Free(a);
  GR_Texture_Free(b);
}

TEST_F(GLTest, TriangleStripsJoinThroughDegenerateVertices) {
  struct Case {
    int first, second, drawn;
  };
  WarmBatch();
  for (const Case& c : {Case{4, 4, 10}, Case{3, 4, 10}, Case{5, 3, 11}}) {
    InstallCounters();
    g_calls.Reset();
    auto* a = static_cast<VertexPC*>(Graphics::AllocVerts(kPrimTriangleStrip, nullptr, kLayoutPositionColour, c.first));
    for (int i = 0; i < c.first; ++i) a[i] = {float(i), 0, 0, kRed};
    auto* b = static_cast<VertexPC*>(Graphics::AllocVerts(kPrimTriangleStrip, nullptr, kLayoutPositionColour, c.second));
    for (int i = 0; i < c.second; ++i) b[i] = {100.0f + i, 0, 0, kGreen};
    Graphics::CloseStripJoin();
    // The joining copies: the previous strip's last vertex, then the new strip's first.
    const auto* v = reinterpret_cast<const VertexPC*>(Graphics::BatchMemory());
    EXPECT_EQ(v[c.first].x, float(c.first - 1)) << c.first;
    EXPECT_EQ(v[c.drawn - c.second - 1].x, 100.0f) << c.first;
    EXPECT_EQ(v[c.drawn - c.second].x, 100.0f) << c.first;
    Graphics::Flush();
    EXPECT_EQ(g_calls.drawCounts, (std::vector<int32_t>{c.drawn})) << c.first << "+" << c.second;
    RemoveCounters();
  }
}

TEST_F(GLTest, LineStripsAndFansAreNeverMerged) {
  InstallCounters();
  for (int type : {kPrimLineStrip, kPrimTriangleFan}) {
    g_calls.Reset();
    for (int i = 0; i < 3; ++i) {
      auto* v = static_cast<VertexPC*>(Graphics::AllocVerts(type, nullptr, kLayoutPositionColour, 3));
      for (int k = 0; k < 3; ++k) v[k] = {float(k), float(k * 2), 0, kRed};
    }
    Graphics::Flush();
    EXPECT_EQ(g_calls.drawCounts, (std::vector<int32_t>{3, 3, 3})) << type;
  }
}

TEST_F(GLTest, UnreservedBatchBindsButDoesNotDraw) {
  InstallCounters();
  Graphics::AllocVerts(kPrimTriangleList, nullptr, kLayoutPositionColour, 6);
  Graphics::UnallocVerts(6);
  const int64_t before = g_BatchStats.drawCalls;
  Graphics::Flush();
  EXPECT_EQ(g_calls.count[kDrawArrays], 0);
  EXPECT_EQ(g_BatchStats.drawCalls, before + 1);
}

TEST_F(GLTest, ReservationBeyondTheHeadroomFlushesFirst) {
  WarmBatch();
  InstallCounters();
  // The warmed block holds 29127 vertices of 36 bytes; 3 stay free for strip joins.
  const int capacity = 29127;
  for (int n : {20000, capacity - 3 - 20000, 1}) {
    void* v = Graphics::AllocVerts(kPrimTriangleList, nullptr, kLayoutPositionNormalColourTex, n);
    std::memset(v, 0, size_t(n) * 36);
  }
  Graphics::Flush();
  EXPECT_EQ(g_calls.drawCounts, (std::vector<int32_t>{capacity - 3, 1}));
  EXPECT_GE(g_BatchStats.largestBatch, capacity - 3);
}

// A block that cannot grow (the failure reported, and swallowed here) stays the
// block and the size the batch goes by: the reservation gets nothing, and a
// later one that needs more grows it for real.
TEST_F(GLTest, ABatchWhoseBlockCannotGrowKeepsTheSizeOfTheBlockItHas) {
  WarmBatch();
  Graphics::Flush();
  const int more = 40000;  // 36-byte vertices: more than the warmed block holds
  const bool swallow = g_CodeErrorSwallow;
  g_CodeErrorSwallow = true;
  MemoryManager::FailAllocation(0);
  void* refused = Graphics::AllocVerts(kPrimTriangleList, nullptr, kLayoutPositionNormalColourTex, more);
  MemoryManager::FailAllocation(-1);
  g_CodeErrorSwallow = swallow;
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(Graphics::BatchCount(), 0);
  // What the block holds is still taken as before.
  void* held = Graphics::AllocVerts(kPrimTriangleList, nullptr, kLayoutPositionNormalColourTex, 1000);
  ASSERT_NE(held, nullptr);
  std::memset(held, 0, 1000 * 36);
  Graphics::Flush();
  void* grown = Graphics::AllocVerts(kPrimTriangleList, nullptr, kLayoutPositionNormalColourTex, more);
  ASSERT_NE(grown, nullptr);
  std::memset(grown, 0, size_t(more) * 36);
  Graphics::UnallocVerts(more);
  Graphics::Flush();
}

// Whatever number the alpha is, a quad's alpha byte is 0..255: NaN and what is
// below 0 give 0, what is above 1 gives 255.
TEST_F(GLTest, AQuadsAlphaOfAnyNumberIsAByte) {
  const int32_t texture = FourColourTexture();
  ASSERT_GE(texture, 0);
  TPageEntry entry{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(texture)};
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float alpha;
    uint32_t byte;
  } cases[] = {{std::nanf(""), 0}, {-inf, 0}, {-1, 0}, {inf, 255}, {2, 255}, {1, 255}};
  for (const auto& c : cases) {
    uint32_t quad[4];
    GR_Draw_QuadColours(0xFFFFFF, c.alpha, quad);
    EXPECT_EQ(quad[0] >> 24, c.byte) << c.alpha;
    for (int form = 0; form < 2; ++form) {
      Graphics::Flush();
      if (form == 0) {
        GR_Texture_Draw_General(texture, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 2, 2, 0, 0, 1, 1, 0, c.alpha);
      } else {
        GR_TPE_Draw_General(&entry, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 2, 2, 0, 0, 1, 1, 0, c.alpha);
      }
      ASSERT_EQ(Graphics::BatchCount(), 6) << form;
      const auto* vertex = reinterpret_cast<const VertexTCP*>(Graphics::BatchMemory());
      EXPECT_EQ(vertex->colour >> 24, c.byte) << form << " " << c.alpha;
    }
  }
  Graphics::Flush();
  GR_Texture_Free(texture);
}

// Whole-texture tiling: a column of tiles from the wrapped position to the
// region's right end, a row from the wrapped position to its bottom.
TEST_F(GLTest, AWholeTextureTilesTheRegionFromTheWrappedPosition) {
  const int32_t texture = FourColourTexture();
  ASSERT_GE(texture, 0);
  GR_Draw_Clear(kBlack);
  Graphics::Flush();
  const int64_t before = g_BatchStats.drawnVertices;
  // Tiles of 2: x = 1 wraps to -1, so columns start at -1, 1, ... 9 (six reach 10);
  // rows at 0, 2, 4.
  ASSERT_TRUE(GR_Texture_Draw_Tiled(texture, true, true, 0xFFFFFF, 0, 0, 1, 0, 1, 1, 0, 0, 10, 6, 1));
  Graphics::Flush();
  EXPECT_EQ(g_BatchStats.drawnVertices - before, 6 * 3 * 4);
  EXPECT_EQ(Pixel(0, 0), kGreen);  // the second texel column of the tile at -1
  EXPECT_EQ(Pixel(1, 0), kRed);
  EXPECT_EQ(Pixel(9, 1), kBlue);
  EXPECT_EQ(Pixel(10, 5), kWhite);
  EXPECT_EQ(Pixel(11, 0), kBlack);  // a tile at 11 would start past the region
  EXPECT_EQ(Pixel(3, 6), kBlack);
  GR_Texture_Free(texture);
}

// However large the numbers, a tiled draw lays no more tiles than one draw can
// finish: tiles smaller than a pixel of the target, more of them than it has
// pixels, all draw; a draw past 2^28 tiles refuses, says so and draws nothing.
TEST_F(GLTest, TiledDrawsThatWouldLayTooManyTilesDrawNothing) {
  const int32_t texture = FourColourTexture();
  ASSERT_GE(texture, 0);
  TPageEntry entry{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(texture)};
  const struct {
    const char* what;
    bool whole;
    float x, scale, region;
    bool refused;
  } cases[] = {
      {"entry tiles of 0.012 over the view", false, 0, 0.006f, 0, true},
      {"entry tiles of 0.0004 over the view", false, 0, 0.0002f, 0, true},
      {"entry tiles of 0.6 over the view", false, 0, 0.3f, 0, false},
      {"entry tiles of 1 over the view", false, 0, 0.5f, 0, false},
      {"whole tiles of 1 over 320 x 320", true, 0, 0.5f, float(kWidth), false},
      {"whole tiles of 1 over 500 x 500", true, 0, 0.5f, 500, false},
      {"whole tiles of 1 over 20000 x 20000", true, 0, 0.5f, 20000, true},
      {"whole tiles of 1 over 1e6 x 1e6", true, 0, 0.5f, 1e6f, true},
      {"whole tiles past every integer", true, 0, 1e30f, 1e6f, false},
      {"a whole tiling from far away", true, 1e30f, 1, 100, false},
  };
  for (const auto& c : cases) {
    gfxtest::g_console.clear();
    g_ConsoleLogHook = gfxtest::CaptureConsole;
    Graphics::Flush();
    const int64_t before = g_BatchStats.drawnVertices;
    if (c.whole) {
      GR_Texture_Draw_Tiled(texture, true, true, 0xFFFFFF, 0, 0, c.x, c.x, c.scale, c.scale, 0, 0, c.region, c.region, 1);
    } else {
      GR_TPE_Draw_Tiled(&entry, true, true, 0xFFFFFF, 0, 0, c.x, c.x, c.scale, c.scale, 1);
    }
    Graphics::Flush();
    g_ConsoleLogHook = nullptr;
    const bool said = gfxtest::g_console.find("Tiled drawing refused: ") != std::string::npos;
    EXPECT_EQ(said, c.refused) << c.what << ": " << gfxtest::g_console;
    EXPECT_EQ(g_BatchStats.drawnVertices == before, c.refused) << c.what;
  }
  GR_Texture_Free(texture);
}

// A 16 x 16 target under a view zoomed out three times: a one-pixel tile covers
// a third of a target pixel, and both tiled draws still fill the whole target
// (more tiles than twice its pixels, each one laid).
TEST_F(GLTest, TilesSmallerThanATargetPixelStillFillTheTarget) {
  const uint32_t red = kRed;
  const int32_t texture = GR_Texture_CreateFromPixels(1, 1, &red, sizeof red, kSurfaceRGBA8, 0);
  ASSERT_GE(texture, 0);
  TPageEntry entry{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, int16_t(texture)};
  constexpr int kSide = 16, kArea = 3 * kSide;
  for (const bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole texture" : "page entry");
    const int32_t target = GR_Surface_Create(kSide, kSide, -1, kSurfaceRGBA8);
    ASSERT_TRUE(GR_Surface_SetTarget(0, target, -1));
    GR_Draw_Clear(0xFF000000u);
    GR_D3D_SetView(0, 0, kArea, kArea, 0);
    Graphics::Flush();
    const int64_t before = g_BatchStats.drawnVertices;
    if (whole) {
      GR_Texture_Draw_Tiled(texture, true, true, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 0, 0, kArea, kArea, 1);
    } else {
      GR_TPE_Draw_Tiled(&entry, true, true, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 1);
    }
    Graphics::Flush();
    // At least every tile of the area, each of four or six vertices.
    EXPECT_GE(g_BatchStats.drawnVertices - before, int64_t(kArea) * kArea * 4);
    GR_Surface_ResetTarget();
    uint8_t* pixels = GR_Surface_Screenshot_Part(target, 0, 0, kSide, kSide);
    ASSERT_NE(pixels, nullptr);
    int red_pixels = 0;
    for (int i = 0; i < kSide * kSide; ++i) {
      red_pixels += pixels[4 * i] == 255 && pixels[4 * i + 1] == 0 && pixels[4 * i + 2] == 0 ? 1 : 0;
    }
    MemoryManager::Free(pixels);
    EXPECT_EQ(red_pixels, kSide * kSide);
    GR_Surface_Free(target, true);
  }
  GR_Texture_Free(texture);
}

TEST_F(GLTest, FlushOfAnEmptyBatchStillSendsDirtyStates) {
  InstallCounters();
  g_States.SetRenderState(kRS_ZTestEnable, 1);
  Graphics::Flush();
  EXPECT_EQ(g_calls.count[kDrawArrays], 0);
  EXPECT_EQ(g_calls.enables, (std::vector<uint32_t>{GL_DEPTH_TEST}));
  g_States.SetRenderState(kRS_ZTestEnable, 0);
  Graphics::Flush();
}

// Streamed draws are written one after another through the stream's ring, which
// grows while draws outrun it, and a draw larger than a segment grows it at once.
// Every draw must still show its own vertices.
TEST_F(GLTest, StreamedDrawsStayRightAcrossTheReplacementsOfTheStream) {
  const int32_t texture = FourColourTexture();
  WarmBatch();
  auto cellColour = [](int i) { return 0xFF000000u | uint32_t(i * 37 % 256) << 16 | uint32_t(255 - i * 5) << 8 | 0x40u; };
  constexpr int kRounds = 30;  // about 5.8 MB of vertices: the ring goes round and grows
  for (int i = 0; i < kRounds; ++i) {
    // A big batch (192,000 bytes) whose last quad marks cell i, then a textured
    // quad (another layout, so each is a draw of its own) in the row below.
    for (int q = 0; q < 1999; ++q) SolidQuad(-50, -50, -40, -40, kWhite);
    const float x = float(i % 20 * 16), y = float(i / 20 * 16);
    SolidQuad(x, y, x + 8, y + 8, cellColour(i));
    ASSERT_TRUE(GR_Texture_Draw_Stretched(texture, 0xFFFFFF, x, y + 100, 8, 8, 1.0f));
  }
  Graphics::Flush();
  for (int i = 0; i < kRounds; ++i) {
    const int x = i % 20 * 16, y = i / 20 * 16;
    EXPECT_EQ(Pixel(x + 4, y + 4), cellColour(i)) << "round " << i;
    EXPECT_EQ(Pixel(x + 1, y + 101), kRed) << "round " << i;
    EXPECT_EQ(Pixel(x + 6, y + 106), kWhite) << "round " << i;
  }
  // One draw larger than a segment (4.8 MB).
  std::vector<VertexPC> big(300000, VertexPC{-50, -50, 0, kWhite});
  const VertexPC last[6] = {{200, 200, 0, kGreen}, {220, 200, 0, kGreen}, {220, 220, 0, kGreen},
                            {220, 220, 0, kGreen}, {200, 220, 0, kGreen}, {200, 200, 0, kGreen}};
  std::memcpy(&big[big.size() - 6], last, sizeof last);
  Graphics::DrawPrimitives(kPrimTriangleList, int32_t(big.size()), 0, big.data(), kLayoutPositionColour);
  EXPECT_EQ(Pixel(210, 210), kGreen);
  // Where buffers can be mapped for good, a streamed draw maps nothing.
  if (g_GLCaps.bufferStorage) {
    InstallCounters();
    for (int i = 0; i < 4; ++i) {
      SolidQuad(0, 0, 4, 4, kRed);
      GR_Texture_Draw_Stretched(texture, 0xFFFFFF, 0, 0, 4, 4, 1.0f);
    }
    Graphics::Flush();
    EXPECT_EQ(g_calls.count[kDrawArrays], 8);
    EXPECT_EQ(g_calls.count[kMapBufferRange], 0);
    RemoveCounters();
  }
  GR_Texture_Free(texture);
}

// Frames stream through a ring that starts small, grows to what a frame writes
// and is then reused: steady frames make no buffer, the ring stays near a frame's
// bytes, and every frame's draws still show their own vertices after the ring has
// gone round many times.
TEST_F(GLTest, SteadyFramesReuseTheStreamRing) {
  if (!g_GLCaps.bufferStorage || !g_GLCaps.sync) GTEST_SKIP() << "no buffer storage or fences";
  const int32_t texture = FourColourTexture();
  WarmBatch();
  Graphics::ReleaseVertexStream();
  SolidQuad(0, 0, 4, 4, kRed);
  Graphics::Flush();
  EXPECT_LE(Graphics::StreamBufferBytes(), size_t{1} << 20) << "the first ring is small";
  auto cellColour = [](int i) { return 0xFF000000u | uint32_t(i * 53 % 256) << 16 | uint32_t(i * 11 % 256) << 8 | 0x80u; };
  constexpr int kBatches = 8, kQuads = 2000;
  constexpr size_t kFrameBytes = size_t{kBatches} * kQuads * 6 * sizeof(VertexPC);  // about 1.5 MB
  auto frame = [&](int f) {
    Graphics::BeginFrame();
    for (int b = 0; b < kBatches; ++b) {
      for (int q = 0; q < kQuads - 1; ++q) SolidQuad(-50, -50, -40, -40, kWhite);
      // Batch b of frame f marks its own cell; a textured quad (another layout)
      // ends the batch.
      const int cell = f * kBatches + b;
      const float x = float(cell % 40 * 8), y = float(cell / 40 * 8);
      SolidQuad(x, y, x + 6, y + 6, cellColour(cell));
      ASSERT_TRUE(GR_Texture_Draw_Stretched(texture, 0xFFFFFF, -20, -20, 4, 4, 1.0f));
    }
    Graphics::EndFrame();
  };
  // The ring also grows while the driver lags behind it, which a loaded machine
  // makes vary; reading a pixel at each frame's end waits for the frame, so only
  // a frame's own size decides how far the ring grows.
  constexpr int kGrowFrames = 6, kFrames = 26;
  for (int f = 0; f < kGrowFrames; ++f) {
    frame(f);
    Pixel(0, 0);
  }
  const int64_t made = Graphics::StreamBuffersMade();
  for (int f = kGrowFrames; f < kFrames; ++f) {
    frame(f);
    Pixel(0, 0);
  }
  EXPECT_EQ(Graphics::StreamBuffersMade(), made) << "steady frames made a buffer";
  EXPECT_LE(Graphics::StreamBufferBytes(), 4 * kFrameBytes);
  for (int cell = 0; cell < kFrames * kBatches; ++cell) {
    EXPECT_EQ(Pixel(cell % 40 * 8 + 3, cell / 40 * 8 + 3), cellColour(cell)) << "cell " << cell;
  }
  GR_Texture_Free(texture);
}

TEST_F(GLTest, FrozenVertexBufferDrawsFromItsGLBuffer) {
  const VertexPC quad[6] = {{60, 60, 0, kGreen}, {80, 60, 0, kGreen}, {80, 80, 0, kGreen},
                            {80, 80, 0, kGreen}, {60, 80, 0, kGreen}, {60, 60, 0, kGreen}};
  DeviceVertexBuffer buffer;
  ASSERT_TRUE(buffer.CreateDeviceBuffer(kLayoutPositionColour, 6, 0));
  buffer.UploadDeviceBuffer(quad, sizeof quad);
  EXPECT_TRUE(buffer.HasDeviceBuffer());
  Graphics::DrawVertexBuffer(kPrimTriangleList, 6, 0, kLayoutPositionColour, nullptr, &buffer);
  EXPECT_EQ(Pixel(70, 70), kGreen);
  buffer.FreeDeviceBuffer();
  EXPECT_FALSE(buffer.HasDeviceBuffer());
}

}  // namespace
