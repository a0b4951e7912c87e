// Touch screens through the X input extension: the game window asks for touch
// events, and the touches of a touch screen become fingers on pointer devices
// 0..9 (the first finger the pointer's device). The server here has no touch
// screen, so touches are delivered as the event pump hands them on.
#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/input/input_state.h"
#include "runtime/input/touch_points.h"
#include "runtime/platform/display.h"
#include "runtime/platform/window.h"
#include "runtime/platform/x11_touch.h"

// Xlib last: its macros would clash with the test framework.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace {

class Touches : public ::testing::Test {
 protected:
  void SetUp() override {
    IO_Init();
    IO_StepInput();
  }
  void TearDown() override {
    Touch_Reset();
    IO_Init();
  }
};

TEST_F(Touches, FingersTakeTheLowestFreeDevices) {
  X11Touch_Deliver(TouchEventKind::Begin, 7, 10.7, 20.2, true);
  X11Touch_Deliver(TouchEventKind::Begin, 9, 100, 50, true);
  IO_StepInput();
  EXPECT_TRUE(IO_MouseButtonPressed(1, 0));
  EXPECT_TRUE(IO_MouseButtonHeld(1, 1));
  EXPECT_EQ(g_MouseWindowX[0], 10);
  EXPECT_EQ(g_MouseWindowY[1], 50);
  EXPECT_TRUE(Touch_BeganThisStep());

  // Moves, and the first finger's lift frees device 0 for the next finger.
  X11Touch_Deliver(TouchEventKind::Update, 9, 120, 60, true);
  X11Touch_Deliver(TouchEventKind::End, 7, 11, 21, true);
  IO_StepInput();
  EXPECT_TRUE(IO_MouseButtonReleased(1, 0));
  EXPECT_EQ(g_MouseWindowX[1], 120);
  EXPECT_FALSE(Touch_BeganThisStep());
  X11Touch_Deliver(TouchEventKind::Begin, 11, 5, 5, true);
  IO_StepInput();
  EXPECT_EQ(Touch_DeviceOf(11), 0);
  EXPECT_EQ(Touch_DeviceOf(9), 1);

  // The fingers down, in device order, are the step's touch points, already
  // tested against the virtual keys (marker 0); the rest stay empty.
  EXPECT_EQ(g_TouchPoints[0].x, 5);
  EXPECT_EQ(g_TouchPoints[0].y, 5);
  EXPECT_EQ(g_TouchPoints[1].x, 120);
  EXPECT_EQ(g_TouchPoints[1].y, 60);
  EXPECT_EQ(g_TouchPoints[1].marker, 0);
  EXPECT_EQ(g_TouchPoints[2].x, 0);
  EXPECT_EQ(g_TouchPoints[2].marker, 0);
}

TEST_F(Touches, TouchesOfOtherDevicesAndAnEleventhFingerAreLeftOut) {
  X11Touch_Deliver(TouchEventKind::Begin, 1, 10, 10, false);  // a touchpad's
  IO_StepInput();
  EXPECT_FALSE(IO_MouseButtonHeld(1, 0));
  for (uint32_t id = 100; id < 111; ++id) X11Touch_Deliver(TouchEventKind::Begin, id, 1, 1, true);
  IO_StepInput();
  for (int32_t d = 0; d < kIOMouseDevices; ++d) EXPECT_TRUE(IO_MouseButtonHeld(1, d)) << d;
  EXPECT_EQ(Touch_DeviceOf(110), -1);
  // Its end is ignored too, and a finger's second begin changes nothing.
  X11Touch_Deliver(TouchEventKind::End, 110, 1, 1, true);
  X11Touch_Deliver(TouchEventKind::Begin, 100, 50, 50, true);
  IO_StepInput();
  EXPECT_EQ(Touch_DeviceOf(100), 0);
  EXPECT_EQ(g_MouseWindowX[0], 1);
}

TEST(TouchSelection, TheGameWindowAsksForTouchEvents) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  g_WindowSettings = WindowSettings{};
  g_WindowSettings.windowWidth = 160;
  g_WindowSettings.windowHeight = 120;
  Display_Open(160, 120);
  ASSERT_NE(g_Window.display, nullptr);
  int count = 0;
  XIEventMask* masks = XIGetSelectedEvents(g_Window.display, g_Window.window, &count);
  bool touch = false;
  for (int k = 0; k < count; ++k) {
    touch = touch || (masks[k].mask_len > XI_TouchEnd / 8 && XIMaskIsSet(masks[k].mask, XI_TouchBegin) &&
                      XIMaskIsSet(masks[k].mask, XI_TouchEnd));
  }
  if (masks != nullptr) XFree(masks);
  EXPECT_TRUE(touch);
  Window_Destroy();
}

}  // namespace
