// The touch-layout page of the options menu: a tap selects a control and shows
// its opacity on the slider, a second tap within ten frames resizes it (buttons
// wrap from 2 upwards, the joystick above 1.5), and twenty frames of holding
// drag it with the pointer. Clicks stand in for touches (the pointer is the
// first finger).
#include <gtest/gtest.h>

#include <optional>

#include "game/settings/settings.h"
#include "game/settings/touch.h"
#include "menu_scene.h"
#include "runtime/input/input_state.h"
#include "runtime/run/instance_create.h"
#include "runtime/platform/window.h"

namespace {

using game::settings::TouchLayout;

class TouchLayoutPage : public gametest::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    kwl::Frame frame("touch layout test", nullptr, nullptr);
    kwl::CallMethod(Menu().changeSubmenu.value(), 5);
    Step();
    ASSERT_TRUE(LayerVisible("OptionsControlsMobile"));
  }
  // The controls' slots point into this view: it lives as long as the test.
  const TouchLayout& Layout() {
    if (!m_layout) m_layout.emplace(kwl::Place::Target(game::settings::obj_config));
    return *m_layout;
  }
  static double Number(const game::settings::Slot& slot) { return slot.num().real(); }
  // Holds the left button at (x, y) for a number of frames, then lets go.
  void Hold(double x, double y, int frames) {
    g_ClientWidth = 480;
    g_ClientHeight = 270;
    g_IOEventMouseX = int32_t(x);
    g_IOEventMouseY = int32_t(y);
    IO_MouseDownEvent(1);
    Step(frames);
    IO_MouseUpEvent(1);
    Step();
  }
  static double SliderValue() {
    struct Slider : kwl::View {
      using View::View;
      Field<"value"> value{*this};
    };
    return Slider(kwl::Place::Target(178)).value.num().real();
  }

 private:
  std::optional<TouchLayout> m_layout;
};

TEST_F(TouchLayoutPage, ATapSelectsAControlAndShowsItsOpacity) {
  const TouchLayout::Control a = Layout().Of(1);
  const double scale = Number(a.scale), opacity = Number(a.opacity);
  Click(Number(a.x), Number(a.y));
  EXPECT_EQ(Menu().mobSelectedButton.num().real(), 1);
  // The widget keeps the opacity in its image_alpha, a single-precision variable.
  EXPECT_FLOAT_EQ(float(SliderValue()), float(opacity));
  EXPECT_EQ(Number(a.scale), scale);
  EXPECT_EQ(Number(a.opacity), opacity);
}

TEST_F(TouchLayoutPage, TwoTapsTenFramesApartResizeElevenDoNot) {
  const struct {
    int control;
    double from;
    int gap;  // frames between the two releases
    double to;
  } cases[] = {
      {1, 1.0, 10, 1.5}, {1, 1.0, 11, 1.0}, {1, 1.5, 10, 0.5},
      {1, 1.2, 10, 1.7}, {0, 1.2, 10, 0.5}, {0, 0.5, 10, 1.0},
  };
  for (const auto& c : cases) {
    const TouchLayout::Control control = Layout().Of(c.control);
    control.scale.Set(kwl::Value(c.from));
    Step(20);  // any window of an earlier case closes
    Click(Number(control.x), Number(control.y));
    Step(c.gap - 2);
    Click(Number(control.x), Number(control.y));
    EXPECT_NEAR(Number(control.scale), c.to, 1e-9) << "control " << c.control << " from " << c.from << " gap "
                                                    << c.gap;
  }
}

// A button widget whose id its object does not list (0, the joystick's) loads
// no layout: it stays where the room put it at the opacity of its Create event,
// which its taps show and a double tap hands on with the id.
TEST_F(TouchLayoutPage, AWidgetOfAnUnlistedIdHandsOnItsOwnOpacity) {
  constexpr double kX = 240, kY = 250;
  CInstance* widget = Instance_CreateDepth(167, 0, nullptr, nullptr, kX, kY);
  ASSERT_NE(widget, nullptr);
  // Control A selected first: the slider then edits A, not the joystick.
  const TouchLayout::Control a = Layout().Of(1);
  Click(Number(a.x), Number(a.y));
  Step(20);
  const TouchLayout::Control joystick = Layout().Of(0);
  joystick.opacity.Set(kwl::Value(0.75));
  Step();
  Click(kX, kY);
  EXPECT_EQ(Menu().mobSelectedButton.num().real(), 0);
  EXPECT_DOUBLE_EQ(SliderValue(), 0.5);
  Click(kX, kY);
  EXPECT_DOUBLE_EQ(Number(joystick.opacity), 0.5);
  EXPECT_DOUBLE_EQ(Number(joystick.scale), 1.5);
}

TEST_F(TouchLayoutPage, TwentyFramesOfHoldingDragTheControl) {
  const TouchLayout::Control d = Layout().Of(4);
  const double x = Number(d.x), y = Number(d.y);
  Hold(x, y, 19);
  EXPECT_EQ(Number(d.x), x) << "19 frames move nothing";
  // Twenty frames, then the pointer moves on and the control follows it.
  g_IOEventMouseX = int32_t(x);
  g_IOEventMouseY = int32_t(y);
  IO_MouseDownEvent(1);
  Step(20);
  g_IOEventMouseX = 200;
  g_IOEventMouseY = 100;
  Step();
  IO_MouseUpEvent(1);
  Step();
  EXPECT_EQ(Number(d.x), 200);
  EXPECT_EQ(Number(d.y), 100);
}

}  // namespace
