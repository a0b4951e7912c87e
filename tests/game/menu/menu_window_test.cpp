// The runner itself in a window (under the tests' Xvfb): X key and mouse events
// sent to its window move the menu's selection, open the join page, type an
// address (stored in the settings file) and go back; the window's pixels show
// the selected button in the selected tint.
#include "game/menu/runner_window.h"

namespace {

using gametest::kJoinPageBack;
using gametest::kJoinPageJoin;
using gametest::kMainJoin;
using gametest::kMainOptions;

class MenuWindowTest : public gametest::RunnerWindowTest {};

TEST_F(MenuWindowTest, KeysAndClicksDriveTheMenuInTheWindow) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  // The logo, then the menu: the main page's join button (created last of the
  // main page's five, shown first) carries the selection.
  ASSERT_TRUE(KeyUntil(XK_space, [&] { return Selected(kMainJoin); }))  // skips the logo
      << "the main page's first button is not selected";
  EXPECT_FALSE(Selected(kMainOptions));
  // Right: the next button (the options button, first of the layer) is selected.
  ASSERT_TRUE(KeyUntil(XK_Right, [&] { return Selected(kMainOptions) && !Selected(kMainJoin); }));
  ASSERT_TRUE(KeyUntil(XK_Left, [&] { return Selected(kMainJoin); }));
  // Enter opens the join page; its join button carries the selection.
  ASSERT_TRUE(KeyUntil(XK_Return, [&] { return Selected(kJoinPageJoin); })) << "the join page did not open";
  // The address box holds the stored address; Backspace and typing change it.
  for (int k = 0; k < 9; ++k) Key(XK_BackSpace);
  for (KeySym s : {XK_1, XK_0, XK_period, XK_0, XK_period, XK_0, XK_period, XK_9}) Key(s);
  EXPECT_TRUE(WaitFor([&] { return StoredAddress() == "10.0.0.9"; })) << StoredAddress();
  // A click on the page's back button returns to the main page.
  EXPECT_TRUE(ClickUntil(kJoinPageBack.x, kJoinPageBack.y, [&] { return Selected(kMainJoin); }))
      << "the click did not go back";
}

}  // namespace

#include "support/xlib_words_end.h"
