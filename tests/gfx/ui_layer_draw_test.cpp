// UI layers drawn in a running room: the objects of a GUI-space layer's elements
// appear in the window where the layout placed them, a hidden layer draws
// nothing, and a layer offset moves everything on it at the next frame.
#include <gtest/gtest.h>

#include "gfx_test_support.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/surface.h"
#include "runtime/io/gui_display.h"
#include "runtime/platform/command_line.h"
#include "runtime/run/frame.h"
#include "runtime/run/room.h"
#include "runtime/run/room_draw.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/ui/flexpanel_nodes.h"
#include "runtime/ui/layer/uilayer_registry.h"
#include "runtime/ui/layer/uilayer_room.h"
#include "runtime/ui/layer/uilr_reader.h"
#include "support/loaded_game.h"
#include "tools/builder/builder.h"

using gfxtest::Pixel;

namespace {

constexpr uint32_t kBadge = 0x20C040FFu;  // 0xRRGGBBAA

uint32_t UiWindowRGB(int x, int y) {
  const uint32_t p = Pixel(x, y);
  return (uint32_t(gfxtest::Channel(p, 0)) << 16) | (uint32_t(gfxtest::Channel(p, 1)) << 8) | gfxtest::Channel(p, 2);
}

class UILayerDraw : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped()) return;
    gfxtest::PrepareRoomRun();
    kw::uilayer::UILayer_InstallHooks();
  }
  void TearDown() override {
    if (m_game.loaded) m_game.Unload();
    kw::uilayer::UILayer_RemoveHooks();
    kw::uilayer::UILayer_DestroyAll();
    UILR_Forget();
    FlexPanel_Shutdown();
    gfxtest::ForgetRoomRun();
    GuiDisplay_Reset();
    GLTest::TearDown();
  }
  // A black room and one GUI layer: a 16 x 16 badge sprite in a panel 100 from
  // the left and 50 from the top.
  void Start(int32_t visible) {
    orvbuild::GameFileBuilder b;
    b.header().project = "UILayerDraw";
    b.header().window_width = gfxtest::kWidth;
    b.header().window_height = gfxtest::kHeight;
    orvbuild::Placeholder look(orvbuild::Shape::Rect);
    look.colour = kBadge;
    look.marker = false;
    b.add_sprite(0, "spr_badge", 16, 16, 1, look);
    orvbuild::Room& r = b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
    r.add_layer("Background", 1, gamedata::LAYER_BACKGROUND, 100).bg_colour = 0xFF000000u;
    orvbuild::UilrNode badge;
    badge.type = 5;
    badge.asset = 0;
    orvbuild::UilrNode panel;
    panel.type = 1;
    panel.style.sizes[0] = {40, 1};
    panel.style.sizes[1] = {40, 1};
    panel.style.margin[0] = {100, 1};
    panel.style.margin[2] = {50, 1};
    panel.style.flexShrink = 0;
    panel.children = {badge};
    orvbuild::UilrNode gui;
    gui.name = "hud";
    gui.visible = visible;
    gui.children = {panel};
    b.add_ui_layer(gui);
    ASSERT_TRUE(m_game.Load(b.build()));
    ASSERT_TRUE(m_game.Start());
  }
  void Draw() {
    Room_Draw();
    Graphics::Flush();
  }
  LoadedGame m_game;
};

TEST_F(UILayerDraw, ElementsAppearWhereTheLayoutPutThem) {
  if (IsSkipped()) return;
  Start(1);
  Draw();
  EXPECT_EQ(UiWindowRGB(100, 50), 0x20C040u);
  EXPECT_EQ(UiWindowRGB(115, 65), 0x20C040u);
  EXPECT_EQ(UiWindowRGB(99, 50), 0x000000u);
  EXPECT_EQ(UiWindowRGB(116, 66), 0x000000u);
  // The layer's x offset moves it at the next frame.
  kw::uilayer::UILayer_Registry()[0]->offsetX = 30;
  Draw();
  EXPECT_EQ(UiWindowRGB(100, 50), 0x000000u);
  EXPECT_EQ(UiWindowRGB(130, 50), 0x20C040u);
}

TEST_F(UILayerDraw, AHiddenLayerDrawsNothing) {
  if (IsSkipped()) return;
  Start(0);
  Draw();
  EXPECT_EQ(UiWindowRGB(108, 58), 0x000000u);
}

}  // namespace
