// The X11/GLX window: monitor and centring arithmetic (no display needed), and
// under a display the window's creation, size hints, full screen, size changes,
// cursors and monitors.
#include <gtest/gtest.h>

#include <link.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/display.h"
#include "runtime/platform/gl_driver_pin.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/views.h"
#include "runtime/platform/window.h"
#include "runtime/script/error_context.h"

// Xlib last: its macros (None, Bool, Status) would clash with the test framework.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

namespace {

TEST(DisplayArithmetic, ModeRefreshRate) {
  struct Case {
    uint64_t dotClock;
    uint32_t hTotal, vTotal;
    double rate;
  };
  const Case cases[] = {
      {148500000, 2200, 1125, 60.0},
      {297000000, 2200, 1125, 120.0},
      {148500000, 0, 1125, 0.0},
      {148500000, 2200, 0, 0.0},
      {0, 2200, 1125, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(Display_ModeRefreshRate(c.dotClock, c.hTotal, c.vTotal), c.rate) << c.dotClock;
  }
}

TEST(DisplayArithmetic, MonitorUnderTheWindowIsTheFirstOverlapping) {
  const std::vector<MonitorRect> monitors = {{0, 0, 1279, 1023}, {1280, 0, 3199, 1079}};
  struct Case {
    int32_t x, y, w, h, monitor;
  };
  const Case cases[] = {
      {100, 100, 640, 480, 0},
      {1500, 100, 640, 480, 1},     // on the second monitor
      {1270, 100, 640, 480, 0},     // across both: the first one
      {1279, 0, 1, 1, 0},           // inclusive right edge
      {1280, 0, 1, 1, 1},
      {-700, 0, 640, 480, -1},      // off every monitor
      {3200, 1080, 10, 10, -1},
      {-639, 0, 640, 480, 0},       // one column on the first monitor
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Display_FindMonitorUnder(monitors, c.x, c.y, c.w, c.h), c.monitor) << c.x << "," << c.y;
  }
  EXPECT_EQ(Display_FindMonitorUnder({}, 0, 0, 10, 10), -1);
}

TEST(DisplayArithmetic, CentringRoundsDownAndGoesNegativeForLargeWindows) {
  struct Case {
    int32_t pos, monitor, window, expected;
  };
  const Case cases[] = {
      {0, 1920, 1280, 320},
      {0, 1920, 1281, 319},
      {0, 1280, 1281, -1},     // wider than the monitor: negative offset
      {0, 100, 103, -2},
      {1280, 1920, 2000, 1240},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Window_CentreOffset(c.pos, c.monitor, c.window), c.expected) << c.monitor << " " << c.window;
  }
}

TEST(DisplayArithmetic, VisibleRectsClipAgainstEachMonitor) {
  const std::vector<MonitorRect> saved = g_Monitors;
  g_Monitors = {{0, 0, 1279, 1023}, {1280, 0, 3199, 1079}};
  double* block = nullptr;
  ASSERT_EQ(Display_GetVisibleRects(&block, 1000, 100, 1500, 2000), 2);
  ASSERT_NE(block, nullptr);
  const double expected[16] = {1000, 100, 1279, 1023, 0, 0, 1279, 1023,
                               1280, 100, 1500, 1079, 1280, 0, 3199, 1079};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(block[i], expected[i]) << i;
  MemoryManager::Free(block);

  // Off both monitors: only the monitor rectangles are written.
  ASSERT_EQ(Display_GetVisibleRects(&block, 5000, 5000, 6000, 6000), 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(block[i], 0.0) << i;
  EXPECT_EQ(block[14], 3199.0);
  MemoryManager::Free(block);

  g_Monitors.clear();
  EXPECT_EQ(Display_GetVisibleRects(&block, 0, 0, 10, 10), 0);
  EXPECT_EQ(block, nullptr);
  g_Monitors = saved;
}

TEST(WindowCursor, ShapeTable) {
  struct Case {
    int32_t constant, shape;
  };
  const Case cases[] = {
      {0, XC_left_ptr},   {-1, -1},          {-2, XC_left_ptr},    {-3, XC_cross},
      {-4, XC_xterm},     {-6, XC_sizing},   {-7, XC_sb_v_double_arrow}, {-9, XC_sb_h_double_arrow},
      {-10, XC_sb_up_arrow}, {-11, XC_watch}, {-12, XC_hand1},     {-13, XC_X_cursor},
      {-18, XC_X_cursor}, {-19, XC_watch},   {-20, XC_question_arrow}, {-21, XC_hand1},
      {-22, XC_sizing},   {-23, -1},         {1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(Window_CursorShape(c.constant), c.shape) << c.constant;
}

TEST(WindowSwapControl, ExtensionNamesMatchWholeWords) {
  struct Case {
    const char* list;
    const char* name;
    bool found;
  };
  const Case cases[] = {
      {"GLX_ARB_multisample GLX_EXT_swap_control GLX_SGI_swap_control", "GLX_EXT_swap_control", true},
      {"GLX_EXT_swap_control", "GLX_EXT_swap_control", true},
      {"GLX_EXT_swap_control_tear ", "GLX_EXT_swap_control", false},  // a longer name is another extension
      {"GLX_EXT_swap_control_tear GLX_EXT_swap_control ", "GLX_EXT_swap_control", true},
      {"XGLX_MESA_swap_control", "GLX_MESA_swap_control", false},
      {"", "GLX_MESA_swap_control", false},
      {nullptr, "GLX_MESA_swap_control", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Window_ExtensionListHas(c.list, c.name), c.found) << (c.list ? c.list : "(null)");
  }
}

TEST(WindowSwapFlag, NoSwapAfterAFrameThatChangesRoom) {
  const int32_t saved = g_NewRoom;
  const int32_t codes[] = {-1, -100, -400, 0, 5};
  for (int32_t code : codes) {
    g_NewRoom = code;
    g_GR_SwapLeftToMainLoop = !(code < 0);
    Window_UpdateSwapFlag();
    EXPECT_EQ(g_GR_SwapLeftToMainLoop, code < 0) << code;
  }
  g_NewRoom = saved;
}

// A connection of the test's own, opened first and closed last: the server resets
// (and refuses connections for a moment) whenever its last client leaves.
Display* OpenKeeperDisplay() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (Display* display = XOpenDisplay(nullptr)) return display;
    usleep(100000);
  }
  return nullptr;
}

// Opens the game window of 640 x 480 on the test display; skipped without one.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    keeper_ = OpenKeeperDisplay();
    ASSERT_NE(keeper_, nullptr) << "cannot reach the X display";
    g_WindowSettings = WindowSettings{};
    g_WindowSettings.windowWidth = 640;
    g_WindowSettings.windowHeight = 480;
    g_WindowSettings.displayName = "Orvolith Window Test";
    g_WindowSettings.windowFlags = flags_;
    g_NewWindowWidth = g_NewWindowHeight = -1;
    g_GraphicsResetRequested = 0;
    Display_Open(640, 480);
    opened_ = true;
  }
  void TearDown() override {
    if (opened_) Window_Destroy();
    if (keeper_ != nullptr) XCloseDisplay(keeper_);
    g_WindowSettings = WindowSettings{};
  }

  // Min and max size hints of the game window (0 when a hint is absent).
  static void ReadSizeHints(int* minW, int* minH, int* maxW, int* maxH) {
    XSizeHints hints{};
    long supplied = 0;
    XGetWMNormalHints(g_Window.display, g_Window.window, &hints, &supplied);
    *minW = (hints.flags & PMinSize) ? hints.min_width : 0;
    *minH = (hints.flags & PMinSize) ? hints.min_height : 0;
    *maxW = (hints.flags & PMaxSize) ? hints.max_width : 0;
    *maxH = (hints.flags & PMaxSize) ? hints.max_height : 0;
  }

  uint32_t flags_ = 0;
  bool opened_ = false;
  Display* keeper_ = nullptr;
};

TEST_F(WindowTest, OpensWithCaptionSizeContextAndMonitorsThenCloses) {
  ASSERT_NE(g_Window.display, nullptr);
  ASSERT_NE(g_Window.window, 0u);
  EXPECT_NE(g_Window.glContext, nullptr);
  EXPECT_NE(g_Window.dialogWindow, 0u);
  EXPECT_EQ(g_Window.width, 640);
  EXPECT_EQ(g_Window.height, 480);
  EXPECT_EQ(g_WindowWidth, 640);
  EXPECT_EQ(g_BackBufferWidth, 640);
  EXPECT_TRUE(Window_IsDoubleBuffered());  // Mesa offers depth 24 with stencil 8
  EXPECT_EQ(glXGetCurrentContext(), g_Window.glContext);
  // Swap control is found exactly when the server's GLX offers one of the three.
  const char* extensions = glXQueryExtensionsString(g_Window.display, g_Window.screen);
  const bool offered = Window_ExtensionListHas(extensions, "GLX_EXT_swap_control") ||
                       Window_ExtensionListHas(extensions, "GLX_SGI_swap_control") ||
                       Window_ExtensionListHas(extensions, "GLX_MESA_swap_control");
  EXPECT_EQ(Window_GetSwapControl() != 0, offered);

  char* name = nullptr;
  ASSERT_TRUE(XFetchName(g_Window.display, g_Window.window, &name));
  EXPECT_STREQ(name, "Orvolith Window Test");
  XFree(name);

  int minW, minH, maxW, maxH;
  ReadSizeHints(&minW, &minH, &maxW, &maxH);
  EXPECT_EQ(minW, 640);
  EXPECT_EQ(maxW, 640);
  EXPECT_EQ(minH, 480);
  EXPECT_EQ(maxH, 480);

  // Centred on the test screen's only monitor.
  const int screenW = DisplayWidth(g_Window.display, 0);
  const int screenH = DisplayHeight(g_Window.display, 0);
  EXPECT_EQ(Window_GetX(), (screenW - 640) / 2);
  EXPECT_EQ(Window_GetY(), (screenH - 480) / 2);
  ASSERT_FALSE(g_Monitors.empty());
  EXPECT_EQ(g_DisplayWidth, g_Monitors[0].x1 - g_Monitors[0].x0 + 1);
  EXPECT_GT(g_RefreshRate, 0.0f);
  EXPECT_GT(g_DpiX, 0.0f);

  Window_Destroy();
  opened_ = false;
  EXPECT_EQ(g_Window.display, nullptr);
  EXPECT_EQ(g_Window.window, 0u);
  EXPECT_EQ(glXGetCurrentContext(), nullptr);
  EXPECT_FALSE(Window_GetFullscreen());
  Window_Destroy();  // a second destroy finds nothing to do
}

// Count of loaded libraries that are GL drivers or GLX vendor libraries.
int LoadedGLDrivers() {
  int count = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* n) {
        if (Platform_IsGLDriverPath(info->dlpi_name)) ++*static_cast<int*>(n);
        return 0;
      },
      &count);
  return count;
}

// In sanitizer builds the driver the window's GLX calls loaded outlives every
// display, so its one-time allocations stay reachable for the leak checker.
TEST_F(WindowTest, TheGLDriverStaysLoadedAfterTheDisplaysClose) {
  const int loaded = LoadedGLDrivers();
  ASSERT_GT(loaded, 0);
  Window_Destroy();
  opened_ = false;
  XCloseDisplay(keeper_);
  keeper_ = nullptr;
#if defined(ORV_SANITIZE)
  EXPECT_EQ(LoadedGLDrivers(), loaded);
#endif
}

TEST(GLDriverPin, DriversAreKnownByWhatIsLoadedNotByOneName) {
  const struct {
    const char* path;
    bool driver;
  } cases[] = {
      {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", true},
      {"/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so", true},
      {"/usr/lib/x86_64-linux-gnu/dri/iris_dri.so", true},
      {"/usr/lib/x86_64-linux-gnu/libgallium-24.2.8-1.so", true},
      {"/usr/lib/x86_64-linux-gnu/libGLX_mesa.so.0", true},
      {"/usr/lib/x86_64-linux-gnu/libGLX_nvidia.so.0", true},
      {"/usr/lib/x86_64-linux-gnu/libGLX.so.0", false},
      {"/usr/lib/x86_64-linux-gnu/libGL.so.1", false},
      {"/usr/lib/x86_64-linux-gnu/libX11.so.6", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(Platform_IsGLDriverPath(c.path), c.driver) << (c.path ? c.path : "null");
}

TEST_F(WindowTest, CaptionChangesReachTheWindow) {
  Window_SetCaption("Second caption", false);
  char* name = nullptr;
  ASSERT_TRUE(XFetchName(g_Window.display, g_Window.window, &name));
  EXPECT_STREQ(name, "Second caption");
  XFree(name);
}

TEST_F(WindowTest, FullScreenAndBackSwapsTheSizeHints) {
  Window_SetFullscreen(true);
  EXPECT_TRUE(Window_GetFullscreen());
  int minW, minH, maxW, maxH;
  ReadSizeHints(&minW, &minH, &maxW, &maxH);
  EXPECT_EQ(maxW, DisplayWidth(g_Window.display, 0));
  EXPECT_EQ(maxH, DisplayHeight(g_Window.display, 0));

  Window_SetSize(320, 200);  // ignored in full screen
  EXPECT_EQ(g_GraphicsResetRequested, 0);

  Window_SetFullscreen(false);
  EXPECT_FALSE(Window_GetFullscreen());
  ReadSizeHints(&minW, &minH, &maxW, &maxH);
  EXPECT_EQ(minW, 640);
  EXPECT_EQ(maxW, 640);
  EXPECT_EQ(maxH, 480);
}

class FullScreenStartTest : public WindowTest {
 protected:
  FullScreenStartTest() { flags_ = kWindowFlagStartFullscreen; }
};

TEST_F(FullScreenStartTest, StartsFullScreenWithTheMonitorAsDevice) {
  EXPECT_TRUE(Window_GetFullscreen());
  EXPECT_EQ(g_Window.width, 640);  // created at the requested size first
  EXPECT_EQ(g_DeviceWidth, g_DisplayWidth);
  EXPECT_EQ(g_DeviceHeight, g_DisplayHeight);
}

TEST_F(WindowTest, SetSizeRequestsAGraphicsResetOnlyForANewSize) {
  Window_SetSize(640, 480);
  EXPECT_EQ(g_GraphicsResetRequested, 0);
  EXPECT_EQ(g_NewWindowWidth, -1);
  Window_SetSize(0, 300);
  EXPECT_EQ(g_GraphicsResetRequested, 0);

  Window_SetSize(800, 600);
  EXPECT_EQ(g_GraphicsResetRequested, 1);
  EXPECT_EQ(g_NewWindowWidth, 800);
  EXPECT_EQ(g_NewWindowHeight, 600);
  int minW, minH, maxW, maxH;
  ReadSizeHints(&minW, &minH, &maxW, &maxH);
  EXPECT_EQ(minW, 800);
  EXPECT_EQ(maxH, 600);

  GraphicsResetM();
  EXPECT_EQ(g_NewWindowWidth, -1);
  EXPECT_EQ(g_WindowWidth, 800);
  EXPECT_EQ(g_BackBufferHeight, 600);
  EXPECT_EQ(g_DeviceWidth, 800);
  EXPECT_EQ(g_ClientHeight, 600);
  XSync(g_Window.display, False);
  XWindowAttributes attributes{};
  XGetWindowAttributes(g_Window.display, g_Window.window, &attributes);
  EXPECT_EQ(attributes.width, 800);
  EXPECT_EQ(attributes.height, 600);
  Window_ReleaseScreen();
}

TEST_F(WindowTest, CursorsAreMadeOnceAndHiddenByTheMouseLock) {
  Window_SetCursor(-3);
  EXPECT_EQ(Window_GetCursor(), -3);
  const unsigned long cross = g_Window.fontCursor;
  EXPECT_NE(cross, 0u);
  Window_SetCursor(-3);
  EXPECT_EQ(g_Window.fontCursor, cross);  // the same constant makes no new cursor
  Window_SetCursor(-23);
  Window_SetCursor(1);
  EXPECT_EQ(Window_GetCursor(), -3);

  Window_SetMouseLocked(true);
  EXPECT_TRUE(Window_GetMouseLocked());
  EXPECT_TRUE(g_Window.mouseLockChanged);
  EXPECT_EQ(g_Window.fontCursor, 0u);
  EXPECT_NE(g_Window.blankCursor, 0u);
  Window_SetMouseLocked(false);
  EXPECT_NE(g_Window.fontCursor, 0u);  // the cross comes back
  EXPECT_EQ(Window_GetCursor(), -3);

  Window_SetCursor(-1);
  EXPECT_EQ(g_Window.fontCursor, 0u);
  g_WindowSettings.showCursor = false;
  Window_SetCursor(-4);
  EXPECT_EQ(Window_GetCursor(), -1);  // the option hides every cursor
  Window_FreeCursors();
  EXPECT_EQ(g_Window.blankCursor, 0u);
}

TEST_F(WindowTest, MonitorCheckKeepsTheDisplayModeUnlessForced) {
  // A size that differs is taken with or without force.
  const int32_t width = g_DisplayWidth;
  g_DisplayWidth = 1;  // as if the window had been on another monitor
  Display_UpdateMonitors(false);
  EXPECT_EQ(g_DisplayWidth, width);
  // A rate that rounds to the same whole number is the same mode: only force
  // stores the measured one.
  const float rate = g_RefreshRate;
  const float near = rate + (std::lround(rate + 0.3f) == std::lround(rate) ? 0.3f : -0.3f);
  g_RefreshRate = near;
  Display_UpdateMonitors(false);
  EXPECT_EQ(g_RefreshRate, near);
  Display_UpdateMonitors(true);
  EXPECT_EQ(g_RefreshRate, rate);
  EXPECT_EQ(g_DisplayWidth, width);
  double* block = nullptr;
  EXPECT_EQ(Display_GetVisibleRects(&block, 0, 0, 100, 100), static_cast<int32_t>(g_Monitors.size()));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[2], 100.0);
  MemoryManager::Free(block);
}

}  // namespace
