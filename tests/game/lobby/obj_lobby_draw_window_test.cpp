// The lobby screen drawn on the live device and read back: the vote's three
// thumbnails with only the one under the cursor bright before voting and all
// dark after it, and the chat box of the gathering screen.
#include "game/game_device.h"
#include "game/lobby/lobby_fixture.h"

void kwl_Object_obj_lobby_Draw_0(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
using kwl::Value;

int Brightness(uint32_t rgba) { return ChannelOf(rgba, 0) + ChannelOf(rgba, 1) + ChannelOf(rgba, 2); }

class LobbyWindow : public LobbyTest {
 protected:
  void SetUp() override {
    if (!EnsureGameDevice()) GTEST_SKIP() << "no X display";
    LobbyTest::SetUp();
    ResetGameDevice();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    LobbyTest::TearDown();
  }
  void DrawScreen() {
    ResetGameDevice();
    CInstance* lobby = Instance_Resolve(game::object::obj_lobby);
    Run([&] {
      kwl_Object_obj_lobby_Draw_0(lobby, lobby);
      return Value();
    });
  }
};

TEST_F(LobbyWindow, OnlyTheMapUnderTheCursorIsBrightUntilTheVoteIsCast) {
  Deliver(Entered());
  Deliver(VoteStarts(4, 9, 20));
  const game::lobby::Lobby l = Controller();
  l.mapFade = 1;
  l.mapOff = 0;
  // Points inside the first and second thumbnails (x 16 and 179, top 78, 123 x 70).
  const int y = 120, left = 60, middle = 230;
  l.mapChosen = 1;
  DrawScreen();
  const int leftBefore = Brightness(DevicePixel(left, y)), middleBefore = Brightness(DevicePixel(middle, y));
  EXPECT_GT(leftBefore, 0);
  EXPECT_GT(middleBefore, 2 * leftBefore);
  l.mapChose = true;
  DrawScreen();
  EXPECT_LT(Brightness(DevicePixel(middle, y)), middleBefore / 2);
  EXPECT_GT(Brightness(DevicePixel(middle, y)), 0);
}

TEST_F(LobbyWindow, TheGatheringScreenDrawsItsChatBox) {
  DrawScreen();
  EXPECT_GT(Brightness(DevicePixel(100, 220)), 0);
  EXPECT_EQ(Brightness(DevicePixel(100, 200)), 0);
}

}  // namespace
