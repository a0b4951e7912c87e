// Screenshots and back-buffer pixel reads through the builtins on the live
// device: the whole screen saved as the back buffer holds it, parts clipped to
// the window and saved opaque, and pixel reads with or without their alpha.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "gfx/gfx_test_support.h"
#include "runtime/gfx/builtins/screen_builtins.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/png_decode.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/views.h"
#include "runtime/platform/window.h"

using namespace builtin_test;

namespace {

struct Png {
  int32_t width = -1, height = -1;
  std::vector<uint8_t> rgba;
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
};

class ScreenBuiltinsTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped()) return;
    SetUpBuiltins();
    char pattern[] = "/tmp/orv_screen_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    m_oldSave = LoadSave_GetSaveArea();
    LoadSave_SetSaveArea((m_dir + "/").c_str());
    // A transparent black screen with an opaque red square at (10, 10)-(30, 30).
    Call("draw_clear_alpha", {Real(0), Real(0)});
    GR_Draw_SetColour(0x0000FF);
    Call("draw_rectangle", {Real(10), Real(10), Real(30), Real(30), Real(0)});
  }
  void TearDown() override {
    if (!m_dir.empty()) {
      LoadSave_SetSaveArea(m_oldSave.c_str());
      std::filesystem::remove_all(m_dir);
    }
    GR_Draw_SetColour(0xFFFFFF);
    GLTest::TearDown();
  }
  Png Read(const char* name) {
    Png out;
    std::ifstream in(m_dir + "/" + name, std::ios::binary);
    if (!in) return out;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint8_t* pixels = PNG_Decode(bytes.data(), bytes.size(), &out.width, &out.height, 0);
    if (pixels == nullptr) return out;
    out.rgba.assign(pixels, pixels + size_t(out.width) * size_t(out.height) * 4);
    PNG_FreePixels(pixels);
    return out;
  }
  std::string m_dir, m_oldSave;
};

// With the aspect kept, screen_save takes only the area between the bars.
TEST_F(ScreenBuiltinsTest, SavedScreensAreTheLetterboxedArea) {
  const bool keep = g_KeepAspectRatio, inUse = g_ApplicationSurfaceInUse;
  const WindowSettings settings = g_WindowSettings;
  g_KeepAspectRatio = g_ApplicationSurfaceInUse = true;
  g_WindowSettings.windowWidth = 400, g_WindowSettings.windowHeight = 240;  // wider than the window
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  Window_GetLetterbox(&left, &top, &right, &bottom);
  Call("screen_save", {Str("boxed.png")});
  g_KeepAspectRatio = keep, g_ApplicationSurfaceInUse = inUse;
  g_WindowSettings = settings;
  // Bars above and below; the red square (10..30) reaches into the top of the area.
  ASSERT_EQ(left, 0);
  ASSERT_GT(top, 10);
  ASSERT_LT(top, 30);
  const Png boxed = Read("boxed.png");
  ASSERT_EQ(boxed.width, right - left);
  ASSERT_EQ(boxed.height, bottom - top);
  EXPECT_EQ(boxed.At(20, 0), 0xFF0000FFu);
  EXPECT_EQ(boxed.At(20, 40 - top), 0xFF000000u);
}

TEST_F(ScreenBuiltinsTest, GetPixelWithAndWithoutAlpha) {
  EXPECT_EQ(Call("draw_getpixel", {Real(20), Real(20)})->real, 255);
  EXPECT_EQ(Call("draw_getpixel_ext", {Real(20), Real(20)})->real, 4278190335.0);
  EXPECT_EQ(Call("draw_getpixel", {Real(50), Real(50)})->real, 0);
  EXPECT_EQ(Call("draw_getpixel_ext", {Real(-5), Real(20)})->real, 0);  // outside the window
}

TEST_F(ScreenBuiltinsTest, SavedScreensKeepTheBackBufferAndPartsAreClippedToTheWindow) {
  Call("screen_save", {Str("whole.png")});
  const Png whole = Read("whole.png");
  ASSERT_EQ(whole.width, gfxtest::kWidth);
  ASSERT_EQ(whole.height, gfxtest::kHeight);
  EXPECT_EQ(whole.At(20, 20), 0xFF0000FFu);
  // Saved as the back buffer holds it: the window's buffer keeps no alpha of its
  // own, so what was cleared with alpha 0 reads opaque.
  EXPECT_EQ(whole.At(100, 100), 0xFF000000u);
  // The run loop's command refuses an empty name.
  EXPECT_EQ(script_test::ErrorOf([] { Command_ScreenShot(""); }), "Trying to save screen to empty image file name.");
  Command_ScreenShot("command.png");
  EXPECT_EQ(Read("command.png").width, gfxtest::kWidth);

  // A negative x takes its columns off the width.
  Call("screen_save_part", {Str("part.png"), Real(-10), Real(5), Real(100), Real(20)});
  const Png part = Read("part.png");
  ASSERT_EQ(part.width, 90);
  ASSERT_EQ(part.height, 20);
  EXPECT_EQ(part.At(20, 15), 0xFF0000FFu);
  EXPECT_EQ(part.At(5, 2), 0xFF000000u);

  // Cut at the window's right edge; nothing at all beyond it.
  Call("screen_save_part", {Str("edge.png"), Real(gfxtest::kWidth - 8), Real(0), Real(100), Real(4)});
  EXPECT_EQ(Read("edge.png").width, 8);
  Call("screen_save_part", {Str("none.png"), Real(gfxtest::kWidth + 5), Real(0), Real(10), Real(10)});
  EXPECT_FALSE(std::filesystem::exists(m_dir + "/none.png"));
}

// A target in a format a PNG cannot hold is refused with the error, and the
// pixels read for it are freed all the same.
TEST_F(ScreenBuiltinsTest, AnUnsupportedTargetFormatIsAnErrorThatFreesThePixels) {
  // The format read back is the one recorded below the top of the target stack.
  const int32_t s = GR_Surface_Create(32, 16, -1, kSurfaceR32F);
  const int32_t top = GR_Surface_Create(32, 16, -1, kSurfaceRGBA8);
  ASSERT_GE(s, 0);
  ASSERT_GE(top, 0);
  ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
  ASSERT_TRUE(GR_Surface_SetTarget(0, top, -1));
  const struct {
    const char* builtin;
    bool part;
    const char* error;
  } cases[] = {
      {"screen_save", false, "screen_save() trying to save screen from surface with unsupported format surface_r32float"},
      {"screen_save_part", true,
       "screen_save_part() trying to save screen from surface with unsupported format surface_r32float"},
  };
  for (const auto& c : cases) {
    const auto save = [&] {
      return c.part ? ErrorOf(c.builtin, {Str("f.png"), Real(0), Real(0), Real(32), Real(16)})
                    : ErrorOf(c.builtin, {Str("f.png")});
    };
    EXPECT_EQ(save(), c.error);  // the first call may leave the error's own text behind
    const int64_t blocks = MemoryManager::GetLiveHeapBlocks();
    EXPECT_EQ(save(), c.error);
    EXPECT_EQ(MemoryManager::GetLiveHeapBlocks(), blocks) << c.builtin;
  }
  const int64_t blocks = MemoryManager::GetLiveHeapBlocks();
  EXPECT_EQ(script_test::ErrorOf([] { Command_ScreenShot("g.png"); }),
            "Command_ScreenShot() trying to save screen from surface with unsupported format surface_r32float");
  EXPECT_EQ(MemoryManager::GetLiveHeapBlocks(), blocks);
  GR_Surface_ResetTarget();
  GR_Surface_ResetTarget();
  GR_Surface_Free(top, true);
  GR_Surface_Free(s, true);
  EXPECT_FALSE(std::filesystem::exists(m_dir + "/f.png"));
}

}  // namespace
