// The on-screen touch controls of obj_controls: touch mode switched on by a
// finger, the joystick's keys and direction, the buttons' actions with the
// circles around their centres, the room's meanings of A, B and C, G's
// toggle, the layout methods that save the settings, and the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "../draw_recorder.h"
#include "../game_session.h"
#include "game/globals/globals.h"
#include "game/settings/settings.h"
#include "game/settings/touch.h"
#include "runtime/input/input_state.h"
#include "runtime/input/touch_points.h"
#include "runtime/platform/gui_transform.h"
#include "runtime/run/event.h"
#include "runtime/run/frame.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/value/instance.h"

namespace {

using game::settings::TouchLayout;
using game::settings::TouchState;

class TouchControls : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    std::copy(g_GuiTransform, g_GuiTransform + 16, m_savedGui);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::copy(identity, identity + 16, g_GuiTransform);
    // The start room's logo would leave for the menu at any key: it goes first.
    if (CInstance* logo = Instance_Resolve(132)) Instance_Destroy(logo);
    Run_ProcessDeferred();
    m_controls = Instance_Resolve(game::settings::obj_controls);
    ASSERT_NE(m_controls, nullptr);
  }
  void TearDown() override {
    std::copy(m_savedGui, m_savedGui + 16, g_GuiTransform);
    for (int d = 0; d < 10; ++d) {
      if (m_down[d]) IO_DeviceButtonEvent(d, 1, false);
    }
    Touch_Reset();
    GameTest::TearDown();
  }
  // One step with these devices down at these GUI positions.
  void Step(const std::map<int, std::pair<int, int>>& down = {}) {
    for (int d = 0; d < 10; ++d) {
      const auto it = down.find(d);
      const bool isDown = it != down.end();
      if (isDown) IO_DevicePositionEvent(d, it->second.first, it->second.second);
      if (isDown != m_down[d]) IO_DeviceButtonEvent(d, 1, isDown);
      m_down[d] = isDown;
    }
    IO_StepInput();
    Run_Step();
  }
  // Touch mode on, as a finger's touch turns it on, with both kinds of control in
  // use (the start room, where the tests run, chooses neither).
  void TouchMode() {
    Touch_Begin(1, 5, 5);
    Step();
    Touch_End(1, 5, 5);
    Step();
    ASSERT_TRUE(State().isMobile);
    State().jUse = true;
    State().bUse = true;
  }
  TouchState& State() {
    m_state.emplace(m_controls);
    return *m_state;
  }
  static TouchLayout Layout() { return TouchLayout(kwl::Place::Target(game::settings::obj_config)); }
  std::string SavedText() {
    std::ifstream in(m_session.SaveArea() + "/1.bson", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return game::settings::DecodeSettingsBytes(bytes);
  }

  CInstance* m_controls = nullptr;
  bool m_down[10] = {};
  float m_savedGui[16] = {};
  std::optional<TouchState> m_state;
};

constexpr int kTouchKeyLeft = 37, kTouchKeyUp = 38, kTouchKeyRight = 39, kTouchKeyDown = 40;

TEST_F(TouchControls, AFingerTurnsTouchModeOnAndHTurnsItOff) {
  EXPECT_FALSE(State().isMobile);
  Step({{0, {5, 5}}});  // the mouse is no touch screen
  Step();
  EXPECT_FALSE(State().isMobile);
  TouchMode();
  EXPECT_EQ(State().jTouchId.num().real(), -1);
  IO_KeyDownCode(72);
  Step();
  IO_KeyUpCode(72);
  EXPECT_FALSE(State().isMobile);
}

// Touch mode coming on in the middle of a room keeps the controls that room
// chose at its start: none in the menu, the buttons alone in the lobby, both in
// a map.
TEST_F(TouchControls, AFingerMidRoomKeepsTheRoomsChoiceOfControls) {
  const struct {
    int room;
    bool joystick, buttons;
  } cases[] = {{16, false, false}, {12, false, true}, {7, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.room);
    Room_Goto(c.room);
    Run_ApplyRoomChange();
    State().isMobile = false;
    Touch_Begin(1, 5, 5);
    Step();
    Touch_End(1, 5, 5);
    Step();
    ASSERT_TRUE(State().isMobile);
    EXPECT_EQ(State().jUse.value().truthy(), c.joystick);
    EXPECT_EQ(State().bUse.value().truthy(), c.buttons);
  }
}

TEST_F(TouchControls, TheJoystickPressesTheArrowsOfItsDirection) {
  TouchMode();
  const int cx = int(Layout().dpadX.num().real()), cy = int(Layout().dpadY.num().real());
  // Lower right beyond the dead zone (16 x scale): down and right, jDir 2.
  Step({{0, {cx + 30, cy + 30}}});
  Step({{0, {cx + 30, cy + 30}}});  // simulated presses show one step later
  EXPECT_TRUE(IO_KeyHeld(kTouchKeyDown));
  EXPECT_TRUE(IO_KeyHeld(kTouchKeyRight));
  EXPECT_EQ(State().jDir.num().real(), 2);
  // Back in the dead zone: all released, but jDir stays until the finger goes.
  Step({{0, {cx + 3, cy - 3}}});
  Step({{0, {cx + 3, cy - 3}}});
  for (int key : {kTouchKeyLeft, kTouchKeyUp, kTouchKeyRight, kTouchKeyDown}) EXPECT_FALSE(IO_KeyHeld(key)) << key;
  EXPECT_EQ(State().jDir.num().real(), 2);
  // The finger keeps the stick wherever it goes: far to the left, up.
  Step({{0, {cx - 300, cy - 40}}});
  Step({{0, {cx - 300, cy - 40}}});
  EXPECT_TRUE(IO_KeyHeld(kTouchKeyLeft));
  EXPECT_TRUE(IO_KeyHeld(kTouchKeyUp));
  EXPECT_EQ(State().jDir.num().real(), 1);
  Step();
  Step();
  EXPECT_EQ(State().jTouchId.num().real(), -1);
  EXPECT_EQ(State().jDir.num().real(), 0);
  EXPECT_FALSE(IO_KeyHeld(kTouchKeyLeft));
}

TEST_F(TouchControls, ButtonsActOnTheirCircleAndLetGoOutsideIt) {
  TouchMode();
  game::global.KeyA = 90;
  const int ax = int(Layout().bAX.num().real()), ay = int(Layout().bAY.num().real());
  const struct {
    const char* name;
    int dx, dy;
    bool taken;
  } cases[] = {{"centre", 0, 0, true}, {"on the edge (40 px)", 40, 0, true}, {"outside", 41, 0, false}};
  for (const auto& c : cases) {
    Step({{3, {ax + c.dx, ay + c.dy}}});
    Step({{3, {ax + c.dx, ay + c.dy}}});
    EXPECT_EQ(State().ATouchId.num().real(), c.taken ? 3 : -1) << c.name;
    EXPECT_EQ(IO_KeyHeld(90), c.taken) << c.name;
    Step();
    Step();
    EXPECT_FALSE(IO_KeyHeld(90)) << c.name;
  }
  // Sliding out of the circle lets the button go.
  Step({{3, {ax, ay}}});
  Step({{3, {ax + 100, ay}}});
  EXPECT_EQ(State().ATouchId.num().real(), -1);
}

TEST_F(TouchControls, WithoutButtonsTheTouchesAreDroppedWithoutActions) {
  TouchMode();
  game::global.KeyA = 90;
  const int ax = int(Layout().bAX.num().real()), ay = int(Layout().bAY.num().real());
  Step({{0, {ax, ay}}});
  Step({{0, {ax, ay}}});
  ASSERT_TRUE(IO_KeyHeld(90));
  State().bUse = false;
  Step({{0, {ax, ay}}});
  Step({{0, {ax, ay}}});
  EXPECT_EQ(State().ATouchId.num().real(), -1);
  EXPECT_TRUE(IO_KeyHeld(90)) << "the key the action pressed stays pressed";
  IO_KeyUpCode(90);
}

TEST_F(TouchControls, TheRoomDecidesWhatABAndCPress) {
  TouchMode();
  kwl::Frame frame("touch test", m_controls, m_controls);
  game::global.KeyA = 90;
  game::global.KeyUp = 87;
  game::global.KeyDown = 83;
  game::global.KeyC = 67;
  const struct {
    int room;
    int button;
    int key;
  } cases[] = {{16, 1, 13}, {16, 2, 87}, {16, 3, 83}, {7, 1, 90}, {7, 3, 67}};
  for (const auto& c : cases) {
    Room_Goto(c.room);
    Run_ApplyRoomChange();
    kwl::CallMethod(State().Action(c.button).value(), true);
    IO_StepInput();
    EXPECT_TRUE(IO_KeyHeld(c.key)) << c.room << " button " << c.button;
    kwl::CallMethod(State().Action(c.button).value());  // no argument: a release
    IO_StepInput();
    EXPECT_FALSE(IO_KeyHeld(c.key)) << c.room << " button " << c.button;
  }
}

TEST_F(TouchControls, GTogglesThePlayerListKey) {
  TouchMode();
  kwl::Frame frame("touch test", m_controls, m_controls);
  game::global.KeyPList = 9;
  const kwl::Value g = State().GPressed.value();
  kwl::CallMethod(g, true);
  IO_StepInput();
  EXPECT_TRUE(IO_KeyHeld(9));
  kwl::CallMethod(g, false);
  IO_StepInput();
  EXPECT_FALSE(IO_KeyHeld(9));
  // Out of step: taking G now releases and letting go presses.
  State().gToggle = true;
  kwl::CallMethod(g, true);
  IO_StepInput();
  EXPECT_FALSE(IO_KeyHeld(9));
  kwl::CallMethod(g, false);
  IO_StepInput();
  EXPECT_TRUE(IO_KeyHeld(9));
  IO_KeyUpCode(9);
}

TEST_F(TouchControls, TheLayoutMethodsWriteTheSettingsWhateverTheId) {
  kwl::Frame frame("touch test", m_controls, m_controls);
  struct Methods : kwl::View {
    using View::View;
    Field<"buttonSetProp"> buttonSetProp{*this};
    Field<"buttonSetPos"> buttonSetPos{*this};
  };
  const Methods m(m_controls);
  kwl::CallMethod(m.buttonSetProp.value(), 8, 2, 1);
  EXPECT_EQ(Layout().bWScale.num().real(), 2);
  EXPECT_EQ(Layout().bWOpacity.num().real(), 1);
  EXPECT_NE(SavedText().find("\"scale\":2.0"), std::string::npos) << SavedText();
  kwl::CallMethod(m.buttonSetPos.value(), 0, 100, 120);
  EXPECT_EQ(Layout().dpadX.num().real(), 100);
  EXPECT_EQ(Layout().dpadY.num().real(), 120);
  // Id 9 changes no control but still saves (a change made without saving shows it).
  const game::settings::Config config(kwl::Place::Target(game::settings::obj_config));
  config.screenMode = 1;
  kwl::CallMethod(m.buttonSetPos.value(), 9, 1, 1);
  EXPECT_NE(SavedText().find("\"screenMode\":1.0"), std::string::npos) << SavedText();
  EXPECT_EQ(Layout().dpadX.num().real(), 100);
}

TEST_F(TouchControls, TheDrawingShowsTheRoomsControlsAndTouchedOnesStronger) {
  TouchMode();
  State().jUse = false;  // as in the lobby
  const int ax = int(Layout().bAX.num().real()), ay = int(Layout().bAY.num().real());
  Step({{0, {ax, ay}}});
  gametest::DrawRecorder recorder;
  Instance_PerformEvent(m_controls, m_controls, 8, 64);
  const auto actions = gametest::DrawRecorder::Of(game::settings::spr_touch_actions);
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0].frame, 1);  // A touched
  EXPECT_EQ(actions[1].frame, 2);  // B idle
  EXPECT_NEAR(actions[0].alpha, Layout().bAOpacity.num().real() + 0.15, 1e-9);
  EXPECT_TRUE(gametest::DrawRecorder::Of(game::settings::spr_touch_joystick).empty());
  gametest::DrawRecorder::Drawn().clear();
  game::global.showHud = false;
  Instance_PerformEvent(m_controls, m_controls, 8, 64);
  EXPECT_TRUE(gametest::DrawRecorder::Drawn().empty());
  game::global.showHud = true;
}

}  // namespace
