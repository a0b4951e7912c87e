// Surfaces and the render-target stacks (the surface stack over the device's
// framebuffer stack), and moving pixels in and out of targets: drawn into and read
// back, drawn onto the window, nested, refused, resized, cleared, written to.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gfx_test_support.h"
#include "runtime/builtins/method_builtins.h"
#include "runtime/data/buffer.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/pixel_transfer.h"
#include "runtime/gfx/primitives.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/target_stack.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "support/raised_error.h"

using gfxtest::Channel;
using gfxtest::Pixel;

namespace {

constexpr uint32_t kSurfaceRed = 0xFF0000FFu;   // 0xAABBGGRR
constexpr uint32_t kSurfaceBlue = 0xFFFF0000u;
constexpr uint32_t kSurfaceGreen = 0xFF00FF00u;

class SurfaceTest : public GLTest {
 protected:
  void TearDown() override {
    while (GR_Surface_StackDepth() > 0) GR_Surface_ResetTarget();
    for (int32_t id : m_made) GR_Surface_Free(id, true);
    GLTest::TearDown();
  }
  int32_t Make(int32_t w, int32_t h) {
    const int32_t id = GR_Surface_Create(w, h, -1, kSurfaceRGBA8);
    m_made.push_back(id);
    return id;
  }
  // RGBA of pixel (x, y) of a surface, as 0xAABBGGRR.
  uint32_t SurfacePixel(int32_t id, int32_t x, int32_t y) {
    uint8_t* p = GR_Surface_Screenshot_Part(id, x, y, 1, 1);
    if (p == nullptr) return 0xDEADBEEF;
    const uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    MemoryManager::Free(p);
    return v;
  }
  std::vector<int32_t> m_made;
};

TEST_F(SurfaceTest, IdsAreNeverHandedOutTwiceAndDepthFollowsTheSwitch) {
  const int32_t a = Make(8, 8);
  const int32_t b = Make(8, 8);
  ASSERT_GE(a, 0);
  EXPECT_EQ(b, a + 1);
  EXPECT_TRUE(GR_Surface_HasDepth(a));
  GR_Surface_Free(a, false);
  EXPECT_FALSE(GR_Surface_Exists(a));
  EXPECT_EQ(GR_Surface_GetWidth(a), -1);
  GR_Surface_SetDepthBuffers(false);
  const int32_t c = Make(4, 2);
  GR_Surface_SetDepthBuffers(true);
  EXPECT_EQ(c, b + 1);
  EXPECT_FALSE(GR_Surface_HasDepth(c));
  EXPECT_EQ(GR_Surface_GetDepthTexture(c), -1);
  EXPECT_EQ(GR_Surface_GetFormat(c), kSurfaceRGBA8);
  EXPECT_EQ(GR_Surface_GetWidth(c), 4);

  struct Case {
    int32_t code;
    const char* name;
    bool valid;
  };
  const Case cases[] = {{6, "surface_rgba8unorm", true},  {7, "surface_unknown", false},
                        {9, "surface_r16float", true},    {12, "surface_r8unorm", true},
                        {15, "surface_rgba32float", true}, {16, "surface_unknown", false}};
  for (const Case& k : cases) {
    EXPECT_STREQ(GR_Surface_FormatName(k.code), k.name);
    EXPECT_EQ(GR_Surface_IsValidFormat(k.code), k.valid) << k.code;
  }
}

// The resource counts and the reference checks read the table's two counters:
// surfaces that exist now, and ids handed out (a surface reference below that
// names a slot of the table).
TEST_F(SurfaceTest, CreatingAndFreeingKeepsTheCountersTheOthersRead) {
  constexpr uint32_t kSurfaceRef = 0x08000004;
  const int32_t live = g_SurfaceLiveCount;
  const int32_t a = Make(8, 8);
  const int32_t b = Make(4, 4);
  ASSERT_GE(b, 0);
  EXPECT_EQ(g_SurfaceLiveCount, live + 2);
  EXPECT_EQ(g_SurfaceCount, b + 1);
  EXPECT_TRUE(Ref_IsValid(kSurfaceRef, a));
  EXPECT_TRUE(Ref_IsValid(kSurfaceRef, b));
  EXPECT_FALSE(Ref_IsValid(kSurfaceRef, b + 1));
  // A resize refills the same record: nothing is created or freed.
  EXPECT_TRUE(GR_Surface_Resize(a, 16, 16));
  EXPECT_EQ(g_SurfaceLiveCount, live + 2);
  GR_Surface_Free(a, false);
  GR_Surface_Free(a, false);  // gone already: counted once
  EXPECT_EQ(g_SurfaceLiveCount, live + 1);
  EXPECT_EQ(g_SurfaceCount, b + 1);  // ids are not handed out again
  GR_Surface_Free(b, false);
  EXPECT_EQ(g_SurfaceLiveCount, live);
}

TEST_F(SurfaceTest, DrawnIntoReadBackAndDrawnOntoTheWindowTheRightWayUp) {
  const int32_t s = Make(16, 8);
  ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
  EXPECT_FALSE(Graphics::IsBackBufferTarget());
  GR_Draw_Clear(kSurfaceBlue);
  GR_Draw_SetColour(0x0000FF);  // red
  GR_Draw_Rectangle(false, 0, 0, 4, 2);  // covers pixels 0..3 by 0..1
  ASSERT_TRUE(GR_Surface_ResetTarget());
  EXPECT_TRUE(Graphics::IsBackBufferTarget());
  EXPECT_EQ(SurfacePixel(s, 0, 0), kSurfaceRed);
  EXPECT_EQ(SurfacePixel(s, 3, 1), kSurfaceRed);
  EXPECT_EQ(SurfacePixel(s, 4, 0), kSurfaceBlue);
  EXPECT_EQ(SurfacePixel(s, 15, 7), kSurfaceBlue);

  GR_Surface_Draw_Simple(s, 10, 20);
  Graphics::Flush();
  EXPECT_EQ(Channel(Pixel(10, 20), 0), 255);   // the surface's top-left is red
  EXPECT_EQ(Channel(Pixel(25, 27), 2), 255);   // its bottom-right blue
  EXPECT_EQ(Channel(Pixel(26, 28), 2), 0);     // and the window is black beyond it
  GR_Draw_SetColour(0);
}

TEST_F(SurfaceTest, AReadOutsideTheSurfaceIsTransparentBlackThere) {
  const int32_t s = Make(8, 8);
  ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
  GR_Draw_Clear(kSurfaceGreen);
  GR_Surface_ResetTarget();
  gfxtest::g_console.clear();
  g_ConsoleLogHook = gfxtest::CaptureConsole;
  uint8_t* block = GR_Surface_Screenshot_Part(s, -5, -5, 10, 10);
  g_ConsoleLogHook = nullptr;
  ASSERT_NE(block, nullptr);
  EXPECT_NE(gfxtest::g_console.find("Trying to grab data from outside surface bounds: x = -5, y = -5, w = 10, h = 10"),
            std::string::npos);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const uint8_t* p = block + (y * 10 + x) * 4;
      const bool inside = x >= 5 && y >= 5;
      EXPECT_EQ(p[1], inside ? 255 : 0) << x << "," << y;
      EXPECT_EQ(p[3], inside ? 255 : 0) << x << "," << y;
    }
  }
  MemoryManager::Free(block);
}

TEST_F(SurfaceTest, SeventeenTargetsNestAndTheEighteenthIsRefused) {
  const int32_t a = Make(4, 4);
  const int32_t b = Make(6, 6);
  for (int i = 0; i < 17; ++i) ASSERT_TRUE(GR_Surface_SetTarget(0, i % 2 == 0 ? a : b, -1)) << i;
  EXPECT_EQ(GR_Surface_StackDepth(), 17);
  EXPECT_EQ(GR_Surface_GetTarget(), a);
  EXPECT_EQ(RaisedErrorOf([&] { GR_Surface_SetTarget(0, b, -1); }),
            "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
  EXPECT_EQ(GR_Surface_GetTarget(), a);
  int32_t w = 0, h = 0;
  Graphics::GetTargetSize(&w, &h);
  EXPECT_EQ(w, 4);
  for (int i = 0; i < 17; ++i) ASSERT_TRUE(GR_Surface_ResetTarget());
  EXPECT_EQ(GR_Surface_GetTarget(), -1);
  EXPECT_EQ(Graphics::GetTargetDepth(), 0);
  Graphics::GetTargetSize(&w, &h);
  EXPECT_EQ(w, gfxtest::kWidth);
  EXPECT_EQ(RaisedErrorOf([] { GR_Surface_ResetTarget(); }),
            "Unbalanced surface stack. you are trying to pop a surface that has not been set.");
}

TEST_F(SurfaceTest, TheSameTargetAgainPushesAnEntryButNotTheDevice) {
  const int32_t s = Make(4, 4);
  ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
  ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
  EXPECT_EQ(GR_Surface_StackDepth(), 2);
  EXPECT_EQ(Graphics::GetTargetDepth(), 1);
  ASSERT_TRUE(GR_Surface_ResetTarget());
  EXPECT_FALSE(Graphics::IsBackBufferTarget());
  ASSERT_TRUE(GR_Surface_ResetTarget());
  EXPECT_TRUE(Graphics::IsBackBufferTarget());
}

TEST_F(SurfaceTest, ResizingASurfaceOnTheStackIsRefused) {
  const int32_t a = Make(4, 4);
  const int32_t b = Make(4, 4);
  GR_Surface_SetTarget(0, a, -1);
  GR_Surface_SetTarget(0, b, -1);
  // a is only recorded in the lower entry.
  EXPECT_EQ(RaisedErrorOf([&] { GR_Surface_Resize(a, 8, 8); }),
            "Surface in use via surface_set_target(). It can not be resized until it has been removed from the surface "
            "stack.");
  GR_Surface_ResetTarget();
  GR_Surface_ResetTarget();
  EXPECT_TRUE(GR_Surface_Resize(a, 12, 10));
  EXPECT_EQ(GR_Surface_GetWidth(a), 12);
  EXPECT_EQ(GR_Surface_GetHeight(a), 10);
  EXPECT_EQ(GR_Surface_GetDeviceTexture(a)->width, 12);
}

TEST_F(SurfaceTest, MissingSurfacesAndBadStagesAreRefused) {
  const int32_t s = Make(4, 4);
  EXPECT_EQ(RaisedErrorOf([] { GR_Surface_SetTarget(0, 999999, -1); }), "Trying to set a surface target that does not exist.");
  EXPECT_EQ(RaisedErrorOf([&] { GR_Surface_SetTarget(0, s, 999999); }),
            "Trying to use a depth buffer of a surface target that does not exist.");
  EXPECT_EQ(RaisedErrorOf([] { GR_Surface_Draw_Part(999999, 0xFFFFFF, 0, 0, 1, 1, 0, 0, 1, 1, 1); }),
            "Trying to use non-existing surface.");
  gfxtest::g_console.clear();
  g_ConsoleLogHook = gfxtest::CaptureConsole;
  EXPECT_FALSE(GR_Surface_SetTarget(4, s, -1));
  g_ConsoleLogHook = nullptr;
  EXPECT_NE(gfxtest::g_console.find("surface_set_target failing as stage not valid 4 0"), std::string::npos);
  EXPECT_EQ(GR_Surface_StackDepth(), 0);
  // Stage 1 while the window is the target: nothing to attach to, no entry, success.
  EXPECT_TRUE(GR_Surface_SetTarget(1, s, -1));
  EXPECT_EQ(GR_Surface_StackDepth(), 0);
  EXPECT_EQ(GR_Surface_GetTargetExt(1), s);
}

// A stage 1 to 3 target set while the window is the target has no stack entry
// to pop: freeing its surface takes it off its stage, without an error, and the
// stage is free for the next target.
TEST_F(SurfaceTest, FreeingAStageTargetOfTheWindowTakesItOffItsStage) {
  const int32_t s = Make(4, 4);
  ASSERT_TRUE(GR_Surface_SetTarget(2, s, -1));
  ASSERT_EQ(GR_Surface_StackDepth(), 0);
  EXPECT_EQ(RaisedErrorOf([&] { GR_Surface_Free(s, false); }), "");
  EXPECT_FALSE(GR_Surface_Exists(s));
  EXPECT_EQ(GR_Surface_GetTargetExt(2), -1);
  const int32_t next = Make(4, 4);
  EXPECT_TRUE(GR_Surface_SetTarget(2, next, -1));
  EXPECT_EQ(GR_Surface_GetTargetExt(2), next);
  GR_Surface_Free(next, false);
}

TEST_F(SurfaceTest, ANewStageTargetClearsOnlyItsOwnAttachment) {
  if (Graphics::GetMaxDrawBuffers() < 2) GTEST_SKIP() << "one draw buffer";
  // On the window: no attachment to clear, and the back buffer keeps its red.
  GR_Draw_Clear(kSurfaceRed);
  const int32_t extra = Make(8, 8);
  ASSERT_TRUE(GR_Surface_SetTarget(1, extra, -1));
  EXPECT_EQ(Pixel(3, 3), kSurfaceRed);
  // Under a stage-0 surface: the new stage-1 surface starts transparent black,
  // the stage-0 surface keeps what was drawn.
  const int32_t base = Make(8, 8);
  const int32_t second = Make(8, 8);
  ASSERT_TRUE(GR_Surface_SetTarget(0, base, -1));
  GR_Draw_Clear(kSurfaceGreen);
  ASSERT_TRUE(GR_Surface_SetTarget(1, second, -1));
  ASSERT_TRUE(GR_Surface_ResetTarget());
  EXPECT_EQ(SurfacePixel(base, 4, 4), kSurfaceGreen);
  EXPECT_EQ(SurfacePixel(second, 4, 4), 0u);
}

// A reset that keeps the stage-0 surface still takes off the stage targets set
// since its entry: later drawing goes into the stage-0 surface alone.
TEST_F(SurfaceTest, AResetTakesOffTheStageTargetsSetSinceItsEntry) {
  if (Graphics::GetMaxDrawBuffers() < 2) GTEST_SKIP() << "one draw buffer";
  const int32_t a = Make(8, 8);
  const int32_t b = Make(8, 8);
  const int32_t stage1 = GR_Surface_GetTargetExt(1);
  ASSERT_TRUE(GR_Surface_SetTarget(0, a, -1));
  ASSERT_TRUE(GR_Surface_SetTarget(0, a, -1));
  ASSERT_TRUE(GR_Surface_SetTarget(1, b, -1));
  ASSERT_TRUE(GR_Surface_ResetTarget());
  EXPECT_EQ(GR_Surface_GetTargetExt(1), stage1);
  GR_Draw_Clear(kSurfaceGreen);
  ASSERT_TRUE(GR_Surface_ResetTarget());
  EXPECT_EQ(SurfacePixel(a, 4, 4), kSurfaceGreen);
  EXPECT_EQ(SurfacePixel(b, 4, 4), 0u);
}

// Freeing every surface (the game's end, a device reset) while a stage 1 target
// is bound with no stack entry of its own raises nothing and leaves no target.
TEST_F(SurfaceTest, FreeingEverySurfaceLetsGoOfAStageTargetBoundWithoutAnEntry) {
  if (Graphics::GetMaxDrawBuffers() < 2) GTEST_SKIP() << "one draw buffer";
  const int32_t extra = Make(8, 8);
  ASSERT_TRUE(GR_Surface_SetTarget(1, extra, -1));
  ASSERT_EQ(GR_Surface_StackDepth(), 0);
  EXPECT_EQ(RaisedErrorOf([] { GR_Surface_FreeAll(); }), "");
  EXPECT_FALSE(GR_Surface_Exists(extra));
  EXPECT_EQ(GR_Surface_GetTargetExt(1), -1);
  EXPECT_EQ(GR_Surface_StackDepth(), 0);
}

TEST_F(SurfaceTest, TheFramebufferStackRefusesWhatItCannotDo) {
  EXPECT_FALSE(RestoreRenderTarget());
  Texture* t = GR_Surface_GetDeviceTexture(Make(4, 4));
  EXPECT_FALSE(SetRenderTarget(Graphics::GetMaxDrawBuffers(), t, nullptr));
  EXPECT_FALSE(SetRenderTarget(-1, t, nullptr));
  for (int i = 0; i < kMaxTargetDepth; ++i) ASSERT_NE(Graphics::PushTarget(), nullptr) << i;
  EXPECT_EQ(Graphics::PushTarget(), nullptr);
  for (int i = 0; i < kMaxTargetDepth; ++i) Graphics::PopTarget();
  EXPECT_EQ(Graphics::GetTargetDepth(), 0);
}

TEST_F(SurfaceTest, ClearsFollowTheViewportAndScissor) {
  // A full-window viewport clears everything even under a smaller scissor.
  GR_D3D_SetViewport(0, 0, gfxtest::kWidth, gfxtest::kHeight);
  Graphics::SetScissor(0, 0, 10, 10);
  Graphics::Clear(kSurfaceRed, 0, 1, 1.0f);
  EXPECT_EQ(Channel(Pixel(200, 200), 0), 255);
  // A partial viewport clears only the scissor rectangle it set.
  GR_D3D_SetViewport(10, 10, 100, 100);
  Graphics::Clear(kSurfaceBlue, 0, 1, 1.0f);
  EXPECT_EQ(Channel(Pixel(50, 50), 2), 255);
  EXPECT_EQ(Channel(Pixel(200, 200), 0), 255);
  EXPECT_EQ(Channel(Pixel(5, 5), 0), 255);
  GR_D3D_SetViewport(0, 0, gfxtest::kWidth, gfxtest::kHeight);
}

TEST_F(SurfaceTest, WritesAreClippedAndDepthsComeBackInMinusOneToOne) {
  const int32_t s = Make(8, 8);
  Texture* t = GR_Surface_GetDeviceTexture(s);
  // A 10 x 10 block at (-5, -5): its texel (5, 5) lands at (0, 0).
  std::vector<uint8_t> block(10 * 10 * 4, 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) block[size_t((y * 10 + x) * 4)] = uint8_t(y * 10 + x);
  Graphics::WriteSurfacePixels(block.data(), t, -5, -5, 10, 10);
  uint8_t* back = Graphics::ReadSurfacePixels(t, 0, 0, 5, 5);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back[0], 55);
  EXPECT_EQ(back[(4 * 5 + 4) * 4], 99);
  MemoryManager::Free(back);

  // The surface's depth after a clear to 1.0.
  GR_Surface_SetTarget(0, s, -1);
  Graphics::Clear(0, 0, 2, 1.0f);
  const TexturePage* depth = GR_Texture_Lookup(GR_Surface_GetDepthTexture(s));
  ASSERT_NE(depth, nullptr);
  float* depths = Graphics::ReadDepthPixels(depth->texture);
  GR_Surface_ResetTarget();
  ASSERT_NE(depths, nullptr);
  EXPECT_FLOAT_EQ(depths[0], 1.0f);
  EXPECT_FLOAT_EQ(depths[63], 1.0f);
  MemoryManager::Free(depths);
}

TEST_F(SurfaceTest, CopyingPartOfATextureIntoAnotherTarget) {
  const int32_t from = Make(8, 8);
  const int32_t to = Make(8, 8);
  GR_Surface_SetTarget(0, from, -1);
  GR_Draw_Clear(kSurfaceGreen);
  GR_Surface_ResetTarget();
  GR_Surface_SetTarget(0, to, -1);
  GR_Draw_Clear(kSurfaceRed);
  GR_Surface_ResetTarget();
  Graphics::CopyTextureToTarget(GR_Surface_GetDeviceTexture(to), 2, 2, GR_Surface_GetDeviceTexture(from), 0, 0, 3, 3);
  EXPECT_EQ(SurfacePixel(to, 1, 1), kSurfaceRed);
  EXPECT_EQ(SurfacePixel(to, 2, 2), kSurfaceGreen);
  EXPECT_EQ(SurfacePixel(to, 4, 4), kSurfaceGreen);
  EXPECT_EQ(SurfacePixel(to, 5, 5), kSurfaceRed);
  EXPECT_TRUE(Graphics::IsBackBufferTarget());
}

// Buffers move whole surfaces: bytes written into a surface come back out in
// the same rows, and a buffer too short for the surface leaves it untouched.
TEST_F(SurfaceTest, BufferBytesRoundTripThroughASurface) {
  const int32_t s = Make(4, 2);
  GR_Surface_SetTarget(0, s, -1);
  GR_Draw_Clear(kSurfaceBlue);
  GR_Surface_ResetTarget();

  std::unique_ptr<IBuffer> in(Buffer_NewObject(4 * 2 * 4, BUFFER_FIXED, 1));
  for (int32_t i = 0; i < 4 * 2 * 4; ++i) in->Data()[i] = uint8_t(i * 7 + 1);
  std::unique_ptr<IBuffer> tooShort(Buffer_NewObject(4 * 2 * 4 - 1, BUFFER_FIXED, 1));
  tooShort->SetSurface(s, 0);
  EXPECT_EQ(SurfacePixel(s, 0, 0), kSurfaceBlue);

  in->SetSurface(s, 0);
  std::unique_ptr<IBuffer> out(Buffer_NewObject(0, BUFFER_GROW, 1));
  out->GetSurface(s);
  ASSERT_EQ(out->Seek(BUFFER_SEEK_RELATIVE, 0), 4 * 2 * 4);  // just after the appended rows
  EXPECT_EQ(std::memcmp(out->Data(), in->Data(), 4 * 2 * 4), 0);
}

}  // namespace
