// Display and window builtins on the real X11 window under the test display:
// a table of calls and what they answer, the pacing and vector-sprite settings
// with their clamps, size changes that reach the back buffer at the end of the
// frame, the pointer, and the errors of wrong arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/platform/display.h"
#include "runtime/platform/views.h"
#include "runtime/platform/window.h"
#include "runtime/run/frame.h"
#include "runtime/sprite/vector_draw.h"

// Xlib last: its macros would clash with the test framework.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace builtin_test;

namespace {

// Opens a window and a GL device for each test, calls the builtins by name, and compares the
// answers with the settings, the globals behind them and the X server itself. SetUp resets and
// fills the window settings before Display_Open, because the device is then started on the display
// held in g_Window and the screen is made last. Builtins only request a change of size;
// Run_ConsumeDisplayReset carries it out, so the tests call it themselves. Moves are followed by
// XSync so that the server has handled them before positions are read. Without a DISPLAY the tests
// are skipped.
class DisplayBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    // Timing, vector sprite and window settings outlive a test, and the default values checked
    // below rely on these three resets.
    Run_ResetTiming();
    VectorSprites_Reset();
    Window_ResetSettings();
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    // A second connection keeps a server started without -noreset alive.
    keeper_ = XOpenDisplay(nullptr);
    ASSERT_NE(keeper_, nullptr) << "cannot reach the X display";
    g_WindowSettings.windowWidth = 640;
    g_WindowSettings.windowHeight = 480;
    g_WindowSettings.displayName = "Display Builtins";
    // Drops a size or a reset that an earlier test asked for, so that it is not applied to this
    // window.
    g_NewWindowWidth = g_NewWindowHeight = -1;
    g_GraphicsResetRequested = 0;
    {
      // Captures what opening the window and device writes to the console; the block ends the
      // capture before the test body runs.
      CaptureConsole quiet;
      Display_Open(640, 480);
      ASSERT_TRUE(GR_D3D_Init(g_Window.display, 640, 480, 0));
      Window_CreateScreen(640, 480);
    }
    // The screen size is read through the second connection, not through the builtins, so the
    // expected values do not depend on the code being tested.
    screenW_ = DisplayWidth(keeper_, 0);
    screenH_ = DisplayHeight(keeper_, 0);
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, and then there is no connection to close.
    if (keeper_ != nullptr) XCloseDisplay(keeper_);
    Run_ResetTiming();
    VectorSprites_Reset();
  }
  static double Num(const char* name, std::vector<RValue> args = {}) {
    return RValue_ToReal(Call(name, std::move(args)).get());
  }

  Display* keeper_ = nullptr;
  int screenW_ = 0, screenH_ = 0;
};

struct Case {
  const char* builtin;
  std::vector<double> args;
  double expected;
};

TEST_F(DisplayBuiltins, QueriesAnswerWhatTheWindowAndScreenAre) {
  // The window position follows from centring: on a 1024 x 768 screen a 640 x 480 window would
  // stand at (192, 144).
  const Case cases[] = {
      {"display_get_width", {}, double(screenW_)},
      {"display_get_height", {}, double(screenH_)},
      {"display_get_orientation", {}, 0},
      {"display_set_ui_visibility", {1}, 0},
      {"display_set_windows_alternate_sync", {1}, 0},
      {"window_get_width", {}, 640},
      {"window_get_height", {}, 480},
      {"window_get_x", {}, double((screenW_ - 640) / 2)},  // centred when made
      {"window_get_y", {}, double((screenH_ - 480) / 2)},
      {"window_get_visible", {}, 1},
      {"window_get_fullscreen", {}, 0},
      {"window_get_showborder", {}, 1},
      {"window_get_showicons", {}, 0},
      {"window_get_stayontop", {}, 0},
      {"window_get_sizeable", {}, 0},
      {"window_get_borderless_fullscreen", {}, 0},
      {"window_get_cursor", {}, 0},
      {"window_get_colour", {}, 0},
  };
  for (const Case& c : cases) {
    std::vector<RValue> args;
    for (double a : c.args) args.push_back(Real(a));
    EXPECT_EQ(Num(c.builtin, std::move(args)), c.expected) << c.builtin;
  }
  // The refresh rate depends on the display, so it is only required to be above 0.
  EXPECT_GT(Num("display_get_frequency"), 0.0);
  EXPECT_EQ(Num("display_get_width"), g_DisplayWidth);
  // Controls without effect here leave the result undefined.
  for (const char* name : {"window_minimise", "window_minimize", "window_restore", "window_default"}) {
    // The kind is checked directly, since a conversion to a number would hide the difference
    // between undefined and a real answer.
    EXPECT_EQ(RValue_Kind(Call(name).get()), VALUE_UNDEFINED) << name;
  }
}

TEST_F(DisplayBuiltins, SettersStoreWhatTheGettersReadBack) {
  struct RoundTrip {
    const char* setter;
    std::vector<RValue> args;
    const char* getter;
    double expected;
  };
  // The rows run in order against the same state, and some lean on the ones before: the cursor
  // stays at -3 through the two unknown values only because an earlier row set it. Antialiasing
  // levels are held to 0 to 1, so 2 reads back as 1 and -1 as 0, and a cache limit of -4 becomes
  // 0, while a prune age of -7 is stored as it is.
  RoundTrip cases[] = {
      {"display_set_sleep_margin", {Real(25)}, "display_get_sleep_margin", 25},
      {"display_set_sleep_margin", {Real(-5)}, "display_get_sleep_margin", -5},  // not clamped
      {"draw_set_swf_aa_level", {Real(2)}, "draw_get_swf_aa_level", 1},
      {"draw_set_swf_aa_level", {Real(-1)}, "draw_get_swf_aa_level", 0},
      {"draw_set_swf_aa_level", {Real(0.25)}, "draw_get_swf_aa_level", 0.25},
      {"draw_set_svg_aa_level", {Real(7)}, "draw_get_svg_aa_level", 1},
      {"draw_set_svg_aa_level", {Real(0.5)}, "draw_get_svg_aa_level", 0.5},
      {"vector_sprite_cache_prune_fraction", {Real(3)}, "vector_sprite_cache_get_prune_fraction", 1},
      {"vector_sprite_cache_prune_fraction", {Real(0.5)}, "vector_sprite_cache_get_prune_fraction", 0.5},
      {"vector_sprite_cache_prune_age", {Real(-7)}, "vector_sprite_cache_get_prune_age", -7},
      {"vector_sprite_cache_limit", {Real(1000)}, "vector_sprite_cache_get_limit", 1000},
      {"vector_sprite_cache_limit", {Real(-4)}, "vector_sprite_cache_get_limit", 0},
      {"window_set_colour", {Real(0x123456)}, "window_get_colour", 0x123456},
      {"window_set_color", {Real(0x654321)}, "window_get_color", 0x654321},
      {"window_set_colour", {Real(-1)}, "window_get_colour", 0xFFFFFF},  // low 24 bits
      {"window_set_cursor", {Real(-3)}, "window_get_cursor", -3},
      {"window_set_cursor", {Real(-23)}, "window_get_cursor", -3},  // unknown: ignored
      {"window_set_cursor", {Real(4)}, "window_get_cursor", -3},
      {"window_set_cursor", {Real(-1)}, "window_get_cursor", -1},
      {"window_set_fullscreen", {Real(1)}, "window_get_fullscreen", 1},
      {"window_set_fullscreen", {Real(0)}, "window_get_fullscreen", 0},
      {"window_set_showborder", {Real(0)}, "window_get_showborder", 1},  // no effect here
      {"window_set_stayontop", {Real(1)}, "window_get_stayontop", 0},
      {"window_enable_borderless_fullscreen", {Real(1)}, "window_get_borderless_fullscreen", 0},
  };
  for (RoundTrip& c : cases) {
    // The arguments are moved out of the row, so each row can be used only once.
    Call(c.setter, std::move(c.args));
    EXPECT_EQ(Num(c.getter), c.expected) << c.setter << " -> " << c.getter;
  }
}

TEST_F(DisplayBuiltins, TimingMethodPacesTheFrameAndIgnoresUnknownMethods) {
  // Method 1 with pacing on is the state that Run_ResetTiming leaves.
  EXPECT_EQ(Num("display_get_timing_method"), 1);
  EXPECT_TRUE(g_RunTiming.pacingEnabled);
  Call("display_set_timing_method", {Real(3)});
  EXPECT_EQ(Num("display_get_timing_method"), 1);
  EXPECT_TRUE(g_RunTiming.pacingEnabled);
  Call("display_set_timing_method", {Real(2)});
  // Of the three known methods, 0, 1 and 2, this is the one that turns pacing off.
  EXPECT_EQ(Num("display_get_timing_method"), 2);
  EXPECT_FALSE(g_RunTiming.pacingEnabled);
  Call("display_set_timing_method", {Real(-1)});
  // The unknown -1 must leave method 2 in place. The unknown 3 was tried from method 1, so keeping
  // the current method is told apart from falling back to a fixed one.
  EXPECT_EQ(Num("display_get_timing_method"), 2);
  Call("display_set_timing_method", {Real(0)});
  EXPECT_EQ(Num("display_get_timing_method"), 0);
  EXPECT_TRUE(g_RunTiming.pacingEnabled);

  Call("draw_enable_drawevent", {Real(0)});
  EXPECT_FALSE(g_DrawEventsEnabled);
  // Drawing is switched on again here because the flag is a global that later tests share.
  Call("draw_enable_drawevent", {Real(1)});
  EXPECT_TRUE(g_DrawEventsEnabled);
}

TEST_F(DisplayBuiltins, VectorSpriteCacheFiguresHaveTheirOwnKinds) {
  Held limit = Call("vector_sprite_cache_get_limit");
  // The kind is checked as well as the value, because i32 and i64 below are read straight from the
  // value without a conversion.
  EXPECT_EQ(RValue_Kind(limit.get()), VALUE_INT32);
  EXPECT_EQ(limit->i32, 33554432);
  Held age = Call("vector_sprite_cache_get_oldest_entry_age");
  EXPECT_EQ(RValue_Kind(age.get()), VALUE_INT64);
  EXPECT_EQ(age->i64, -1);  // empty
  EXPECT_EQ(RValue_Kind(Call("vector_sprite_cache_get_used").get()), VALUE_INT32);
  EXPECT_EQ(RValue_Kind(Call("vector_sprite_cache_get_prune_age").get()), VALUE_INT32);
  EXPECT_EQ(Num("vector_sprite_cache_get_prune_age"), 1800);
  // The fraction is held as a float, and 0.01f widened to double is not equal to 0.01, so the
  // expected value needs the suffix.
  EXPECT_EQ(Num("vector_sprite_cache_get_prune_fraction"), 0.01f);
  Held locked = Call("window_mouse_get_locked");
  EXPECT_EQ(RValue_Kind(locked.get()), VALUE_BOOL);
  Call("window_mouse_set_locked", {Real(1)});
  EXPECT_TRUE(RValue_ToBool(Call("window_mouse_get_locked").get()));
  // The pointer lock is released again so that it does not last beyond this test.
  Call("window_mouse_set_locked", {Real(0)});
}

TEST_F(DisplayBuiltins, CaptionReachesTheWindowAndComesBackAsANewString) {
  Call("window_set_caption", {Str("Orvolith: caption")});
  Held caption = Call("window_get_caption");
  EXPECT_EQ(Text(caption), "Orvolith: caption");
  char* name = nullptr;
  // Reads the title back from the X server, not from the stored setting. The assertion guards the
  // comparison below, which needs a name that was really filled in.
  ASSERT_TRUE(XFetchName(g_Window.display, g_Window.window, &name));
  EXPECT_STREQ(name, "Orvolith: caption");
  // Xlib allocated the name, so it has to be released with XFree.
  XFree(name);
  // An empty caption is a caption too.
  Call("window_set_caption", {Str("")});
  EXPECT_EQ(Text(Call("window_get_caption")), "");
}

TEST_F(DisplayBuiltins, SizeChangesReachTheBackBufferAtTheStartOfTheNextFrame) {
  Call("window_set_size", {Real(640), Real(480)});
  EXPECT_EQ(g_GraphicsResetRequested, 0);  // the same size asks for nothing

  Call("window_set_size", {Real(400), Real(300)});
  // The builtin only stores the new size and raises the request count; the window still answers
  // 640 until the request is consumed.
  EXPECT_EQ(g_GraphicsResetRequested, 1);
  EXPECT_EQ(Num("window_get_width"), 640);  // until the next frame starts
  {
    CaptureConsole quiet;
    // With the count at 1 this call performs the reset and brings the count down to 0.
    Run_ConsumeDisplayReset();
  }
  EXPECT_EQ(g_GraphicsResetRequested, 0);
  EXPECT_EQ(Num("window_get_width"), 400);
  EXPECT_EQ(Num("window_get_height"), 300);
  // Waits until the server has handled the resize; without it the attributes could still show the
  // old size.
  XSync(g_Window.display, False);
  XWindowAttributes attributes{};
  XGetWindowAttributes(g_Window.display, g_Window.window, &attributes);
  EXPECT_EQ(attributes.width, 400);
  EXPECT_EQ(attributes.height, 300);

  // display_reset asks for the same reset; a count above 1 waits a frame more.
  // The reset frees every surface and clears the back buffer.
  const double surface = Num("surface_create", {Real(16), Real(16)});
  // Red is drawn so that the black pixel read at the end can only come from the reset.
  Call("draw_clear", {Real(0x0000FF)});
  Call("display_reset", {Real(0), Real(0)});
  EXPECT_EQ(g_GraphicsResetRequested, 1);
  // With the count at 2, the first call merely lowers it to 1 and the surface still exists; the
  // second call does the reset and the surface is gone.
  g_GraphicsResetRequested = 2;
  Run_ConsumeDisplayReset();
  EXPECT_EQ(g_GraphicsResetRequested, 1);
  EXPECT_EQ(Num("surface_exists", {Real(surface)}), 1);
  {
    CaptureConsole quiet;
    Run_ConsumeDisplayReset();
  }
  EXPECT_EQ(g_GraphicsResetRequested, 0);
  EXPECT_EQ(Num("surface_exists", {Real(surface)}), 0);
  EXPECT_EQ(Num("draw_getpixel", {Real(5), Real(5)}), 0);
}

TEST_F(DisplayBuiltins, PositionCentreAndRectangleMoveTheWindow) {
  Call("window_set_position", {Real(100), Real(50)});
  XSync(g_Window.display, False);
  EXPECT_EQ(Num("window_get_x"), 100);
  EXPECT_EQ(Num("window_get_y"), 50);

  // Captures from here to the end of the test. It starts after the first move, so at the
  // comparison below the text holds just the line written by window_center.
  CaptureConsole console;
  Call("window_center");
  XSync(g_Window.display, False);
  const int x = (screenW_ - 640) / 2;
  const int y = (screenH_ - 480) / 2;
  EXPECT_EQ(Num("window_get_x"), x);
  EXPECT_EQ(Num("window_get_y"), y);
  EXPECT_EQ(console.text, "WindowCentre: " + std::to_string(x) + "," + std::to_string(y) + "\n");

  // Full screen keeps the window where it is.
  Call("window_set_fullscreen", {Real(1)});
  Call("window_set_position", {Real(10), Real(10)});
  XSync(g_Window.display, False);
  // The move to (10, 10) was ignored, so x is still the centred position.
  EXPECT_EQ(Num("window_get_x"), x);
  // Full screen has to end first, or the rectangle below would not move the window either.
  Call("window_set_fullscreen", {Real(0)});

  Call("window_set_rectangle", {Real(20), Real(30), Real(320), Real(200)});
  XSync(g_Window.display, False);
  EXPECT_EQ(Num("window_get_x"), 20);
  EXPECT_EQ(Num("window_get_y"), 30);
  // The rectangle moves the window at once, but its size only waits in these two globals, as with
  // window_set_size.
  EXPECT_EQ(g_NewWindowWidth, 320);
  EXPECT_EQ(g_NewWindowHeight, 200);
}

TEST_F(DisplayBuiltins, VisibleRectsClipTheRectangleToEachMonitor) {
  // Monitor bounds name the last pixel, so a 1024 x 768 screen gives 0,0,1023,767.
  const std::string bounds = "0,0," + std::to_string(screenW_ - 1) + "," + std::to_string(screenH_ - 1);
  // The answer holds eight numbers for each monitor, the clipped rectangle and then the bounds, so
  // the expected texts below fit only a single monitor.
  ASSERT_EQ(g_Monitors.size(), 1u);  // the test server has one screen
  Held inside = Call("window_get_visible_rects", {Real(10), Real(20), Real(100), Real(200)});
  EXPECT_EQ(Items(inside), "10,20,100,200," + bounds);
  // The arguments are edges, not a position and a size: left -50 and top -60 are pulled up to 0,
  // right 100000 drops to the last column, and bottom 100 stays.
  Held across = Call("window_get_visible_rects", {Real(-50), Real(-60), Real(100000), Real(100)});
  EXPECT_EQ(Items(across), "0,0," + std::to_string(screenW_ - 1) + ",100," + bounds);
  // A rectangle off every monitor: zeros, then the monitor's bounds.
  Held outside = Call("window_get_visible_rects", {Real(-300), Real(-300), Real(-100), Real(-100)});
  EXPECT_EQ(Items(outside), "0,0,0,0," + bounds);
  // Fractional edges are kept: a rectangle ending half a pixel past the
  // monitor's left edge still overlaps it.
  Held fractional = Call("window_get_visible_rects", {Real(-10.5), Real(10.25), Real(0.5), Real(20.75)});
  EXPECT_EQ(Items(fractional), "0,10.25,0.5,20.75," + bounds);
  // Edges past any whole number, or no number at all.
  Held huge = Call("window_get_visible_rects", {Real(-1e300), Real(5), Real(1e300), Real(6)});
  EXPECT_EQ(Items(huge), "0,5," + std::to_string(screenW_ - 1) + ",6," + bounds);
  Held nan = Call("window_get_visible_rects", {Real(std::nan("")), Real(0), Real(100), Real(100)});
  // A left edge that is not a number is treated like a rectangle off the monitor and gives zeros.
  EXPECT_EQ(Items(nan), "0,0,0,0," + bounds);
}

TEST_F(DisplayBuiltins, PointerMovesOnTheScreenAndInTheWindow) {
  // Pointer moves are allowed only while the window has the focus.
  g_Window.hasFocus = false;
  Call("display_mouse_set", {Real(30), Real(40)});
  // The flag is written directly, so the test does not wait for a focus event from the server.
  g_Window.hasFocus = true;
  Call("display_mouse_set", {Real(33), Real(44)});
  XSync(g_Window.display, False);
  EXPECT_EQ(Num("display_mouse_get_x"), 33);
  EXPECT_EQ(Num("display_mouse_get_y"), 44);

  Call("window_mouse_set", {Real(5), Real(6)});
  XSync(g_Window.display, False);
  // Window coordinates are offset by the window's position, so (5, 6) lands five right of and six
  // below it on the screen.
  EXPECT_EQ(Num("display_mouse_get_x"), Num("window_get_x") + 5);
  EXPECT_EQ(Num("display_mouse_get_y"), Num("window_get_y") + 6);
}

TEST_F(DisplayBuiltins, WrongArgumentsRaiseTheGettersErrors) {
  struct ErrorCase {
    const char* builtin;
    std::vector<RValue> args;
    // An empty text means that the call must raise no error.
    const char* error;
  };
  // Arguments are counted from 1 in the messages, and one left out is reported as undefined:
  // display_mouse_set with a single argument complains about argument 2.
  ErrorCase cases[] = {
      {"window_set_size", {Str("wide"), Real(10)},
       "window_set_size argument 1 incorrect type (string) expecting a Number (QkGI32)"},
      {"display_set_sleep_margin", {Str("x")},
       "display_set_sleep_margin argument 1 incorrect type (string) expecting a Number (QkGI32)"},
      {"window_set_caption", {Real(5)}, ""},  // a number is written as its text,
      {"window_set_cursor", {Str("hand")},
       "window_set_cursor argument 1 incorrect type (string) expecting a Number (QkGI32)"},
      {"display_mouse_set", {Real(1)},
       "display_mouse_set argument 2 incorrect type (undefined) expecting a Number (QkGI32)"},
      {"window_get_visible_rects", {Real(0), Real(0), Str("a"), Real(1)},
       "window_get_visible_rects argument 3 incorrect type (string) expecting a Number (QkGR)"},
      {"window_set_caption", {Str("fine")}, ""},
      {"window_view_mouse_set", {Real(0), Real(1), Real(2)}, ""},
  };
  for (ErrorCase& c : cases) EXPECT_EQ(ErrorOf(c.builtin, std::move(c.args)), c.error) << c.builtin;
  // The last caption row of the table must have taken effect, replacing the one written from the
  // number 5.
  EXPECT_EQ(Text(Call("window_get_caption")), "fine");
}

}  // namespace

#include "support/xlib_words_end.h"
