// The selected server button's region caption, drawn on the live device in the
// game's sprite font: measured first, then centred on x = 240.
#include "menu_scene.h"

#include <vector>

#include "../game_device.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/run/event.h"

namespace gametest {
namespace {

using game::menu::obj_menu_serverbutton;

struct ServerButton : game::menu::Widget {
  using Widget::Widget;
  Field<"region"> region{*this};
  Field<"timer"> timer{*this};
};

constexpr int32_t kDrawEvent = 8;
constexpr int kViewLeft = 200, kViewTop = 200;  // the device shows the room from here

class MenuCaptionTest : public MenuTest {
 protected:
  void SetUp() override {
    if (!EnsureGameDevice()) GTEST_SKIP() << "no X display";
    MenuTest::SetUp();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    MenuTest::TearDown();
  }
  // The button drawn alone, selected, with that caption.
  static std::vector<uint32_t> Picture(CInstance* button, const char* region) {
    const ServerButton b(button);
    b.region = region;
    b.timer = 0;
    ResetGameDevice();
    GR_D3D_SetView(float(kViewLeft), float(kViewTop), kDeviceWidth, kDeviceHeight, 0);
    Instance_PerformEvent(button, button, kDrawEvent, 0);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 120; ++x) pixels.push_back(DevicePixel(x, y));
    }
    return pixels;
  }
};

TEST_F(MenuCaptionTest, TheRegionNameIsCentredUnderTheServers) {
  Tap(kEnter);  // the join page
  ASSERT_TRUE(LayerVisible("JoinGame"));
  CInstance* button = nullptr;
  for (int row = 0; row < 3 && button == nullptr; ++row) button = WidgetAt(obj_menu_serverbutton, 1, row);
  ASSERT_NE(button, nullptr);
  const ServerButton b(button);
  Menu().bSelected = b.bid.value();
  Menu().bSelectedColumn = b.bcolumn.value();
  // What the caption adds to the picture: the columns it lights.
  const std::vector<uint32_t> with = Picture(button, "abcdefgh");  // 48 pixels wide
  const std::vector<uint32_t> without = Picture(button, "");
  int first = -1, last = -1;
  for (size_t k = 0; k < with.size(); ++k) {
    if (with[k] == without[k]) continue;
    const int x = kViewLeft + int(k % 120);
    if (first < 0 || x < first) first = x;
    last = std::max(last, x);
  }
  ASSERT_GE(first, 0) << "no caption drawn";
  // Centred: 216 to 264 give or take the glyphs' own margins (left-aligned at
  // 240 it would reach 288).
  EXPECT_NEAR((first + last) / 2.0, 240, 4) << first << ".." << last;
  EXPECT_NEAR(last - first, 48, 6);
}

}  // namespace
}  // namespace gametest
