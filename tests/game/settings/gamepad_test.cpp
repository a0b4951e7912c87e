// The gamepad as the controls object reads it, through the runtime's gamepad
// slots: the first connected slot is taken, a face button wakes the layer, and
// from then on the pad becomes presses and releases of the bound key codes (the
// stick of the arrow keys), which the game sees one step later.
#include <gtest/gtest.h>

#include <array>

#include "../game_session.h"
#include "game/globals/globals.h"
#include "game/settings/settings.h"
#include "runtime/input/gamepad_class.h"
#include "runtime/input/input_state.h"
#include "runtime/run/frame.h"
#include "runtime/run/instance_create.h"
#include "runtime/script/variable_access.h"

namespace {

// Button indices of the pads made here: the order of the controller mapping.
enum Button { kA, kB, kX, kY, kLeftShoulder, kRightShoulder, kLeftTrigger, kRightTrigger,
              kGuide, kStart, kLeftStick, kRightStick, kDpUp, kDpDown, kDpLeft, kDpRight, kButtonCount };
constexpr int kGamepadKeyLeft = 37, kGamepadKeyUp = 38, kGamepadKeyRight = 39, kGamepadKeyDown = 40, kEnter = 13;

struct PadVars : kwl::View {
  using View::View;
  Field<"gamepadId"> gamepadId{*this};
  Field<"useGamepad"> useGamepad{*this};
  Field<"isMobile"> isMobile{*this};
};

class GamepadTest : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // The start room's logo would leave for the menu at any key: it goes first.
    CInstance* logo = Instance_Resolve(132);
    ASSERT_NE(logo, nullptr);
    Instance_Destroy(logo);
    Run_ProcessDeferred();
    // Ten slots, the game's search range, all filled by the test (the host's
    // devices stay out of it).
    Gamepad_DestroyAll();
    Gamepad_SetCount(10);
    m_controls = Instance_Resolve(game::settings::obj_controls);
    ASSERT_NE(m_controls, nullptr);
  }
  void TearDown() override {
    Gamepad_DestroyAll();
    GameTest::TearDown();
  }
  CGamepad* Connect(int slot) {
    g_Gamepads[slot] = new CGamepad(kButtonCount, 4);
    g_Gamepads[slot]->SetConnected(true);
    return g_Gamepads[slot];
  }
  // One frame: the pads' new values, the input update, the step.
  void Frame() {
    for (int slot = 0; slot < 10; ++slot) {
      if (g_Gamepads[slot] != nullptr) g_Gamepads[slot]->Update(m_buttons.data(), m_axes.data(), nullptr);
    }
    IO_StepInput();
    Run_Step();
  }
  // Holds a button (or lets it go) from the next frame on.
  void Hold(int button, bool down) { m_buttons[size_t(button)] = down ? 1.0f : 0.0f; }
  void Stick(float x, float y) { m_axes = {x, y, 0, 0}; }
  // The pad woken by a press of "b" (which presses nothing), back at rest.
  void Wake() {
    Hold(kB, true);
    Frame();
    Hold(kB, false);
    Frame();
    Frame();
    ASSERT_TRUE(bool(Vars().useGamepad));
  }
  PadVars Vars() const { return PadVars(m_controls); }
  double GamepadId() const { return Vars().gamepadId.num().real(); }

  CInstance* m_controls = nullptr;
  std::array<float, kButtonCount> m_buttons{};
  std::array<float, 4> m_axes{};
};

TEST_F(GamepadTest, TheFirstConnectedSlotIsTakenWithItsDeadZone) {
  Frame();
  Frame();
  EXPECT_EQ(GamepadId(), -1) << "no pad";
  CGamepad* fifth = Connect(5);
  CGamepad* third = Connect(3);
  Frame();
  EXPECT_EQ(GamepadId(), 3);
  EXPECT_FLOAT_EQ(third->axisDeadZone, 0.5f);
  EXPECT_FLOAT_EQ(fifth->axisDeadZone, 0.0f);
  // Pulled out: dropped, and the next search finds the other pad.
  third->SetConnected(false);
  Frame();
  EXPECT_EQ(GamepadId(), -1);
  Frame();
  EXPECT_EQ(GamepadId(), 5);
}

TEST_F(GamepadTest, AFaceButtonOnlyWakesTheLayer) {
  game::global.KeyA = 90;
  Connect(0);
  Vars().isMobile = true;
  Hold(kA, true);
  Frame();
  EXPECT_TRUE(bool(Vars().useGamepad));
  EXPECT_FALSE(bool(Vars().isMobile));
  Frame();
  EXPECT_FALSE(IO_KeyHeld(90)) << "the waking press presses nothing";
  // Its release is passed on, though no press came before it.
  Hold(kA, false);
  Frame();
  Frame();
  EXPECT_TRUE(IO_KeyReleased(90));
}

TEST_F(GamepadTest, YWakesButPressesNothing) {
  Connect(0);
  Hold(kY, true);
  Frame();
  EXPECT_TRUE(bool(Vars().useGamepad));
  Hold(kY, false);
  Frame();
  Hold(kY, true);
  Frame();
  Frame();
  EXPECT_FALSE(IO_KeyboardCheck(1)) << "no key held";
}

// Each control presses its key while down and releases it when let go, one
// step late, with the bindings as they stand.
TEST_F(GamepadTest, ButtonsPressTheBoundCodes) {
  game::global.KeyA = 65;
  game::global.KeyB = 66;
  game::global.KeyC = 67;
  game::global.KeyPList = 80;
  game::global.KeyHide = 72;
  game::global.KeyEm1 = 49;
  game::global.KeyEm2 = 50;
  game::global.KeyEm3 = 51;
  game::global.KeyIdle = 52;
  Connect(0);
  Wake();
  const struct {
    int button, key;
  } cases[] = {{kA, 65},           {kB, 66},           {kX, 67},       {kStart, kEnter}, {kLeftTrigger, 80},
               {kRightTrigger, 72}, {kDpUp, 49},        {kDpRight, 50}, {kDpLeft, 50},    {kDpDown, 51}};
  for (const auto& c : cases) {
    Hold(c.button, true);
    Frame();
    EXPECT_FALSE(IO_KeyHeld(c.key)) << c.button << ": seen one step later";
    Frame();
    EXPECT_TRUE(IO_KeyPressed(c.key)) << c.button;
    EXPECT_TRUE(IO_KeyHeld(c.key)) << c.button;
    Hold(c.button, false);
    Frame();
    Frame();
    EXPECT_TRUE(IO_KeyReleased(c.key)) << c.button;
    EXPECT_FALSE(IO_KeyboardCheck(1)) << c.button << ": nothing else held";
  }
  // No control gives the idle key, and the shoulders and "y" give nothing.
  for (int button : {kY, kLeftShoulder, kRightShoulder, kGuide, kLeftStick, kRightStick}) Hold(button, true);
  Frame();
  Frame();
  EXPECT_FALSE(IO_KeyboardCheck(1));
  EXPECT_FALSE(IO_KeyHeld(52));
}

TEST_F(GamepadTest, ARebindingIsFollowedAtTheNextUpdate) {
  game::global.KeyA = 65;
  Connect(0);
  Wake();
  game::global.KeyA = 75;
  Hold(kA, true);
  Frame();
  Frame();
  EXPECT_TRUE(IO_KeyHeld(75));
  EXPECT_FALSE(IO_KeyHeld(65));
}

// The stick drives the arrow keys whatever the bindings; it must be pushed past
// the dead zone, and only at rest does it let go of the held arrows (a swing
// from one side to the other holds both).
TEST_F(GamepadTest, TheStickDrivesTheArrows) {
  game::global.KeyLeft = 65;  // rebound: the stick keeps to the arrow
  Connect(0);
  Wake();
  const struct {
    float x, y;
    std::array<bool, 4> held;  // left, up, right, down
  } cases[] = {
      {0.8f, 0, {false, false, true, false}},   {0.3f, 0, {false, false, false, false}},
      {-1, 0, {true, false, false, false}},     {0, -0.9f, {false, true, false, false}},
      {0, 0.6f, {false, true, false, true}},    {0, 0, {false, false, false, false}},
      {-0.7f, 0.7f, {true, false, false, true}}, {0.7f, -0.7f, {true, true, true, true}},
      {0, 0, {false, false, false, false}},
  };
  for (const auto& c : cases) {
    Stick(c.x, c.y);
    Frame();
    Frame();
    const int keys[] = {kGamepadKeyLeft, kGamepadKeyUp, kGamepadKeyRight, kGamepadKeyDown};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(IO_KeyHeld(keys[k]), c.held[size_t(k)]) << c.x << "," << c.y << " " << keys[k];
    EXPECT_FALSE(IO_KeyHeld(65)) << c.x << "," << c.y;
  }
  // A physical arrow is let go while the stick rests.
  IO_KeyDownCode(kGamepadKeyRight);
  Frame();
  Frame();
  EXPECT_FALSE(IO_KeyHeld(kGamepadKeyRight));
}

// Before the layer wakes, the stick is not read.
TEST_F(GamepadTest, AnAsleepPadMovesNothing) {
  Connect(0);
  Stick(1, 1);
  Hold(kStart, true);
  Frame();
  Frame();
  Frame();
  EXPECT_FALSE(IO_KeyboardCheck(1));
  EXPECT_FALSE(bool(Vars().useGamepad));
}

// A pad pulled out while "a" is down leaves its code held; the layer stays
// awake for the next pad.
TEST_F(GamepadTest, APulledPadLeavesItsKeysHeld) {
  game::global.KeyA = 65;
  CGamepad* pad = Connect(0);
  Wake();
  Hold(kA, true);
  Frame();
  pad->SetConnected(false);
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(GamepadId(), -1);
  EXPECT_TRUE(IO_KeyHeld(65));
  Connect(2);
  Hold(kA, false);
  Frame();
  EXPECT_EQ(GamepadId(), 2);
  EXPECT_TRUE(bool(Vars().useGamepad));
  Frame();
  EXPECT_TRUE(IO_KeyHeld(65)) << "until something lets it go";
}

}  // namespace
