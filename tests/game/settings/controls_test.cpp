// The controls object: the HUD key acts only during a match, the full-screen
// key switches the window mode and back and saves it, and every room start
// chooses the on-screen controls of the room.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../game_session.h"
#include "game/globals/globals.h"
#include "game/settings/settings.h"
#include "runtime/input/input_state.h"
#include "runtime/run/frame.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/variable_access.h"

namespace {

class ControlsTest : public gametest::GameTest {
 protected:
  void Press(int key) {
    // Down for one step, as the other scene tests tap a key.
    IO_KeyDownCode(key);
    IO_StepInput();
    IO_KeyUpCode(key);
    Run_Step();
    IO_StepInput();
    Run_Step();
  }
  static double ConfigNumber(const kwl::Field<"screenMode">& f) { return f.num().real(); }
  std::string SavedText() {
    std::ifstream in(m_session.SaveArea() + "/1.bson", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return game::settings::DecodeSettingsBytes(bytes);
  }
};

constexpr int kKeyH = 72;
constexpr int kKeyF4 = 115;

TEST_F(ControlsTest, TheHudKeyActsOnlyDuringAMatch) {
  // The start room's logo would leave for the menu at any key: it goes first.
  CInstance* logo = Instance_Resolve(132);
  ASSERT_NE(logo, nullptr);
  Instance_Destroy(logo);
  Run_ProcessDeferred();
  game::global.KeyHide = kKeyH;  // rebound
  ASSERT_TRUE(game::global.showHud);
  Press(kKeyH);
  EXPECT_TRUE(game::global.showHud) << "outside a match";
  Instance_CreateDepth(123, 0, nullptr, nullptr, 0, 0);  // obj_level: a match runs
  Run_ProcessDeferred();
  Press(kKeyH);
  EXPECT_FALSE(game::global.showHud);
  Press(kKeyH);
  EXPECT_TRUE(game::global.showHud);
}

// (Leaving full screen again reads the window's state, which a headless run
// does not keep; the window test covers the window.)
TEST_F(ControlsTest, TheFullScreenKeyEntersFullScreenAndSavesIt) {
  const game::settings::Config config(kwl::Place::Target(game::settings::obj_config));
  config.screenMode = 2;
  Press(kKeyF4);
  EXPECT_EQ(ConfigNumber(config.screenMode), 3);
  EXPECT_NE(SavedText().find("\"screenMode\":3.0"), std::string::npos) << SavedText();
  KwlValue scratch;
  CInstance* controls = Instance_Resolve(game::settings::obj_controls);
  ASSERT_NE(controls, nullptr);
  const kwl::Value previous =
      kwl::Value::Of(*kwl::Place::Self(controls).Peek(kwl::kVar<"prevScreenMode">, &scratch));
  EXPECT_EQ(previous.num().real(), 2);
}

TEST_F(ControlsTest, EachRoomChoosesItsOnScreenControls) {
  struct Case {
    int room;
    bool joystick, buttons;
  };
  const Case cases[] = {{16, false, false}, {12, false, true}, {7, true, true}, {22, false, false}, {2, false, false}};
  CInstance* controls = Instance_Resolve(game::settings::obj_controls);
  ASSERT_NE(controls, nullptr);
  struct Flags : kwl::View {
    using View::View;
    Field<"jUse"> jUse{*this};
    Field<"bUse"> bUse{*this};
  };
  for (const Case& c : cases) {
    Room_Goto(c.room);
    Run_ApplyRoomChange();
    const Flags f(controls);
    EXPECT_EQ(bool(f.jUse), c.joystick) << c.room;
    EXPECT_EQ(bool(f.bUse), c.buttons) << c.room;
  }
}

}  // namespace

namespace {

// The persistent controls object, carried into a new room, still runs its
// events once per step: one press of the HUD key hides the HUD.
TEST_F(ControlsTest, AfterARoomChangeOnePressTogglesOnce) {
  Room_Goto(7);
  Run_ApplyRoomChange();
  kwl::Frame frame("controls test", nullptr, nullptr);
  EXPECT_EQ(kwl::Call(kwl::kFn<"instance_number">, kwl::ObjectRef(game::settings::obj_controls)).num().real(), 1);
  game::global.KeyHide = kKeyH;
  Instance_CreateDepth(123, 0, nullptr, nullptr, 0, 0);  // obj_level: a match runs
  Run_ProcessDeferred();
  Press(kKeyH);
  EXPECT_FALSE(game::global.showHud);
}

}  // namespace
