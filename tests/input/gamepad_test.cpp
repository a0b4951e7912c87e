// Gamepad slots: button edges against the threshold, dead zones, mapped codes and
// the connection events.
#include <gtest/gtest.h>

#include "runtime/input/gamepad_class.h"
#include "runtime/platform/async_requests.h"

namespace {

TEST(Gamepad, TriggerEdgesFollowTheThreshold) {
  CGamepad pad(1, 1);
  const struct {
    float value;
    bool down, pressed, released;
  } steps[] = {{0.2f, false, false, false}, {0.6f, true, true, false}, {0.7f, true, false, false},
               {0.4f, false, false, true}};
  for (const auto& s : steps) {
    const float buttons[1] = {s.value};
    // A null array stands for a kind of input that this update does not supply.
    pad.Update(buttons, nullptr, nullptr);
    EXPECT_EQ(pad.ButtonDown(0), s.down) << s.value;
    EXPECT_EQ(pad.ButtonPressed(0), s.pressed) << s.value;
    EXPECT_EQ(pad.ButtonReleased(0), s.released) << s.value;
    EXPECT_FLOAT_EQ(pad.ButtonValue(0), s.value);
  }
  for (int32_t code : {-1, 1, 500}) EXPECT_FALSE(pad.ButtonDown(code)) << code;
}

TEST(Gamepad, AxisDeadZone) {
  CGamepad pad(0, 1);
  // Past the dead zone the rest of the range is stretched back to 0..1: with 0.25, a value of
  // 0.625 gives (0.625 - 0.25) / (1 - 0.25) = 0.5. A zone of 1 would make that divisor zero, yet
  // full deflection must still read 1 or -1.
  const struct {
    float deadZone, value, expected;
  } cases[] = {
      {0.25f, 0.2f, 0.0f},  {0.25f, 0.25f, 0.0f}, {0.25f, 0.625f, 0.5f}, {0.25f, -1.0f, -1.0f},
      {0.0f, -0.3f, -0.3f}, {1.0f, 1.0f, 1.0f},   {1.0f, -1.5f, -1.0f},  {1.0f, 0.9f, 0.0f},
  };
  for (const auto& c : cases) {
    pad.axisDeadZone = c.deadZone;
    const float axes[1] = {c.value};
    pad.Update(nullptr, axes, nullptr);
    EXPECT_FLOAT_EQ(pad.AxisValue(0), c.expected) << c.deadZone << " " << c.value;
    EXPECT_FLOAT_EQ(pad.AxisValue(0 | kGamepadNegateAxis), c.expected == 0 ? 0 : -c.expected);
  }
  // An axis the pad does not have, or a negative code, reads as 0.
  EXPECT_FLOAT_EQ(pad.AxisValue(1), 0);
  EXPECT_FLOAT_EQ(pad.AxisValue(-3), 0);
}

TEST(Gamepad, AxisHalvesAsButtonsAndButtonsAsAxes) {
  CGamepad pad(2, 1);
  const float buttons[2] = {0, 0.75f};
  float axes[1] = {-0.8f};
  pad.Update(buttons, axes, nullptr);
  // An axis half read as a button gives its size without the sign, so -0.8 on the negative half is
  // 0.8 and counts as down.
  const int32_t negative = kGamepadAxisAsButton | kGamepadNegativeHalf | 0;
  const int32_t positive = kGamepadAxisAsButton | 0;
  EXPECT_TRUE(pad.ButtonDown(negative));
  EXPECT_TRUE(pad.ButtonPressed(negative));
  EXPECT_FALSE(pad.ButtonDown(positive));
  EXPECT_FLOAT_EQ(pad.ButtonValue(negative), 0.8f);
  axes[0] = 0.1f;
  pad.Update(buttons, axes, nullptr);
  EXPECT_TRUE(pad.ButtonReleased(negative));
  // In an axis query the same flag turns the code into a button index: button 1 holds 0.75.
  EXPECT_FLOAT_EQ(pad.AxisValue(kGamepadAxisAsButton | 1), 0.75f);
}

TEST(Gamepad, ScriptConstantsToCodes) {
  // Buttons come in two runs: 32769..32784 give 0..15 and 32799..32810 give 16..27. The constants
  // between them, 32785..32788, are axes 0..3. Each function returns a constant that is not its
  // own unchanged.
  const struct {
    int32_t constant, button, axis;
  } cases[] = {{32769, 0, 32769}, {32784, 15, 32784}, {32799, 16, 32799}, {32810, 27, 32810},
               {32785, 32785, 0}, {32788, 32788, 3},  {5, 5, 5},          {32789, 32789, 32789}};
  for (const auto& c : cases) {
    EXPECT_EQ(Gamepad_MapButtonConstant(c.constant), c.button) << c.constant;
    EXPECT_EQ(Gamepad_MapAxisConstant(c.constant), c.axis) << c.constant;
  }
}

TEST(Gamepad, ConnectionChangesPostOneEventEachAndLossClearsValues) {
  Http_ClearQueue();
  Gamepad_SetCount(2);
  g_Gamepads[1] = new CGamepad(1, 1);
  CGamepad* pad = g_Gamepads[1];
  pad->SetConnected(true);
  // Setting the state it already has posts nothing, so the queue still holds one event.
  pad->SetConnected(true);
  EXPECT_EQ(Http_QueueCount(), 1);
  const float buttons[1] = {1};
  pad->Update(buttons, nullptr, nullptr);
  EXPECT_EQ(pad->ButtonCount(), 1);
  pad->buttonThreshold = 0.3f;
  pad->SetConnected(false);
  EXPECT_EQ(Http_QueueCount(), 2);
  EXPECT_EQ(pad->ButtonCount(), 0);
  EXPECT_FLOAT_EQ(pad->ButtonValue(0), 0);
  EXPECT_FLOAT_EQ(pad->buttonThreshold, 0.3f);  // script settings outlive the device
  Gamepad_AnnounceAll();
  EXPECT_EQ(Http_QueueCount(), 2);  // nothing connected to announce
  Run_HttpAsyncEvents();            // no instances: the events and their maps are consumed
  EXPECT_EQ(Http_QueueCount(), 0);
  Gamepad_DestroyAll();
  EXPECT_EQ(g_GamepadCount, 0);
}

}  // namespace
