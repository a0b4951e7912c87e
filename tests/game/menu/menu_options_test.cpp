// The options pages driven with the keys alone, as a keyboard player walks them:
// each walk from the main page ends on a page and row, and what the presses
// stored in the settings.
#include "menu_scene.h"

#include "game/settings/settings.h"

namespace gametest {
namespace {

class MenuOptionsTest : public MenuTest {
 protected:
  static double Setting(const char* name) { return Num(Instance_Resolve(game::settings::obj_config), name); }
};

TEST_F(MenuOptionsTest, KeyWalksOverTheOptionsPages) {
  struct Case {
    const char* what;
    std::vector<int> keys;  // from the main page, first button selected
    int page, row;
  };
  // Right then confirm opens the general options on row 4.
  const Case cases[] = {
      {"general options", {kRight, kConfirm}, 2, 4},
      {"window mode row", {kRight, kConfirm, kUp, kUp, kUp}, 2, 1},
      {"left past row 3: the options tab page", {kRight, kConfirm, kUp, kLeft}, 4, 0},
      {"right past row 3: the controls page", {kRight, kConfirm, kUp, kRight}, 3, 10},
      {"the tab page, right: general options", {kRight, kConfirm, kUp, kLeft, kRight}, 2, 4},
      {"the tab page, left: the controls page", {kRight, kConfirm, kUp, kLeft, kLeft}, 3, 10},
      {"the tab page's back button", {kRight, kConfirm, kUp, kLeft, kConfirm}, 0, 0},
      {"back from anywhere", {kRight, kConfirm, kUp, kRight, kBack}, 0, 0},
  };
  for (const Case& c : cases) {
    Tap(kEscape);
    for (int key : c.keys) Tap(key);
    EXPECT_EQ(Menu().submenu.num().real(), c.page) << c.what;
    EXPECT_EQ(Menu().bSelected.num().real(), c.row) << c.what;
  }
}

// The two toggles store their state at once; the window-mode row steps the
// mode with the sideways keys, wrapping both ways.
TEST_F(MenuOptionsTest, TogglesAndTheWindowModeAreStored) {
  struct Case {
    int ups;  // from row 4
    const char* setting;
  };
  for (const Case& c : {Case{2, "showPing"}, Case{1, "showFps"}}) {
    Tap(kEscape);
    Tap(kRight);
    Tap(kConfirm);
    for (int k = 0; k < c.ups; ++k) Tap(kUp);
    const bool before = Setting(c.setting) != 0;
    Tap(kConfirm);
    EXPECT_EQ(Setting(c.setting) != 0, !before) << c.setting;
    Tap(kConfirm);
    EXPECT_EQ(Setting(c.setting) != 0, before) << c.setting;
  }
  Tap(kEscape);
  Tap(kRight);
  Tap(kConfirm);
  for (int k = 0; k < 3; ++k) Tap(kUp);
  ASSERT_EQ(Menu().bSelected.num().real(), 1);
  const double mode = Setting("screenMode");
  Tap(kRight);
  EXPECT_EQ(Setting("screenMode"), mode >= 3 ? 0 : mode + 1);
  Tap(kLeft);
  Tap(kLeft);
  EXPECT_EQ(Setting("screenMode"), mode <= 0 ? 3 : mode - 1);
  Tap(kRight);  // back as it was, for the settings file of later tests
  EXPECT_EQ(Menu().submenu.num().real(), 2) << "the row's keys change no page";
}

}  // namespace
}  // namespace gametest
