// The About section and the Extras root page of the main menu, driven as a
// player drives them: clicks on each page's buttons, arrow keys past the edge
// of a page, and the set-up of the widgets that these pages show.
#include <set>
#include <string>
#include <utility>

#include "menu_scene.h"

#include "game/link/game_script_table.h"
#include "game/menu/about_texts.h"
#include "game/menu/links.h"
#include "tools/builder/glyph_face.h"
#include "runtime/script/code_link.h"
#include "runtime/script/variable_access.h"

namespace gametest {
namespace {

using game::menu::obj_menu_button;

constexpr int32_t kObjAboutText = 148;
constexpr int32_t kObjGif = 162;
constexpr int32_t kObjLink1 = 154, kObjLink2 = 155;

class MenuAboutTest : public MenuTest {
 protected:
  void Show(int page) {
    kwl::Frame frame("menu test", nullptr, nullptr);
    kwl::CallMethod(Menu().changeSubmenu.value(), page);
  }
  double Page() { return Menu().submenu.num().real(); }
  // Clicks the button of the shown page in that cell; false when there is none.
  bool ClickCell(int page, int row, int column) {
    CInstance* button = WidgetAt(obj_menu_button, page, row, column);
    if (button == nullptr) return false;
    Click(Num(button, "x") + 4, Num(button, "sY") + 4);
    return true;
  }
  static std::vector<CInstance*> All(int32_t object) {
    std::vector<CInstance*> found;
    kwl::Frame frame("menu test", nullptr, nullptr);
    kwl::With(kwl::ObjectRef(object), [&](CInstance* i) {
      found.push_back(i);
      return true;
    });
    return found;
  }
};

// Every cell of the About pages and of the Extras root page: its button is on
// the page, and a click on it shows the page the cell leads to, with the
// selection the cell asks for.
// Every character of the help texts and the credits is one the sprite font
// draws (or a colour code, a space or a line break): none falls back to its
// placeholder glyph, as double quotes or capitals would.
TEST(MenuAboutTexts, EveryCharacterIsOneTheFontDraws) {
  namespace about = game::menu::about;
  const std::pair<const char*, const char*> texts[] = {
      {"64", about::kText64},   {"160", about::kText160}, {"72", about::kText72},   {"80", about::kText80},
      {"88", about::kText88},   {"95", about::kText95},   {"105", about::kText105}, {"111", about::kText111},
      {"117", about::kText117}, {"123", about::kText123}, {"129", about::kText129}, {"244", about::kText244},
      {"236", about::kText236}, {"228", about::kText228}, {"220", about::kText220}, {"212", about::kText212},
      {"204", about::kText204}, {"196", about::kText196}, {"188", about::kText188}, {"180", about::kText180},
      {"172", about::kText172}, {"credits", about::kCredits}};
  const std::u32string drawn = U"abcdefghijklmnopqrstuvwxyz-,1234567890.':()%+ \n\\@&/|`~\u2116";
  for (const auto& [name, text] : texts) {
    for (char32_t c : orvbuild::DecodeUtf8(text)) {
      const bool cyrillic = c >= 0x430 && c <= 0x44F;
      EXPECT_TRUE(cyrillic || drawn.find(c) != std::u32string::npos)
          << "text " << name << ": U+" << std::hex << uint32_t(c) << " draws the placeholder glyph";
    }
  }
}

TEST_F(MenuAboutTest, EveryCellOfTheAboutPagesLeadsWhereItSays) {
  struct Case {
    int page, row, column;
    int to;                // the page shown after the click
    int selRow, selColumn;  // the selection then
  };
  // A page change selects row 0, in the column of the row's first button
  // (column 0 on the About pages, the spanning -1 on the main and Extras pages).
  const Case cases[] = {
      // A rules page: column 0 switches section, opens the credits, goes home;
      // its rows 0 and 1 do nothing. Column 1 turns the pages.
      {6, 0, 0, 6, 0, 0}, {6, 1, 0, 6, 1, 0}, {6, 2, 0, 20, 1, 0}, {6, 3, 0, 18, 0, 0}, {6, 4, 0, 0, 0, -1},
      {6, 0, 1, 16, 0, 0}, {6, 1, 1, 7, 0, 0}, {16, 1, 1, 6, 0, 0}, {11, 0, 1, 10, 0, 0}, {15, 1, 1, 16, 0, 0},
      {12, 2, 0, 20, 1, 0},
      // A character page.
      {20, 0, 0, 20, 0, 0}, {20, 2, 0, 6, 1, 0}, {20, 3, 0, 18, 0, 0}, {20, 4, 0, 0, 0, -1},
      {20, 0, 1, 29, 0, 0}, {29, 1, 1, 20, 0, 0}, {24, 1, 1, 25, 0, 0}, {27, 0, 1, 26, 0, 0},
      // The credits.
      {18, 0, 0, 18, 0, 0}, {18, 1, 0, 0, 0, -1}, {18, 2, 0, 20, 1, 0}, {18, 3, 0, 6, 1, 0},
      // The About root page.
      {19, 0, 0, 0, 0, -1}, {19, 1, 0, 18, 0, 0}, {19, 2, 0, 20, 1, 0}, {19, 3, 0, 6, 1, 0},
      // The Extras root page: its buttons span their rows; the shop pages it
      // opens have no cells of their own yet, so the column stays.
      {30, 0, -1, 30, 0, -1}, {30, 1, -1, 31, 3, -1}, {30, 2, -1, 41, 3, -1}, {30, 3, -1, 46, 2, -1},
      {30, 4, -1, 45, 2, -1}, {30, 5, -1, 0, 0, -1},
  };
  for (const Case& c : cases) {
    Show(c.page);
    Step();
    ASSERT_TRUE(ClickCell(c.page, c.row, c.column)) << "page " << c.page << " cell " << c.row << "," << c.column;
    EXPECT_EQ(Page(), c.to) << "page " << c.page << " cell " << c.row << "," << c.column;
    EXPECT_EQ(Menu().bSelected.num().real(), c.selRow) << "page " << c.page << " cell " << c.row << "," << c.column;
    EXPECT_EQ(Menu().bSelectedColumn.num().real(), c.selColumn)
        << "page " << c.page << " cell " << c.row << "," << c.column;
  }
}

// The animations go back to their first frame when a rules page turns, but not
// when the set wraps, and not when a character page turns.
TEST_F(MenuAboutTest, TurningARulesPageRestartsTheAnimations) {
  struct Case {
    int page, row;
    bool restarted;
  };
  for (const Case& c : {Case{7, 1, true}, Case{7, 0, true}, Case{16, 1, false}, Case{6, 0, false},
                        Case{21, 1, false}}) {
    Show(c.page);
    Step();
    for (CInstance* gif : All(kObjGif)) {
      kwl::Frame frame("menu test", nullptr, nullptr);
      // Held still on frame 1, so that only the reset moves it.
      kwl::Value still(0), one(1);
      kwl::Place::Self(gif).Set(kwl::kVar<"image_speed">, &still);
      kwl::Place::Self(gif).Set(kwl::kVar<"image_index">, &one);
    }
    ASSERT_TRUE(ClickCell(c.page, c.row, 1)) << c.page;
    for (CInstance* gif : All(kObjGif)) {
      EXPECT_EQ(Num(gif, "image_index") == 0, c.restarted) << "page " << c.page << " row " << c.row;
    }
  }
}

// Left and right past the edge of an About page: row 0 turns the pages of the
// set, the other rows walk the ring rules, characters, credits, About root.
TEST_F(MenuAboutTest, ArrowsPastTheEdgeTurnPagesAndWalkTheRing) {
  // The main page's fourth button opens the first rules page on row 1.
  for (int k = 0; k < 3; ++k) Tap(kRight);
  Tap(kConfirm);
  ASSERT_EQ(Page(), 6);
  ASSERT_EQ(Menu().bSelected.num().real(), 1);
  struct Move {
    int key;
    int page;
  };
  const Move walk[] = {
      {kRight, 20}, {kRight, 18}, {kRight, 19}, {kRight, 6},  // the ring to the right
      {kLeft, 19},  {kLeft, 18},  {kLeft, 20},  {kLeft, 6},   // and back
  };
  for (const Move& s : walk) {
    Tap(s.key);
    EXPECT_EQ(Page(), s.page);
  }
  // Row 0 of a rules page turns it, wrapping at both ends.
  Show(16);
  Step();
  Tap(kRight);
  EXPECT_EQ(Page(), 6);
  Tap(kLeft);
  EXPECT_EQ(Page(), 16);
  Tap(kLeft);
  EXPECT_EQ(Page(), 15);
  // And of a character page.
  Show(29);
  Step();
  Tap(kRight);
  EXPECT_EQ(Page(), 20);
  Tap(kLeft);
  EXPECT_EQ(Page(), 29);
}

// The tab rings of the options and Extras sections, walked with the arrows.
TEST_F(MenuAboutTest, ArrowsWalkTheOptionsAndExtrasTabs) {
  Show(3);
  Step();
  Tap(kRight);  // row 0, column 1 of the controls page
  EXPECT_EQ(Page(), 3);
  Tap(kRight);  // past its last column
  EXPECT_EQ(Page(), 4);
  Tap(kRight);
  EXPECT_EQ(Page(), 2);
  EXPECT_EQ(Menu().bSelected.num().real(), 4);
  Show(4);
  Step();
  Tap(kLeft);
  EXPECT_EQ(Page(), 3);
  EXPECT_EQ(Menu().bSelected.num().real(), 10);
  Show(30);
  Step();
  Tap(kRight);
  EXPECT_EQ(Page(), 31);
  EXPECT_EQ(Menu().bSelected.num().real(), 3);
  Show(30);
  Step();
  Tap(kLeft);
  EXPECT_EQ(Page(), 44);
}

// The widgets of these pages as their blocks set them up.
TEST_F(MenuAboutTest, HelpTextsAnimationsAndLinksAreSetUp) {
  std::set<std::string> texts;
  for (CInstance* t : All(kObjAboutText)) texts.insert(Text(t, "text"));
  EXPECT_EQ(texts.size(), 22u);
  namespace about = game::menu::about;
  for (const char* expected : {about::kText64, about::kText129, about::kText196, about::kCredits}) {
    EXPECT_EQ(texts.count(expected), 1u) << expected;
  }
  // Every rules page's animation names its sprite.
  std::set<double> sprites;
  for (CInstance* gif : All(kObjGif)) sprites.insert(Num(gif, "spr"));
  EXPECT_EQ(sprites, (std::set<double>{567, 568, 571, 575, 581, 585, 586, 587, 592, 593, 594}));
  std::set<std::string> urls;
  for (int32_t object : {kObjLink1, kObjLink2}) {
    for (CInstance* link : All(object)) urls.insert(Text(link, "open_url"));
  }
  EXPECT_EQ(urls, (std::set<std::string>{game::menu::kCommunityChatUrl, game::menu::kGamePortalUrl,
                                         game::menu::kDownloadUrl, game::menu::kGameChatUrl}));
}

// The credits: nine sections, a line of one space after each, 78 lines in all,
// the last naming the community.
TEST(MenuCredits, HaveTheirShape) {
  std::vector<std::string> lines;
  std::string text = game::menu::about::kCredits;
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 78u);
  int headings = 0, blanks = 0, doubled = 0;
  for (size_t k = 0; k + 1 < lines.size(); ++k) {
    const std::string& l = lines[k];
    EXPECT_EQ(l.back(), ' ') << k;
    if (l[0] == '/') {
      ++headings;
      EXPECT_EQ(l.substr(l.size() - 2), ": ") << l;
      EXPECT_EQ(lines[k + 1].rfind("~-", 0), 0u) << lines[k + 1];
    } else if (l == " ") {
      ++blanks;
    } else {
      EXPECT_TRUE(l[0] == '-' || l.rfind("~-", 0) == 0) << l;
      if (l.size() > 2 && l.substr(l.size() - 2) == "  ") ++doubled;
    }
  }
  EXPECT_EQ(headings, 9);
  EXPECT_EQ(blanks, 9);
  EXPECT_EQ(doubled, 1);
  EXPECT_NE(lines.back().find('\\'), std::string::npos);
  EXPECT_NE(lines.back().back(), ' ');
}

// After the menu room starts, no block of the menu room runs the not-built
// stub.
TEST_F(MenuAboutTest, TheBuiltBlocksRunNoStub) {
  const std::string prefix = "kwl_RoomCC_room_menu_";
  int rows = 0;
  for (int32_t i = 0; i < g_GameScriptCount; ++i) {
    const std::string name = g_GameScriptTable[i].name;
    if (name.rfind(prefix, 0) != 0) continue;
    const int n = std::stoi(name.substr(prefix.size()));
    ++rows;
    EXPECT_FALSE(ScriptRow_IsStub(&g_GameScriptTable[i])) << name;
    EXPECT_EQ(m_session.ConsoleText().find("code missing: " + prefix + std::to_string(n) + "_"), std::string::npos)
        << name;
  }
  EXPECT_EQ(rows, 511);
}

}  // namespace
}  // namespace gametest

namespace gametest {
namespace {

// The shop sections' tab bars and paging. Their cells' widgets belong to the
// shop pages, so the presses are made as a widget makes them: through the
// controller's buttonPressed. A cell that leads nowhere still becomes the
// selected row.
TEST_F(MenuAboutTest, TheShopSectionsTabsAndPagesLeadWhereTheySay) {
  struct Case {
    int page, row, column;
    int to, selRow;
  };
  const Case cases[] = {
      {31, 0, 5, 30, 0}, {35, 1, 5, 41, 3},  {40, 2, 5, 46, 2}, {33, 3, 5, 45, 2}, {36, 4, 5, 0, 0},
      {35, 1, 4, 36, 0}, {40, 1, 4, 31, 0},  {31, 0, 4, 40, 0}, {34, 3, 4, 33, 0}, {34, 1, 3, 34, 1},
      {41, 0, 5, 30, 1}, {42, 2, 5, 46, 2},  {41, 4, 4, 42, 0}, {41, 0, 4, 43, 0}, {43, 4, 4, 41, 0},
      {43, 5, 4, 42, 0}, {42, 2, 2, 42, 2},  {46, 2, 5, 41, 3}, {46, 3, 5, 45, 2}, {46, 0, 4, 46, 0},
      {45, 2, 5, 45, 2}, {45, 3, 5, 30, 1},  {45, 6, 5, 46, 2}, {45, 7, 5, 0, 0},  {44, 0, -1, 0, 0},
      {44, 1, -1, 31, 3}, {44, 5, 3, 30, 1},
  };
  for (const Case& c : cases) {
    Show(c.page);
    Step();
    {
      kwl::Frame frame("menu test", nullptr, nullptr);
      kwl::CallMethod(Menu().buttonPressed.value(), c.row, c.column);
    }
    EXPECT_EQ(Page(), c.to) << "page " << c.page << " cell " << c.row << "," << c.column;
    EXPECT_EQ(Menu().bSelected.num().real(), c.selRow) << "page " << c.page << " cell " << c.row << "," << c.column;
  }
}

}  // namespace
}  // namespace gametest
