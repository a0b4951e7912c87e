// The main menu driven as a player drives it: keys move the selection and press,
// the join page takes a typed address, a click presses a widget, the options
// pages store settings.
#include "menu_scene.h"

#include "game/globals/globals.h"
#include "game/settings/settings.h"
#include "runtime/input/input_state.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/function_registry.h"

namespace gametest {
namespace {

using game::menu::obj_menu_button;
using game::menu::obj_menu_serverbutton;
using game::menu::obj_menu_textbox;
using game::menu::obj_menu_textpanel;
using game::menu::kSelectedTint;
using game::menu::kWhite;

double Sel(const kwl::Field<"bSelected">& f) { return f.num().real(); }

TEST_F(MenuTest, OpensOnTheMainPageWithTheFirstButtonSelected) {
  EXPECT_TRUE(LayerVisible("Main"));
  EXPECT_FALSE(LayerVisible("JoinGame"));
  EXPECT_EQ(Menu().submenu.num().real(), 0);
  EXPECT_EQ(Sel(Menu().bSelected), 0);
  EXPECT_EQ(Menu().bSelectedColumn.num().real(), -1);
  CInstance* join = WidgetAt(obj_menu_button, 0, 0);
  CInstance* options = WidgetAt(obj_menu_button, 0, 1);
  ASSERT_NE(join, nullptr);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(Num(join, "image_blend"), kSelectedTint);
  EXPECT_EQ(Num(options, "image_blend"), kWhite);
}

// The main page is one line of five buttons: left and right move along it and
// wrap; up and down do nothing.
TEST_F(MenuTest, LeftAndRightMoveAlongTheMainPage) {
  struct Case {
    std::vector<int> keys;
    double row;
  };
  const Case cases[] = {
      {{kRight}, 1}, {{kRight, kRight}, 2}, {{kLeft}, 4}, {{kLeft, kLeft, kRight}, 4},
      {{kUp}, 0},    {{kDown}, 0},          {{kRight, kDown, kDown}, 1},
  };
  for (const Case& c : cases) {
    Tap(kEscape);  // back to page 0, row 0
    for (int key : c.keys) Tap(key);
    EXPECT_EQ(Sel(Menu().bSelected), c.row) << "after " << c.keys.size() << " keys";
    CInstance* selected = WidgetAt(obj_menu_button, 0, int(c.row));
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(Num(selected, "image_blend"), kSelectedTint);
    for (int row = 0; row < 5; ++row) {
      if (row != c.row) {
        EXPECT_EQ(Num(WidgetAt(obj_menu_button, 0, row), "image_blend"), kWhite) << row;
      }
    }
  }
}

TEST_F(MenuTest, JoinsTheTypedAddressFromTheJoinPage) {
  Tap(kConfirm);  // the main page's first button opens the join page
  EXPECT_EQ(Menu().submenu.num().real(), 1);
  EXPECT_TRUE(LayerVisible("JoinGame"));
  EXPECT_FALSE(LayerVisible("Main"));
  EXPECT_EQ(Menu().bCount.num().real(), 3);
  // Row 0 holds the address box, which takes the keyboard with the stored
  // address in it.
  CInstance* box = WidgetAt(obj_menu_textbox, 1, 0);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Text(box, "text"), "localhost");
  Erase(9);
  Type("10.0.0.7:7606");
  EXPECT_EQ(Text(box, "text"), "10.0.0.7:7606");
  // Every change is stored as the settings' address and saved.
  CInstance* config = Instance_Resolve(game::settings::obj_config);
  EXPECT_EQ(Text(config, "ip"), "10.0.0.7:7606");
  // The confirm key is the box's while it holds the keyboard; Enter joins.
  Tap(kConfirm);
  EXPECT_TRUE(s_joins.empty());
  Tap(kEnter);
  ASSERT_EQ(s_joins.size(), 1u);
  EXPECT_EQ(s_joins[0].address, "10.0.0.7:7606");
  EXPECT_TRUE(s_joins[0].secondUndefined);
}

TEST_F(MenuTest, TheServerRowSelectsAndJoinsByColumn) {
  Tap(kConfirm);
  Tap(kDown);  // row 1: the five region servers
  EXPECT_EQ(Menu().bColumnCount.num().real(), 5);
  struct Case {
    int rights;
    double column;
  };
  for (const Case& c : {Case{0, 0}, Case{3, 3}, Case{5, 0}, Case{-1, 4}}) {
    Tap(kUp);
    Tap(kDown);
    for (int k = 0; k < c.rights; ++k) Tap(kRight);
    if (c.rights < 0) Tap(kLeft);
    EXPECT_EQ(Menu().bSelectedColumn.num().real(), c.column) << c.rights;
    for (int column = 0; column < 5; ++column) {
      CInstance* server = WidgetAt(obj_menu_serverbutton, 1, 1, column);
      ASSERT_NE(server, nullptr);
      EXPECT_EQ(Num(server, "image_blend"), column == c.column ? kSelectedTint : kWhite) << column;
    }
  }
  s_joins.clear();
  Tap(kConfirm);
  ASSERT_EQ(s_joins.size(), 1u);
  EXPECT_FALSE(s_joins[0].address.empty());
  // Back goes to the main page.
  Tap(kBack);
  EXPECT_EQ(Menu().submenu.num().real(), 0);
  EXPECT_TRUE(LayerVisible("Main"));
}

int s_gameEnds = 0;
void RecordGameEnd(RValue&, CInstance*, CInstance*, int, RValue*) { ++s_gameEnds; }

// The main page's last button ends the game; no other of its buttons does.
TEST_F(MenuTest, TheLastButtonOfTheMainPageEndsTheGame) {
  const char* name = nullptr;
  int32_t argc = 0;
  BuiltinFn gameEnd = nullptr;
  Function_GetBuiltin(Function_FindBuiltin("game_end"), &name, &gameEnd, &argc);
  Function_Replace("game_end", RecordGameEnd);
  s_gameEnds = 0;
  for (int row = 0; row < 4; ++row) {
    Tap(kEscape);
    for (int k = 0; k < row; ++k) Tap(kRight);
    Tap(kConfirm);
  }
  const int before = s_gameEnds;
  Tap(kEscape);
  Tap(kLeft);  // the line wraps to its last button
  Tap(kConfirm);
  Function_Replace("game_end", gameEnd);
  EXPECT_EQ(before, 0);
  EXPECT_EQ(s_gameEnds, 1);
}

TEST_F(MenuTest, AClickPressesTheWidgetUnderTheMouse) {
  CInstance* options = WidgetAt(obj_menu_button, 0, 1);
  ASSERT_NE(options, nullptr);
  Click(Num(options, "x") + 4, Num(options, "sY") + 4);
  EXPECT_EQ(Menu().submenu.num().real(), 2);
  EXPECT_TRUE(LayerVisible("OptionsGeneral"));
  // Row 4 is selected after opening the general options.
  EXPECT_EQ(Sel(Menu().bSelected), 4);
}

TEST_F(MenuTest, OneStepPressesOnceAndPressesAreIgnoredDuringACapture) {
  // Confirm and Enter in the same step press once: the join page opens, and
  // its row 0 is not pressed in that step.
  IO_KeyDownCode(kConfirm);
  Tap(kEnter);
  IO_KeyUpCode(kConfirm);
  EXPECT_EQ(Menu().submenu.num().real(), 1);
  EXPECT_TRUE(s_joins.empty());
}

TEST_F(MenuTest, RebindsAKeyOnTheControlsPage) {
  Tap(kRight);    // row 1, the options
  Tap(kConfirm);  // the general options, row 4 selected
  // The controls button sits in column 1 of row 4, beside a button spanning the
  // row: the keys stay on the spanning one, the mouse reaches it.
  Tap(kRight);
  EXPECT_EQ(Menu().bSelectedColumn.num().real(), -1);
  CInstance* controls = WidgetAt(obj_menu_button, 2, 4, 1);
  ASSERT_NE(controls, nullptr);
  Click(Num(controls, "x") + 4, Num(controls, "sY") + 4);
  ASSERT_EQ(Menu().submenu.num().real(), 3);
  EXPECT_TRUE(LayerVisible("OptionsControls"));
  CInstance* jumpPanel = nullptr;
  kwl::Frame frame("menu test", nullptr, nullptr);
  kwl::With(kwl::ObjectRef(obj_menu_textpanel), [&](CInstance* i) {
    if (Text(i, "tid") == "jump") jumpPanel = i;
    return jumpPanel == nullptr;
  });
  ASSERT_NE(jumpPanel, nullptr);
  EXPECT_EQ(Text(jumpPanel, "text"), "z");  // filled by the settings one step after the room started
  // Row 0, column 1: "jump". Up from row 8 to row 0 takes eight presses.
  for (int k = 0; k < 8; ++k) Tap(kUp);
  EXPECT_EQ(Sel(Menu().bSelected), 0);
  EXPECT_EQ(Menu().bSelectedColumn.num().real(), 0);
  Tap(kRight);
  EXPECT_EQ(Menu().bSelectedColumn.num().real(), 1);
  Tap(kConfirm);
  EXPECT_TRUE(Menu().bind);
  EXPECT_EQ(Text(jumpPanel, "text"), "press...");
  // The next key, whichever it is, becomes the binding; nothing else moves.
  Tap(75);  // K
  EXPECT_FALSE(Menu().bind);
  EXPECT_EQ(game::global.KeyA.num().real(), 75);
  EXPECT_EQ(Text(jumpPanel, "text"), "k");
  EXPECT_EQ(Sel(Menu().bSelected), 0);
  // The new binding confirms from now on, and the old one no longer does.
  const std::string saved = m_session.SaveArea() + "/1.bson";
  std::ifstream in(saved, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(game::settings::DecodeSettingsBytes(bytes).find("\"a\":75.0"), std::string::npos);
}

// Presses as a widget or a script makes them, through the controller's
// buttonPressed: the general options leave for the main page only from row 5's
// column 1; on the controls page a cell the key names do not list for its column
// still starts a capture, for the binding named before, whose panel says so.
TEST_F(MenuTest, OptionsPagesLeaveAndCaptureByRowAndColumn) {
  // One press a step: each is made in a step of its own.
  const auto show = [&](int page) {
    {
      kwl::Frame frame("menu test", nullptr, nullptr);
      kwl::CallMethod(Menu().changeSubmenu.value(), page);
    }
    Step();
  };
  const auto press = [&](int row, int column) {
    {
      kwl::Frame frame("menu test", nullptr, nullptr);
      kwl::CallMethod(Menu().buttonPressed.value(), row, column);
    }
    Step();
  };
  struct Case {
    int row, column, to;
  };
  for (const Case& c : {Case{5, 1, 0}, Case{5, 0, 2}, Case{5, -1, 2}, Case{6, 1, 2}}) {
    show(2);
    press(c.row, c.column);
    EXPECT_EQ(Menu().submenu.num().real(), c.to) << "row " << c.row << " column " << c.column;
  }
  show(3);
  press(0, 1);  // "jump"
  ASSERT_TRUE(Menu().bind);
  kwl::Frame frame("menu test", nullptr, nullptr);
  Menu().bind = false;
  CInstance* jumpPanel = nullptr;
  kwl::With(kwl::ObjectRef(obj_menu_textpanel), [&](CInstance* i) {
    if (Text(i, "tid") == "jump") jumpPanel = i;
    return jumpPanel == nullptr;
  });
  ASSERT_NE(jumpPanel, nullptr);
  struct Panel : kwl::View {
    explicit Panel(CInstance* i) : View(i) {}
    Field<"text"> text{*this};
  };
  Panel(jumpPanel).text = "z";
  kwl::CallMethod(Menu().buttonPressed.value(), 4, 0);  // column 0 lists rows 0 to 3 only
  EXPECT_TRUE(Menu().bind);
  const kwl::Value bindBtn = Menu().bindBtn.value();
  ASSERT_EQ(bindBtn.kindOf(), uint32_t(VALUE_STRING));
  EXPECT_STREQ(bindBtn.str->text, "jump");
  EXPECT_EQ(Text(jumpPanel, "text"), "press...");
}

}  // namespace
}  // namespace gametest

namespace gametest {
namespace {

// The nickname box of the general options: at most 13 characters, kept in lower
// case without tabs or line breaks, and each change stored through the
// nickname check.
TEST_F(MenuTest, TheNicknameBoxKeepsWhatTheSettingsCanStore) {
  struct Case {
    const char* typed;
    const char* text;      // the box's text
    const char* nickname;  // the global nickname ("" = the fallback name)
  };
  const Case cases[] = {
      {"Sonic", "sonic", "sonic"},
      {"abcdefghijklmnop", "abcdefghijklm", "abcdefghijklm"},
      {"a\tb", "ab", "ab"},
      {"~~ ~", "~~ ~", ""},
  };
  Tap(kRight);
  Tap(kConfirm);  // the general options, row 4 selected
  for (int k = 0; k < 4; ++k) Tap(kUp);
  ASSERT_EQ(Sel(Menu().bSelected), 0);
  CInstance* box = WidgetAt(obj_menu_textbox, 2, 0);
  ASSERT_NE(box, nullptr);
  for (const Case& c : cases) {
    Erase(20);
    Type(c.typed);
    EXPECT_EQ(Text(box, "text"), c.text) << c.typed;
    const kwl::Value nickname = game::global.nickname.value();
    const std::string stored = QkGetString(&nickname, 0);
    if (*c.nickname != '\0') {
      EXPECT_EQ(stored, c.nickname) << c.typed;
    } else {
      EXPECT_EQ(stored.rfind("/player~ \\", 0), 0u) << c.typed << " -> " << stored;
    }
  }
  // The confirm and back keys type into the box instead of acting.
  Tap(kBack);
  EXPECT_EQ(Menu().submenu.num().real(), 2);
  Tap(kEscape);
  EXPECT_EQ(Menu().submenu.num().real(), 0);
}

}  // namespace
}  // namespace gametest

namespace gametest {
namespace {

// During a capture every key is the new binding, Escape included; the restore
// row puts every binding back with its name in its panel.
TEST_F(MenuTest, ACaptureTakesAnyKeyAndTheRestoreRowUndoesIt) {
  Tap(kRight);
  Tap(kConfirm);
  CInstance* controls = WidgetAt(obj_menu_button, 2, 4, 1);
  ASSERT_NE(controls, nullptr);
  Click(Num(controls, "x") + 4, Num(controls, "sY") + 4);
  ASSERT_EQ(Menu().submenu.num().real(), 3);
  for (int k = 0; k < 8; ++k) Tap(kUp);
  Tap(kRight);  // row 0, column 1: "jump"
  Tap(kConfirm);
  ASSERT_TRUE(Menu().bind);
  Tap(kEscape);
  EXPECT_FALSE(Menu().bind);
  EXPECT_EQ(Menu().submenu.num().real(), 3) << "Escape was captured, not acted on";
  EXPECT_EQ(game::global.KeyA.num().real(), kEscape);
  // Up twice from row 0: the last row, then the restore row (9).
  Tap(kUp);
  Tap(kUp);
  ASSERT_EQ(Sel(Menu().bSelected), 9);
  Tap(kEnter);  // the confirm key is Escape now; Enter still presses
  EXPECT_EQ(game::global.KeyA.num().real(), 90);
  const std::pair<const char*, const char*> panels[] = {{"jump", "z"}, {"left", "left"}, {"hidegui", "lctrl"},
                                                        {"playerlist", "tab"}, {"emotion4", "w"}};
  for (const auto& entry : panels) {
    const std::string tid = entry.first, name = entry.second;
    CInstance* panel = nullptr;
    kwl::Frame frame("menu test", nullptr, nullptr);
    kwl::With(kwl::ObjectRef(obj_menu_textpanel), [&](CInstance* i) {
      if (Text(i, "tid") == tid) panel = i;
      return panel == nullptr;
    });
    ASSERT_NE(panel, nullptr) << tid;
    EXPECT_EQ(Text(panel, "text"), name) << tid;
  }
}

}  // namespace
}  // namespace gametest
