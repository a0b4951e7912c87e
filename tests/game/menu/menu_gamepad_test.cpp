// The main menu driven by a gamepad in the runtime's slots: the stick moves the
// selection, "a" and "start" press the selected button, "b" goes back.
#include <array>

#include "menu_scene.h"
#include "runtime/input/gamepad_class.h"

namespace gametest {
namespace {

using game::menu::obj_menu_button;
using game::menu::kSelectedTint;

enum Button { kA, kB, kX, kY, kStart = 9, kButtonCount = 16 };

class MenuGamepadTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    Gamepad_DestroyAll();
    Gamepad_SetCount(10);
    m_pad = new CGamepad(kButtonCount, 4);
    g_Gamepads[1] = m_pad;
    m_pad->SetConnected(true);
  }
  void TearDown() override {
    Gamepad_DestroyAll();
    MenuTest::TearDown();
  }
  // The pad's values for the next frames, then frames until the menu has seen them.
  void Pad(int button, bool down) {
    m_buttons[size_t(button)] = down ? 1.0f : 0.0f;
    Frames(2);
  }
  void Stick(float x, float y) {
    m_axes = {x, y, 0, 0};
    Frames(2);
  }
  void Frames(int count) {
    for (int f = 0; f < count; ++f) {
      m_pad->Update(m_buttons.data(), m_axes.data(), nullptr);
      Step();
    }
  }
  void Click(int button) {
    Pad(button, true);
    Pad(button, false);
  }

  CGamepad* m_pad = nullptr;
  std::array<float, kButtonCount> m_buttons{};
  std::array<float, 4> m_axes{};
};

TEST_F(MenuGamepadTest, TheStickMovesAndTheButtonsPress) {
  Click(kY);  // wakes the pad, presses nothing
  EXPECT_EQ(Menu().bSelected.num().real(), 0);
  EXPECT_EQ(Menu().submenu.num().real(), 0);
  // Held right moves one button, however long it is held.
  Stick(1, 0);
  Frames(3);
  Stick(0, 0);
  EXPECT_EQ(Menu().bSelected.num().real(), 1);
  Stick(-1, 0);
  Stick(0, 0);
  EXPECT_EQ(Menu().bSelected.num().real(), 0);
  EXPECT_EQ(Num(WidgetAt(obj_menu_button, 0, 0), "image_blend"), kSelectedTint);
  // "start" is Enter: the first button opens the join page.
  Click(kStart);
  EXPECT_TRUE(LayerVisible("JoinGame"));
  Tap(kEscape);
  ASSERT_TRUE(LayerVisible("Main"));
  // "a" presses the options button, "b" comes back.
  Stick(1, 0);
  Stick(0, 0);
  Click(kA);
  EXPECT_TRUE(LayerVisible("OptionsGeneral"));
  Click(kB);
  EXPECT_FALSE(LayerVisible("OptionsGeneral"));
  EXPECT_TRUE(LayerVisible("Main"));
}

}  // namespace
}  // namespace gametest
