// The selected menu button reads: over its red tint (which leaves the black
// caption on a dark red face) the button is drawn again, added in a light red,
// so the face is bright red and the caption stays black. The other buttons are
// drawn once, in their own colours.
#include "../draw_recorder.h"
#include "menu_scene.h"

void kwl_Object_obj_menu_button_Draw_0(CInstance* self, CInstance* other);

namespace gametest {
namespace {

using MenuButtonDrawTest = MenuTest;

TEST_F(MenuButtonDrawTest, TheSelectedButtonIsLiftedToABrightRedAndTheOthersAreNot) {
  Step(2);
  CInstance* selected = WidgetAt(game::menu::kObjButton, 0, 0);
  CInstance* other = WidgetAt(game::menu::kObjButton, 0, 1);
  ASSERT_NE(selected, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(Num(selected, "image_blend"), game::menu::kSelectedTint);
  ASSERT_EQ(Num(other, "image_blend"), 16777215);
  const auto drawn = [](CInstance* button) {
    DrawRecorder recorder;
    kwl::Frame frame("test", button, button);
    kwl_Object_obj_menu_button_Draw_0(button, button);
    return DrawRecorder::Drawn();
  };
  const std::vector<DrawnSprite> lifted = drawn(selected);
  ASSERT_EQ(lifted.size(), 1u);
  EXPECT_EQ(lifted[0].sprite, Num(selected, "sprite_index"));
  EXPECT_EQ(lifted[0].frame, Num(selected, "image_index"));
  EXPECT_EQ(lifted[0].x, Num(selected, "x"));
  EXPECT_EQ(lifted[0].y, Num(selected, "y"));
  // Red 145 + 110 is full red; green and blue 60 keep the face light enough.
  const double colour = lifted[0].colour;
  const int red = int(colour) & 255, green = (int(colour) >> 8) & 255, blue = (int(colour) >> 16) & 255;
  EXPECT_EQ(145 + red, 255);
  EXPECT_GE(green, 40);
  EXPECT_EQ(green, blue);
  EXPECT_TRUE(drawn(other).empty());
}

}  // namespace
}  // namespace gametest
