// A menu button draws itself and nothing more: the selected one shows the
// selection only through the tint the controller gives it (its picture keeps
// the caption readable under it), the others in their own colours.
#include "../draw_recorder.h"
#include "menu_scene.h"

void kwl_Object_obj_menu_button_Draw_0(CInstance* self, CInstance* other);

namespace gametest {
namespace {

using MenuButtonDrawTest = MenuTest;

TEST_F(MenuButtonDrawTest, AButtonDrawsItselfOnlyTheSelectedOneInItsTint) {
  Step(2);
  CInstance* selected = WidgetAt(game::menu::obj_menu_button, 0, 0);
  CInstance* other = WidgetAt(game::menu::obj_menu_button, 0, 1);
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
  EXPECT_TRUE(drawn(selected).empty());
  EXPECT_TRUE(drawn(other).empty());
}

}  // namespace
}  // namespace gametest
