// The letterbox and the conversions between window pixels, view ports and room
// coordinates (no display needed).
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/gfx/camera.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/views.h"
#include "runtime/platform/window.h"
#include "runtime/run/runner_data.h"

namespace {

struct Letterbox {
  int32_t left, top, right, bottom;
};

// Design size, window size and the letterbox flags; the room and views come later.
class ViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ViewTable_Init();
    g_KeepAspectRatio = false;
    g_PortScaleX = g_PortScaleY = 1.0f;
    SetWindow(1280, 720, 1280, 720);
    g_RunRoom = nullptr;
    std::memset(g_MouseWindowX, 0, sizeof g_MouseWindowX);
    std::memset(g_MouseWindowY, 0, sizeof g_MouseWindowY);
  }
  void TearDown() override {
    g_RunRoom = nullptr;
    for (int32_t id = 0; id < 4; ++id) g_CameraManager->DestroyCamera(id);
    g_WindowSettings = WindowSettings{};
  }

  static void SetWindow(int32_t designWidth, int32_t designHeight, int32_t width, int32_t height) {
    g_WindowSettings.windowWidth = designWidth;
    g_WindowSettings.windowHeight = designHeight;
    g_DeviceWidth = g_ClientWidth = width;
    g_DeviceHeight = g_ClientHeight = height;
  }

  // Room view j and table slot j with the same port, drawn to the screen unless a
  // surface is given.
  void AddView(int32_t j, float px, float py, float pw, float ph, int32_t surface = -1, int32_t camera = -1) {
    views_[j].visible = true;
    views_[j].surfaceId = surface;
    views_[j].cameraId = camera;
    room_.views[j] = &views_[j];
    ViewTable_Set(j, surface, camera, px, py, pw, ph, 0, 0, pw, ph, 0);
    g_RunRoom = &room_;
  }

  static Letterbox GetLetterbox() {
    Letterbox box{};
    Window_GetLetterbox(&box.left, &box.top, &box.right, &box.bottom);
    return box;
  }

  CRoom room_;
  CView views_[8];
};

// An orthographic camera showing the room area (x, y, w, h), y down.
void SetOrthoCamera(CCamera& camera, float x, float y, float w, float h) {
  camera.SetViewX(x);
  camera.SetViewY(y);
  camera.SetViewWidth(w);
  camera.SetViewHeight(h);
  camera.BuildMatricesFromView();
}

TEST_F(ViewsTest, LetterboxFitsTheDesignIntoTheWindow) {
  struct Case {
    bool keep, inUse;
    int32_t designW, designH, windowW, windowH;
    Letterbox expected;
  };
  const Case cases[] = {
      {true, true, 1280, 720, 1024, 768, {0, 96, 1024, 672}},     // taller window: bars above and below
      {false, true, 1280, 720, 1024, 768, {0, 0, 1024, 768}},     // keep-aspect off
      {true, false, 1280, 720, 1024, 768, {0, 0, 1024, 768}},     // no application surface this frame
      {true, true, 800, 600, 1920, 1080, {240, 0, 1680, 1080}},   // wider window: bars left and right
      {true, true, 640, 480, 1280, 960, {0, 0, 1280, 960}},       // same aspect
      {true, true, 0, 0, 800, 600, {0, 0, 800, 600}},             // design of no size
  };
  for (const Case& c : cases) {
    g_KeepAspectRatio = c.keep;
    g_ApplicationSurfaceInUse = c.inUse;
    SetWindow(c.designW, c.designH, c.windowW, c.windowH);
    const Letterbox box = GetLetterbox();
    EXPECT_EQ(box.left, c.expected.left) << c.designW << "x" << c.designH << " in " << c.windowW << "x" << c.windowH;
    EXPECT_EQ(box.top, c.expected.top) << c.designW << "x" << c.designH << " in " << c.windowW << "x" << c.windowH;
    EXPECT_EQ(box.right, c.expected.right) << c.designW << "x" << c.designH << " in " << c.windowW << "x" << c.windowH;
    EXPECT_EQ(box.bottom, c.expected.bottom) << c.designW << "x" << c.designH << " in " << c.windowW << "x" << c.windowH;
  }
}

TEST_F(ViewsTest, WindowPixelsMapToPortPixelsThroughLetterboxAndPortScale) {
  struct Case {
    bool keep;
    float scaleX, scaleY;
    int32_t x, y, portX, portY;
  };
  // 1280 x 720 design in a 1024 x 768 window: bars of 96 pixels above and below.
  const Case cases[] = {
      {true, 1, 1, 0, 96, 0, 0},
      {true, 1, 1, 512, 384, 640, 360},
      {true, 1, 1, 1024, 672, 1280, 720},
      {true, 1, 1, 100, 50, 125, -57},     // inside the bar: negative, truncated toward zero
      {false, 1, 1, 512, 384, 640, 360},   // stretched: 1.25 x 0.9375
      {true, 2, 0.5f, 512, 384, 320, 720},
  };
  for (const Case& c : cases) {
    SetWindow(1280, 720, 1024, 768);
    g_KeepAspectRatio = c.keep;
    g_PortScaleX = c.scaleX;
    g_PortScaleY = c.scaleY;
    EXPECT_EQ(Window_WindowToPortX(c.x), c.portX) << c.x << "," << c.y;
    EXPECT_EQ(Window_WindowToPortY(c.y), c.portY) << c.x << "," << c.y;
  }
}

TEST_F(ViewsTest, WindowOfNoSizeMapsToZeroInsteadOfOverflowing) {
  SetWindow(1280, 720, 0, 0);
  EXPECT_EQ(Window_WindowToPortX(10), 0);
  EXPECT_EQ(Window_WindowToPortY(0), 0);
  AddView(0, 0, 0, 1280, 720);
  room_.width = 100;
  room_.height = 100;
  g_RunRoom->views[0]->visible = false;  // no candidate: the room-size path divides by the client size
  int32_t x = -1;
  int32_t y = -1;
  Window_ScreenToRoom(10, 10, &x, &y, true);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST_F(ViewsTest, ViewTableCountsVisibleSlots) {
  ViewTable_Set(3, -1, -1, 0, 0, 10, 10, 0, 0, 10, 10, 0);
  ViewTable_Set(3, -1, -1, 0, 0, 20, 20, 0, 0, 20, 20, 0);
  ViewTable_Set(31, -1, -1, 0, 0, 20, 20, 0, 0, 20, 20, 0);
  ViewTable_Set(32, -1, -1, 0, 0, 20, 20, 0, 0, 20, 20, 0);
  ViewTable_Set(-1, -1, -1, 0, 0, 20, 20, 0, 0, 20, 20, 0);
  EXPECT_EQ(g_ViewTable.visibleCount, 2);
  EXPECT_EQ(g_ViewTable.slots[3].portWidth, 20.0f);
  ViewTable_Clear(3);
  ViewTable_Clear(3);
  ViewTable_Clear(40);
  EXPECT_EQ(g_ViewTable.visibleCount, 1);
  EXPECT_FALSE(g_ViewTable.slots[3].visible);
  ViewTable_Init();
  EXPECT_EQ(g_ViewTable.visibleCount, 0);
  EXPECT_TRUE(g_ApplicationSurfaceEnabled);
  EXPECT_TRUE(g_ApplicationSurfaceInUse);
}

TEST_F(ViewsTest, FindViewAtPrefersTheHigherViewAndSkipsSurfaceViews) {
  EXPECT_EQ(Window_FindViewAt(10, 10), -1);  // no room
  AddView(0, 0, 0, 640, 480);
  AddView(1, 0, 0, 640, 480);
  EXPECT_EQ(Window_FindViewAt(10, 10), 1);
  EXPECT_EQ(Window_FindViewAt(700, 10), -1);  // outside every port
  EXPECT_EQ(Window_FindViewAt(640, 10), -1);  // right edge is outside

  views_[1].surfaceId = 3;  // draws to a surface: never under the mouse
  EXPECT_EQ(Window_FindViewAt(10, 10), 0);
  views_[0].visible = false;  // disabled in the room
  EXPECT_EQ(Window_FindViewAt(10, 10), -1);
}

TEST_F(ViewsTest, FindViewUnderPointReturnsTheRoomViewAndItsConversion) {
  AddView(0, 0, 0, 640, 720);
  AddView(2, 640, 0, 640, 720);
  int32_t x = -1;
  int32_t y = -1;
  EXPECT_EQ(Window_FindViewUnderPoint(700, 20, &x, &y, false), &views_[2]);
  EXPECT_EQ(x, 60);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(Window_FindViewUnderPoint(100, 30, &x, &y, false), &views_[0]);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 30);
}

TEST_F(ViewsTest, ScreenToRoomWithBarsOnBothSidesTestsTheSamePortPoint) {
  // 1280 x 720 in 1280 x 960: bars of 120 above and below; two side-by-side views.
  SetWindow(1280, 720, 1280, 960);
  g_KeepAspectRatio = true;
  AddView(0, 640, 0, 640, 720);
  AddView(1, 0, 0, 640, 720);
  int32_t x = -1;
  int32_t y = -1;
  Window_ScreenToRoom(960, 480, &x, &y, false);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 360);
  EXPECT_EQ(Window_FindViewAt(960, 480), 0);
  // Held by no port: the conversion through the lowest candidate stands.
  Window_ScreenToRoom(960, 50, &x, &y, false);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, -70);
}

TEST_F(ViewsTest, ScreenToRoomWithoutViewsOrRoom) {
  SetWindow(1280, 720, 1024, 768);
  g_KeepAspectRatio = true;
  int32_t x = -1;
  int32_t y = -1;
  Window_ScreenToRoom(100, 196, &x, &y, true);  // no room: letterbox offsets only
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 100);

  room_.width = 2560;
  room_.height = 1440;
  g_RunRoom = &room_;  // no candidate view: scaled to the room
  Window_ScreenToRoom(512, 384, &x, &y, true);
  EXPECT_EQ(x, 1280);
  EXPECT_EQ(y, 720);
}

TEST_F(ViewsTest, ViewToRoomThroughPortAndCamera) {
  CCamera& camera = *new CCamera;  // the manager's once added
  // Matrices built for another area; the view moved since, so they are stale.
  SetOrthoCamera(camera, 0, 0, 10, 10);
  camera.SetViewX(1024);
  camera.SetViewY(2048);
  camera.SetViewWidth(256);
  camera.SetViewHeight(128);
  camera.MarkDirty();
  g_CameraManager->AddCamera(&camera, 1);
  SetWindow(1280, 720, 1280, 720);
  AddView(0, 100, 50, 640, 480, -1, 1);

  int32_t x = -1;
  int32_t y = -1;
  Window_ViewToRoom(0, 150, 80, &x, &y, false);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 30);

  Window_ViewToRoom(0, 420, 290, &x, &y, true);  // centre of the port
  EXPECT_EQ(x, 1152);
  EXPECT_EQ(y, 2112);
  EXPECT_FALSE(camera.NeedsMatrixUpdate());

  Window_ViewToRoom(0, 100, 50, &x, &y, true);  // top-left corner of the port
  EXPECT_EQ(x, 1024);
  EXPECT_EQ(y, 2048);
  g_CameraManager->DestroyCamera(1);
}

TEST_F(ViewsTest, ViewToRoomWritesNothingForHiddenOrEmptyViews) {
  AddView(0, 0, 0, 0, 480);
  int32_t x = -7;
  int32_t y = -7;
  Window_ViewToRoom(0, 10, 10, &x, &y, false);  // no port width
  Window_ViewToRoom(5, 10, 10, &x, &y, false);  // hidden slot
  Window_ViewToRoom(32, 10, 10, &x, &y, false);
  Window_ViewToRoom(-1, 10, 10, &x, &y, false);
  EXPECT_EQ(x, -7);
  EXPECT_EQ(y, -7);
}

TEST_F(ViewsTest, RoomToViewProjectsThroughTheCamera) {
  CCamera& camera = *new CCamera;  // the manager's once added
  SetOrthoCamera(camera, 1024, 2048, 256, 128);
  g_CameraManager->AddCamera(&camera, 2);
  AddView(0, 100, 50, 640, 480, -1, 2);
  g_ViewTable.slots[0].viewWidth = 256;
  g_ViewTable.slots[0].viewHeight = 128;

  int32_t x = 0;
  int32_t y = 0;
  Window_RoomToView(0, &x, &y, 1152, 2112);
  EXPECT_EQ(x, 420);
  EXPECT_EQ(y, 290);

  Window_RoomToView(5, &x, &y, 12.6, -3.7);  // hidden slot: the rounded room position
  EXPECT_EQ(x, 13);
  EXPECT_EQ(y, -4);
  g_CameraManager->DestroyCamera(2);  // no camera: likewise
  Window_RoomToView(0, &x, &y, 7.2, 8.9);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 9);
}

TEST_F(ViewsTest, DeviceAndViewMouse) {
  g_MouseWindowX[0] = 150;
  g_MouseWindowY[0] = 80;
  g_MouseWindowX[3] = 40;
  g_MouseWindowY[3] = 41;
  EXPECT_EQ(Window_DeviceMouseRoomX(10), 0);
  EXPECT_EQ(Window_DeviceMouseRoomY(-1), 0);
  EXPECT_EQ(Window_DeviceMouseRoomX(3), 40);  // no room: window pixels
  EXPECT_EQ(Window_DeviceMouseRoomY(3), 41);
  EXPECT_EQ(Window_GetMouseX(), 150);
  EXPECT_EQ(Window_GetMouseY(), 80);

  AddView(0, 100, 50, 640, 480);
  EXPECT_EQ(Window_DeviceMouseRoomX(0), 50);
  EXPECT_EQ(Window_DeviceMouseRoomY(0), 30);
  EXPECT_EQ(Window_ViewMouseX(0), 50);
  EXPECT_EQ(Window_ViewMouseY(0), 30);
  EXPECT_EQ(Window_ViewMouseX(6), 150);  // hidden view: the window position
}

TEST_F(ViewsTest, CaptionColourAndLimitsAreStored) {
  Window_SetCaption(nullptr, true);
  EXPECT_STREQ(Window_GetCaption(), "");
  Window_SetCaption("Héllo", false);
  EXPECT_STREQ(Window_GetCaption(), "Héllo");
  Window_SetColour(0x123456);
  EXPECT_EQ(Window_GetColour(), 0x123456u);
  Window_SetColour(0x80ABCDEF);
  EXPECT_EQ(Window_GetColour(), 0xABCDEFu);
  Window_SetMinWidth(10);
  Window_SetMaxHeight(20);
  EXPECT_EQ(Window_GetMinWidth(), 10);
  EXPECT_EQ(Window_GetMaxHeight(), 20);
}

}  // namespace
