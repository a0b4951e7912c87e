// The level HUD on the live device: the clock face is drawn where the HUD's
// layout puts it once the title card is over, and only while the HUD is shown.
#include "game/game_device.h"
#include "game/level/level_fixture.h"

namespace {

using gametest::LevelTest;
namespace lv = game::level;

class LevelHudOnDevice : public LevelTest {
 protected:
  void SetUp() override {
    if (!gametest::EnsureGameDevice()) GTEST_SKIP() << "no X display";
    LevelTest::SetUp();
    if (HasFatalFailure()) return;
    gametest::ResetGameDevice();
    Client().udp_timeout = 300;
    game::global.player = kwl::Noone();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    LevelTest::TearDown();
  }
  // Whether the HUD's frame leaves a pixel of the clock face's lower half lit.
  bool ClockDrawn(bool showHud) {
    gametest::ResetGameDevice();
    CInstance* level = Make(lv::object::obj_level);
    lv::Level(level).titleCard = 30;
    game::global.showHud = showHud;
    kwl_Object_obj_level_Draw_64(level, level);
    const uint32_t p = gametest::DevicePixel(260, 20);
    Instance_Destroy(level);
    return (p & 0xFFFFFFu) != 0;
  }
};

TEST_F(LevelHudOnDevice, TheClockFaceIsDrawnOnlyWhileTheHudIsShown) {
  EXPECT_TRUE(ClockDrawn(true));
  EXPECT_FALSE(ClockDrawn(false));
}

}  // namespace
