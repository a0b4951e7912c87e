// The menu's text boxes take only what is typed into them. A box that gets the
// keyboard starts from its own text, whatever was pressed before: keys on the
// start-up logo, the key that opened the box's page. Keys are pressed as a
// player presses them, each with the character it types.
#include <utility>
#include <vector>

#include "menu_scene.h"

#include "../draw_recorder.h"

#include "game/globals/globals.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room_flow.h"
#include "support/held_clock.h"

namespace gametest {
namespace {

using game::menu::obj_menu_textbox;

constexpr int kSpace = 32;
constexpr int32_t kRoomMenu = 16;

struct Key {
  int code;
  uint32_t typed;  // the character the key types, 0 for none
};
constexpr Key kZ{90, 'z'}, kEnterKey{13, '\r'}, kSpaceKey{kSpace, ' '}, kEscapeKey{27, 0x1b};

std::string Stored(const kwl::Value& v) { return QkGetString(&v, 0); }

struct LogoCase {
  const char* what;
  std::vector<Key> onTheLogo;  // none: the logo runs to its end
  std::vector<Key> inTheMenu;
};

void PrintTo(const LogoCase& c, std::ostream* out) { *out << c.what; }

class KeysFromTheLogoTest : public MenuTest, public ::testing::WithParamInterface<LogoCase> {
 protected:
  KeysFromTheLogoTest() { m_startOnTheLogo = true; }
  void Press(const Key& key) { MenuTest::Press(key.code, key.typed); }
  // Frames until the logo hands over to the menu, each room change applied as
  // the runner applies it at a frame's end; the logo runs its three pictures
  // (about seven seconds) unless a key ends it.
  bool ReachTheMenu() {
    for (int frame = 0; frame < 1000; ++frame) {
      Step();
      Run_ApplyRoomChange();
      if (g_CurrentRoomIndex == kRoomMenu) return true;
    }
    return false;
  }
};

// The join page's box holds the stored address ("localhost" on a fresh save
// area) whatever was typed before it opened, so Enter joins that address.
TEST_P(KeysFromTheLogoTest, TheJoinPageJoinsTheStoredAddress) {
  const LogoCase& c = GetParam();
  for (const Key& key : c.onTheLogo) Press(key);
  ASSERT_TRUE(ReachTheMenu());
  Step(2);  // the menu's first selection
  for (const Key& key : c.inTheMenu) Press(key);
  CInstance* box = WidgetAt(obj_menu_textbox, 1, 0);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Text(box, "text"), "localhost");
  ASSERT_EQ(s_joins.size(), 1u);
  EXPECT_EQ(s_joins[0].address, "localhost");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeysFromTheLogoTest,
    ::testing::Values(LogoCase{"ZOnJoinThenEnterAfterTheLogo", {}, {kZ, kEnterKey}},
                      LogoCase{"SpaceSkipsTheLogoThenZOnJoinThenEnter", {kSpaceKey}, {kZ, kEnterKey}},
                      LogoCase{"ZSkipsTheLogoThenZOnJoinThenEnter", {kZ}, {kZ, kEnterKey}},
                      LogoCase{"EnterThreeTimes", {kEnterKey}, {kEnterKey, kEnterKey}}),
    [](const ::testing::TestParamInfo<LogoCase>& info) { return std::string(info.param.what); });

// The nickname box of the general options: the keys that reach it from the main
// page leave the stored nickname alone; typing continues from it.
TEST_F(MenuTest, TheNicknameBoxStartsFromTheStoredNickname) {
  const auto press = [&](const Key& key) { Press(key.code, key.typed); };
  const auto toTheNicknameBox = [&] {
    Tap(kRight);  // the options button
    press(kZ);    // the general options open on row 4
    for (int k = 0; k < 4; ++k) Tap(kUp);
  };
  toTheNicknameBox();
  Erase(20);
  Type("bob");
  ASSERT_EQ(Stored(game::global.nickname.value()), "bob");
  press(kEscapeKey);  // back to the main page
  toTheNicknameBox();
  CInstance* box = WidgetAt(obj_menu_textbox, 2, 0);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Text(box, "text"), "bob");
  EXPECT_EQ(Stored(game::global.nickname.value()), "bob");
  // Z types into the box that holds the keyboard.
  press(kZ);
  EXPECT_EQ(Text(box, "text"), "bobz");
  EXPECT_EQ(Stored(game::global.nickname.value()), "bobz");
}

}  // namespace
}  // namespace gametest

namespace gametest {
namespace {

// The row's first text box gives the keyboard its text: with a second box
// added to the same page and row, selecting the row types on from the text of
// the one the object's instances come to first, not the last.
TEST_F(MenuTest, TheRowsFirstTextBoxGivesTheKeyboardItsText) {
  constexpr int kJoinPage = 1;
  {
    kwl::Frame frame("menu test", nullptr, nullptr);
    kwl::CallMethod(Menu().changeSubmenu.value(), kJoinPage);
  }
  Step();
  CInstance* first = WidgetAt(obj_menu_textbox, kJoinPage, 0);
  ASSERT_NE(first, nullptr);
  const std::string text = Text(first, "text");
  CInstance* added = Instance_CreateDepth(obj_menu_textbox, 0, nullptr, nullptr, 10, 10);
  ASSERT_NE(added, nullptr);
  {
    kwl::Frame frame("menu test", nullptr, nullptr);
    const kwl::Place box = kwl::Place::Self(added);
    kwl::Value page(kJoinPage), row(0), other("second box");
    box.Set(kwl::kVar<"submenu">, &page);
    box.Set(kwl::kVar<"bid">, &row);
    box.Set(kwl::kVar<"text">, &other);
    // The box the object's instances come to first.
    std::string expected;
    kwl::With(kwl::ObjectRef(obj_menu_textbox), [&](CInstance* i) {
      if (Num(i, "submenu") != kJoinPage || Num(i, "bid") != 0) return true;
      expected = Text(i, "text");
      return false;
    });
    ASSERT_TRUE(expected == text || expected == "second box") << expected;
    kwl::CallMethod(Menu().buttonSelected.value(), 0, -1, 0, false);
    KwlValue scratch;
    const kwl::Value typed = kwl::Value::Of(*kwl::Place::Builtins().Peek(kwl::kVar<"keyboard_string">, &scratch));
    EXPECT_EQ(std::string(QkGetString(&typed, 0)), expected);
  }
  Instance_Destroy(added);
}

// The box that has the keyboard shows it: a caret right after its text,
// blinking; a box whose row is not selected shows none.
TEST_F(MenuTest, TheBoxThatHasTheKeyboardShowsACaretAfterItsText) {
  constexpr int kJoinPage = 1, kCaret = 890;
  {
    kwl::Frame frame("menu test", nullptr, nullptr);
    kwl::CallMethod(Menu().changeSubmenu.value(), kJoinPage);
  }
  Step();
  CInstance* box = WidgetAt(obj_menu_textbox, kJoinPage, 0);
  ASSERT_NE(box, nullptr);
  const std::string text = Text(box, "text");
  ASSERT_FALSE(text.empty());
  // The caret stands 1 px past the text's width (6 px a letter here).
  const double textWidth = [&] {
    kwl::Frame frame("menu test", nullptr, nullptr);
    return game::menu::DrawText(-200, -200, kwl::Value(text.c_str())).num().real();
  }();
  // The caret blinks by the clock, half a second on and half off: the frames
  // are drawn at chosen moments of a held clock.
  testsupport::HeldClock clock;
  const struct {
    double ms;
    bool on;
  } moments[] = {{1000, true}, {1250, true}, {1499, true}, {1500, false}, {1999, false}, {2000, true}};
  const auto carets = [&](double ms) {
    clock.SetMilliseconds(ms);
    DrawRecorder recorder;
    Step();
    return DrawRecorder::Of(kCaret);
  };
  for (const auto& m : moments) {
    SCOPED_TRACE(m.ms);
    const std::vector<DrawnSprite> shown = carets(m.ms);
    ASSERT_EQ(shown.size(), m.on ? 1u : 0u) << "a caret while the box has the keyboard, blinking";
    for (const DrawnSprite& d : shown) {
      EXPECT_EQ(d.x, Num(box, "x") + 3 + textWidth);
      EXPECT_EQ(d.y, Num(box, "y") + 4);
    }
  }
  // Down selects the region row: the box keeps its text and shows no caret.
  Tap(40);
  Step();
  for (const auto& m : moments) EXPECT_TRUE(carets(m.ms).empty()) << m.ms;
}

}  // namespace
}  // namespace gametest
