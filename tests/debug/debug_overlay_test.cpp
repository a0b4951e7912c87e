// The debug overlay: frame figures kept while hidden, and, under an X display,
// the overlay drawn through the runtime's device (a screenshot of the window
// is written beside the test tree for people to look at).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/overlay/debug_overlay.h"
#include "runtime/debug/overlay/overlay_fonts.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/pixel_transfer.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/console.h"
#include "runtime/platform/display.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/window.h"

// The builder's label font (its header clashes with Xlib's macros).
namespace orvbuild {
extern const char* const kLabelFontPath;
}

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 320;

bool EnsureDevice() {
  static bool tried = false, ready = false;
  if (tried) return ready;
  tried = true;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  // A second connection keeps the server from resetting when the window closes.
  static Display* keeper = XOpenDisplay(nullptr);
  if (keeper == nullptr) return false;
  MemoryManager::Init();
  g_WindowSettings = WindowSettings{};
  g_WindowSettings.windowWidth = kWidth;
  g_WindowSettings.windowHeight = kHeight;
  g_WindowSettings.displayName = "Orvolith Overlay Test";
  Display_Open(kWidth, kHeight);
  ready = GR_D3D_Init(g_Window.display, kWidth, kHeight, 0) && Graphics::IsInitialised();
  return ready;
}

uint32_t Pixel(int x, int y) {
  uint32_t value = 0;
  GR_D3D_GetPixel(x, y, &value);
  return value;
}

// A binary PPM of the back buffer.
void WriteScreenshot(const std::string& path) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return;
  std::fprintf(out, "P6\n%d %d\n255\n", kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = Pixel(x, y);
      const unsigned char rgb[3] = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)};
      std::fwrite(rgb, 1, 3, out);
    }
  std::fclose(out);
}

// Each test runs in a fresh working directory: the overlay reads and writes
// its layout file ("imgui.ini") there, and one left by an earlier run must
// not move the windows the tests look at.
class DebugOverlay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_NE(mkdtemp(dir_), nullptr);
    ASSERT_EQ(chdir(dir_), 0);
  }
  void TearDown() override {
    g_DebugOverlayFlags[0] = 0;
    EXPECT_EQ(chdir(previous_), 0);
    std::remove((std::string(dir_) + "/imgui.ini").c_str());
    rmdir(dir_);
  }
  char dir_[64] = "/tmp/orv-overlay-test-XXXXXX";
  char previous_[4096] = {};
};

TEST_F(DebugOverlay, FrameTimesAreKeptWhileHidden) {
  g_DebugOverlayFlags[0] = 0;
  for (int i = 0; i < 3; ++i) {
    DebugOverlay_BeginFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * (i + 1)));
    DebugOverlay_EndFrame();
  }
  float times[kOverlayFrameHistory];
  const int32_t count = DebugOverlay_FrameTimes(times, kOverlayFrameHistory);
  ASSERT_GE(count, 3);
  // The last three, oldest first, each at least its sleep.
  EXPECT_GE(times[count - 3], 2000.0f);
  EXPECT_GE(times[count - 2], 4000.0f);
  EXPECT_GE(times[count - 1], 6000.0f);
  EXPECT_EQ(DebugOverlay_LastVertexCount(), 0);  // hidden: nothing drawn
  for (int i = 0; i < kOverlayFrameHistory + 5; ++i) {
    DebugOverlay_BeginFrame();
    DebugOverlay_EndFrame();
  }
  EXPECT_EQ(DebugOverlay_FrameTimes(times, kOverlayFrameHistory), kOverlayFrameHistory);
}

TEST_F(DebugOverlay, LogWindowCollectsConsoleLines) {
  DebugOverlay_Install();
  const int32_t before = DebugOverlay_LogLineCount();
  g_ConsoleLogHook("first line\nsecond ");
  g_ConsoleLogHook("line\n");
  EXPECT_EQ(DebugOverlay_LogLineCount(), before + 2);
}

TEST_F(DebugOverlay, OpensInAWindowAndShowsFrameTimes) {
  if (!EnsureDevice()) GTEST_SKIP() << "no X display";
  DebugOverlay_Install();
  Shader_Select(nullptr);
  g_States.Reset();
  GR_D3D_ResetDeviceState();
  g_DebugOverlayFlags[0] = 0x40000002;  // shown, with the frame-time window
  uint32_t outside = 0;
  for (int frame = 0; frame < 4; ++frame) {
    GR_D3D_StartFrame();
    Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(frame == 2 ? 25 : 5));
    outside = Pixel(kWidth - 5, kHeight - 5);
    g_OverlayEndFrameHook();  // as the device's end of scene runs it
    Graphics::Flush();
    if (frame < 3) GR_D3D_EndFrame(false);
  }
  EXPECT_GT(DebugOverlay_LastVertexCount(), 100);
  WriteScreenshot(std::string(ORV_BUILD_DIR) + "/debug_overlay.ppm");
  // Inside the frame-time window (placed at 10,30, 300 x 160) the pixels are
  // the window's, not the cleared black; far outside they stay black.
  int lit = 0;
  for (int y = 40; y < 180; y += 10)
    for (int x = 20; x < 300; x += 10) lit += (Pixel(x, y) & 0x00FFFFFF) != 0 ? 1 : 0;
  EXPECT_GT(lit, 200) << "the frame-time window is not on screen";
  EXPECT_EQ(Pixel(kWidth - 5, kHeight - 5) & 0x00FFFFFF, outside & 0x00FFFFFF);
  // The main menu bar runs along the top.
  EXPECT_NE(Pixel(kWidth - 20, 5) & 0x00FFFFFF, 0u);
  // A long frame shows as a red bar in the graph.
  int red = 0;
  for (int y = 60; y < 185; ++y)
    for (int x = 12; x < 308; ++x) {
      const uint32_t p = Pixel(x, y);
      if ((p & 0xFF) > 180 && ((p >> 8) & 0xFF) < 100 && ((p >> 16) & 0xFF) < 100) ++red;
    }
  EXPECT_GT(red, 0);
  GR_D3D_EndFrame(false);

  // The mouse over a window belongs to the overlay (the game's mouse events
  // are skipped); over the game it does not.
  const struct {
    int x, y;
    bool over;
  } points[] = {{100, 100, true}, {kWidth - 40, kHeight - 40, false}};
  for (const auto& p : points) {
    g_MouseWindowX[0] = p.x;
    g_MouseWindowY[0] = p.y;
    for (int frame = 0; frame < 2; ++frame) {
      GR_D3D_StartFrame();
      g_OverlayEndFrameHook();
      Graphics::Flush();
      GR_D3D_EndFrame(false);
    }
    EXPECT_EQ(DebugOverlay_IsMouseOver(), p.over) << p.x;
  }
}


// The overlay scale makes every ImGui unit that many window pixels: the
// frame-time window (10,30 and 300 x 160 units) covers twice the area, and the
// mouse is measured in the same units.
TEST_F(DebugOverlay, ScaleEnlargesTheOverlayAndItsMouse) {
  if (!EnsureDevice()) GTEST_SKIP() << "no X display";
  DebugOverlay_Install();
  Shader_Select(nullptr);
  g_States.Reset();
  GR_D3D_ResetDeviceState();
  g_DebugOverlayFlags[0] = 0x40000002;
  g_DebugOverlayScale = 2.0f;
  g_MouseWindowX[0] = 450;  // inside the window only when scaled (unit 225,150)
  g_MouseWindowY[0] = 300;
  for (int frame = 0; frame < 3; ++frame) {
    GR_D3D_StartFrame();
    Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
    g_OverlayEndFrameHook();
    Graphics::Flush();
    if (frame < 2) GR_D3D_EndFrame(false);
  }
  const struct {
    int x, y;
    bool lit;
  } points[] = {{400, 300, true}, {15, 100, false}, {15, 50, false}, {100, 100, true}};
  for (const auto& p : points) EXPECT_EQ((Pixel(p.x, p.y) & 0x00FFFFFF) != 0, p.lit) << p.x << "," << p.y;
  GR_D3D_EndFrame(false);
  EXPECT_TRUE(DebugOverlay_IsMouseOver());
  g_DebugOverlayScale = 1.0f;
}


// The current frame's timing bars are charted in the frame-time window's
// title bar, after its title, the chart spanning a fifteenth of a second.
TEST_F(DebugOverlay, TimingBarsShowInTheTitleBar) {
  if (!EnsureDevice()) GTEST_SKIP() << "no X display";
  DebugOverlay_Install();
  Shader_Select(nullptr);
  g_States.Reset();
  GR_D3D_ResetDeviceState();
  g_DebugOverlayFlags[0] = 0x40000002;
  auto magenta = [](uint32_t p) { return (p & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && ((p >> 16) & 0xFF) > 200; };
  int bars[2] = {};
  for (int frame = 0; frame < 4; ++frame) {
    GR_D3D_StartFrame();
    Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
    const bool marked = frame == 3;
    if (marked) {
      DebugTiming_Begin(0xffff00ffu, "Marked");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      DebugTiming_End();
    }
    g_OverlayEndFrameHook();
    Graphics::Flush();
    // The title bar of the window placed at 10,30: its row of pixels.
    int count = 0;
    for (int y = 30; y < 50; ++y)
      for (int x = 10; x < 310; ++x) count += magenta(Pixel(x, y)) ? 1 : 0;
    bars[marked ? 1 : 0] = count;
    GR_D3D_EndFrame(false);
  }
  EXPECT_EQ(bars[0], 0);
  EXPECT_GT(bars[1], 20) << "the marked bar is not charted";
  WriteScreenshot(std::string(ORV_BUILD_DIR) + "/debug_overlay_timing.ppm");
}


// Glyphs queued while the overlay runs are merged at its next frame and the
// font texture is made again: the overlay keeps drawing.
TEST_F(DebugOverlay, QueuedGlyphsJoinTheFontAtTheNextFrame) {
  if (!EnsureDevice()) GTEST_SKIP() << "no X display";
  DebugOverlay_Install();
  Shader_Select(nullptr);
  g_States.Reset();
  GR_D3D_ResetDeviceState();
  g_DebugOverlayFlags[0] = 0x40000002;
  auto frame = [] {
    GR_D3D_StartFrame();
    Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
    g_OverlayEndFrameHook();
    Graphics::Flush();
    GR_D3D_EndFrame(false);
  };
  frame();
  FILE* in = std::fopen(orvbuild::kLabelFontPath, "rb");
  ASSERT_NE(in, nullptr);
  std::fseek(in, 0, SEEK_END);
  const long size = std::ftell(in);
  std::fseek(in, 0, SEEK_SET);
  void* data = MemoryManager::Alloc(size_t(size), __FILE__, __LINE__, false);
  ASSERT_EQ(std::fread(data, 1, size_t(size), in), size_t(size));
  std::fclose(in);
  DebugOverlay_QueueFontGlyphs(data, int32_t(size), 13, 5);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(OverlayFonts_QueuedCount(), 0);
  EXPECT_NE(ImGui::GetIO().Fonts->Fonts[0]->FindGlyphNoFallback(0x0416), nullptr);
  EXPECT_GT(DebugOverlay_LastVertexCount(), 100);
}


// The layout lives in "imgui.ini" in the working directory: read when the
// overlay is set up (lines it does not understand are skipped) and written
// after the player moves a window.
TEST_F(DebugOverlay, LayoutIsReadAndSavedInTheWorkingDirectory) {
  if (!EnsureDevice()) GTEST_SKIP() << "no X display";
  if (DebugOverlay_IsInitialised()) GTEST_SKIP() << "the overlay was set up by an earlier test in this process";
  {
    FILE* ini = std::fopen("imgui.ini", "wb");
    ASSERT_NE(ini, nullptr);
    std::fputs("\x01\x02 not a setting\n[Window][Frame time]\nPos=150,120\nSize=300,160\nCollapsed=0\n\n"
               "[Window][Nobody]\nPos=abc\n[Unknown][Kind]\nx=1\n",
               ini);
    std::fclose(ini);
  }
  DebugOverlay_Install();
  Shader_Select(nullptr);
  g_States.Reset();
  GR_D3D_ResetDeviceState();
  g_DebugOverlayFlags[0] = 0x40000002;
  auto frame = [](int x, int y) {
    g_IOEventMouseX = x;
    g_IOEventMouseY = y;
    IO_StepInput();
    GR_D3D_StartFrame();
    Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
    g_OverlayEndFrameHook();
    Graphics::Flush();
  };
  for (int i = 0; i < 3; ++i) {
    frame(470, 310);
    if (i < 2) GR_D3D_EndFrame(false);
  }
  // Where the file put the window, not where it starts by default.
  EXPECT_NE(Pixel(200, 200) & 0x00FFFFFF, 0u);
  EXPECT_EQ(Pixel(60, 100) & 0x00FFFFFF, 0u);
  GR_D3D_EndFrame(false);

  // Drag the window by its title bar 50 pixels left and 40 up.
  ImGui::GetIO().IniSavingRate = 0.01f;  // write at the next frame rather than seconds later
  IO_MouseDownEvent(1);
  for (int i = 0; i < 3; ++i) {
    frame(i == 0 ? 170 : 120, i == 0 ? 127 : 87);
    GR_D3D_EndFrame(false);
  }
  IO_MouseUpEvent(1);
  for (int i = 0; i < 3; ++i) {
    frame(470, 310);
    if (i < 2) GR_D3D_EndFrame(false);
  }
  EXPECT_EQ(Pixel(420, 200) & 0x00FFFFFF, 0u) << "the window did not move";
  GR_D3D_EndFrame(false);
  std::string saved;
  if (FILE* ini = std::fopen("imgui.ini", "rb")) {
    char buffer[4096];
    saved.assign(buffer, std::fread(buffer, 1, sizeof buffer, ini));
    std::fclose(ini);
  }
  EXPECT_NE(saved.find("[Window][Frame time]\nPos=100,80\n"), std::string::npos) << saved;
}

}  // namespace
