// The skin pages of the shop (survivors 31 to 36, killers 37 to 40): every
// tile's cell, character, look, price and purchase key; the tabs and the page
// arrows; a press as a player makes it (buy with enough currency, refuse with
// too little, equip what is owned, turn the equipped custom palette); the
// equipped look kept per character form in the unlockables and their file; the
// tints and labels each tile draws.
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "menu_shop_scene.h"

#include "../script_double.h"

namespace gametest {
namespace {

using game::menu::obj_menu_button;
using game::menu::obj_menu_skin;

kwl::Value ReadVar(CInstance* instance, const char* name) {
  KwlValue scratch;
  return kwl::Value::Of(*kwl::Place::Self(instance).Peek(kwl::Var(name), &scratch));
}

std::string Str(const kwl::Value& v) { return QkGetString(&v, 0); }

struct DrawnText {
  std::string text;
  double x, y;
};
std::vector<DrawnText>& Texts() {
  static std::vector<DrawnText> texts;
  return texts;
}
RValue* RecordText(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  if (argc >= 3) Texts().push_back({QkGetString(args[2], 0), RValue_ToReal(args[0]), RValue_ToReal(args[1])});
  RValue_Free(result);
  RValue_SetReal(result, 40);  // every text 40 pixels wide
  return result;
}

// A tile as the Parts list it.
struct TileRow {
  int page, row, column, character;
  bool demon, exe;
  int palette, price;
  const char* key;
  const char* name;
};

// Looks for sale of each page: palettes 0, 1, 2 of row 1, then of row 2.
struct PageKeys {
  int page;
  const char* keys[6];
  int prices[3];
  const char* names[3];
};
constexpr PageKeys kPages[] = {
    {31, {"t1", "t2", "tc1", "te1", "te2", "tec1"}, {100, 100, 150}, {"classic", "eccentric", "custom"}},
    {32, {"kt1", "kt2", "ktc", "ekt1", "ekt2", "ektc"}, {100, 100, 150}, {"classic", "eccentric", "custom"}},
    {33, {"egg1", "egg2", "eggc", "eegg1", "eegg2", "eeggc"}, {100, 100, 150}, {"classic", "eccentric", "custom"}},
    {34, {"am1", "am2", "amc", "eam1", "eam2", "eamc"}, {100, 100, 150}, {"classic", "eccentric", "custom"}},
    {35, {"cr1", "cr2", "crc", "ecr1", "ecr2", "ecrc"}, {100, 100, 150}, {"classic", "eccentric", "custom"}},
    {36, {"sa1", "sa2", "sac", "esa1", "esa2", "esac"}, {100, 100, 150}, {"classic", "eccentric", "custom"}},
    {37, {"exe1", "exe2", "exec"}, {100, 150, 150}, {"classic", "coldblood", "custom"}},
    {38, {"chaos", "chaos2", "chaosc"}, {150, 150, 150}, {"prismarine", "vermillion", "custom"}},
    {39, {"exetior", "exetior2", "exetiorc"}, {100, 150, 100}, {"classic", "menace", "custom"}},
    {40, {"exeller", "exeller2", "exellerc"}, {100, 150, 100}, {"classic", "oldschool", "custom"}},
};

std::vector<TileRow> Catalogue() {
  std::vector<TileRow> rows;
  for (const PageKeys& p : kPages) {
    const bool exe = p.page >= 37;
    const int character = exe ? p.page - 37 : p.page - 30;
    for (int row = 1; row <= (exe ? 1 : 2); ++row) {
      const bool demon = row == 2;
      rows.push_back({p.page, row, 0, character, demon, exe, -1, 0, "", "default"});
      for (int k = 0; k < 3; ++k)
        rows.push_back({p.page, row, k + 1, character, demon, exe, k, p.prices[k], p.keys[(row - 1) * 3 + k], p.names[k]});
    }
  }
  return rows;
}

class MenuShopSkinsTest : public MenuShopTest {
 protected:
  void Show(int page) {
    {
      kwl::Frame frame("menu test", nullptr, nullptr);
      kwl::CallMethod(Menu().changeSubmenu.value(), page);
    }
    Step();
  }
  static CInstance* Tile(int page, int row, int column) { return WidgetAt(obj_menu_skin, page, row, column); }
  static void SetCoins(double coins) {
    kwl::Frame frame("menu test", nullptr, nullptr);
    Wallet().pelcoins = coins;
  }
  static void Own(const char* key) {
    kwl::Frame frame("menu test", nullptr, nullptr);
    kwl::Value trades = Owner().trades.value();
    kwl::Call(kwl::kFn<"array_push">, trades, key);
  }
  // The equipped look of a character form, as the unlockables keep it.
  struct Look {
    std::string name;
    bool custom;
    std::vector<double> from, to;
  };
  static std::vector<double> List(const kwl::Value& v) {
    std::vector<double> out;
    if (v.kindOf() != VALUE_ARRAY) return out;
    const int n = int(kwl::array_length(v).real());
    for (int i = 0; i < n; ++i) out.push_back(kwl::array_get(v, i).num().real());
    return out;
  }
  static Look Equipped(int tableIndex) {
    kwl::Frame frame("menu test", nullptr, nullptr);
    const kwl::Value entry = kwl::Call(kwl::kFn<"ds_map_find_value">, Owner().palettes.value(), tableIndex);
    const game::unlockables::PaletteEntry e(kwl::Place::Of(entry));
    return {Str(e.name.value()), e.custom.value().truthy(), List(e.from.value()),
            List(e.to.value())};
  }
  static std::vector<double> TileList(CInstance* tile, const char* name) {
    kwl::Frame frame("menu test", nullptr, nullptr);
    return List(ReadVar(tile, name));
  }
  // The value (or hue) of a palette list's first colour, on the 0-255 scale.
  static double FirstColour(const std::vector<double>& list, bool value) {
    kwl::Frame frame("menu test", nullptr, nullptr);
    const kwl::Value colour = kwl::Call(kwl::kFn<"make_colour_rgb">, std::trunc(list[0] * 255),
                                        std::trunc(list[1] * 255), std::trunc(list[2] * 255));
    return (value ? kwl::Call(kwl::kFn<"color_get_value">, colour) : kwl::Call(kwl::kFn<"color_get_hue">, colour))
        .num()
        .real();
  }
};

TEST_F(MenuShopSkinsTest, EveryTileHasItsPageCellCharacterLookPriceAndKey) {
  const std::vector<TileRow> rows = Catalogue();
  ASSERT_EQ(rows.size(), 64u);
  std::set<std::string> keys;
  for (const TileRow& r : rows) {
    SCOPED_TRACE(testing::Message() << "page " << r.page << " row " << r.row << " column " << r.column);
    Show(r.page);
    CInstance* tile = Tile(r.page, r.row, r.column);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(Num(tile, "character"), r.character);
    EXPECT_EQ(Num(tile, "palette"), r.palette);
    EXPECT_EQ(Num(tile, "price"), r.price);
    EXPECT_EQ(Text(tile, "tradeName"), r.key);
    EXPECT_EQ(Num(tile, "demon") != 0, r.demon);
    EXPECT_EQ(Num(tile, "exe") != 0, r.exe);
    EXPECT_EQ(Num(tile, "tableIndex"), r.character + (r.demon ? 20 : 0) + (r.exe ? 40 : 0));
    {
      kwl::Frame frame("menu test", nullptr, nullptr);
      const kwl::Value names = ReadVar(tile, "skinName");
      EXPECT_EQ(Str(kwl::array_get(names, r.palette + 1)), r.name);
    }
    if (r.price != 0) keys.insert(r.key);
  }
  // Every look for sale has a key of its own.
  EXPECT_EQ(keys.size(), 48u);
  int tiles = 0;
  kwl::Frame frame("menu test", nullptr, nullptr);
  kwl::With(kwl::ObjectRef(obj_menu_skin), [&](CInstance*) { return ++tiles, true; });
  EXPECT_EQ(tiles, 64);
}

// Tabs in column 5, arrows in column 4; the arrows run through the ten pages
// in a ring.
TEST_F(MenuShopSkinsTest, TabsAndArrowsLeadWhereTheirCellsSay) {
  struct Case {
    int page, row, column;
    int pageAfter, selectedRow, selectedColumn;  // selection -9: not checked
  };
  const Case cases[] = {
      {31, 0, 5, 30, -9, -9}, {33, 1, 5, 41, 3, -1}, {34, 2, 5, 46, -9, -9}, {36, 3, 5, 45, -9, -9},
      {35, 4, 5, 0, -9, -9},  {37, 0, 5, 30, -9, -9}, {38, 1, 5, 41, 3, -1}, {39, 2, 5, 46, -9, -9},
      {40, 3, 5, 45, -9, -9}, {38, 4, 5, 0, -9, -9},  {31, 1, 4, 32, -9, -9}, {36, 1, 4, 37, -9, -9},
      {40, 1, 4, 31, 0, -1},  {31, 0, 4, 40, -9, -9}, {37, 0, 4, 36, -9, -9}, {39, 0, 4, 38, -9, -9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " cell " << c.row << "," << c.column);
    Show(c.page);
    ASSERT_NE(WidgetAt(obj_menu_button, c.page, c.row, c.column), nullptr);
    PressCell(c.row, c.column);
    EXPECT_EQ(Menu().submenu.num().real(), c.pageAfter);
    if (c.selectedRow != -9) {
      EXPECT_EQ(Menu().bSelected.num().real(), c.selectedRow);
      EXPECT_EQ(Menu().bSelectedColumn.num().real(), c.selectedColumn);
    }
  }
}

TEST_F(MenuShopSkinsTest, APressBuysWithEnoughCurrencyRefusesWithTooLittleAndEquipsWhatIsOwned) {
  struct Case {
    const char* what;
    int page, row, column;
    double coins;
    bool ownedBefore;
    double coinsAfter;
    bool bought;
    const char* equippedAfter;
  };
  const Case cases[] = {
      {"exactly the price", 31, 1, 1, 100, false, 0, true, "default"},
      {"one coin short", 31, 1, 1, 99, false, 99, false, "default"},
      {"a custom slot costs 150", 33, 2, 3, 200, false, 50, true, "default"},
      {"chaos' first palette costs 150", 38, 1, 1, 149, false, 149, false, "default"},
      {"an owned look is equipped, not bought again", 40, 1, 2, 500, true, 500, false, "oldschool"},
      {"the own colours are everyone's", 36, 2, 0, 0, false, 0, false, "default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Show(c.page);
    CInstance* tile = Tile(c.page, c.row, c.column);
    ASSERT_NE(tile, nullptr);
    const std::string key = Text(tile, "tradeName");
    const int index = int(Num(tile, "tableIndex"));
    {
      kwl::Frame frame("menu test", nullptr, nullptr);
      Owner().trades = kwl::Call(kwl::kFn<"array_create">, 0);
      kwl::CallMethod(Owner().save.value());
    }
    if (c.ownedBefore) Own(key.c_str());
    SetCoins(c.coins);
    const std::string fileBefore = SavedPurchases();
    PressCell(c.row, c.column);
    EXPECT_EQ(Wallet().pelcoins.num().real(), c.coinsAfter);
    if (!key.empty()) { EXPECT_EQ(Bought(key), c.bought || c.ownedBefore); }
    if (!key.empty()) { EXPECT_EQ(SavedPurchases().find("\"" + key + "\"") != std::string::npos, c.bought || c.ownedBefore); }
    if (!c.bought && !c.ownedBefore && c.coins < Num(tile, "price")) { EXPECT_EQ(SavedPurchases(), fileBefore); }
    EXPECT_EQ(Equipped(index).name, c.equippedAfter);
    // The tile is the selected cell, whatever happened.
    EXPECT_EQ(Menu().bSelected.num().real(), c.row);
    EXPECT_EQ(Menu().bSelectedColumn.num().real(), c.column);
  }
}

// Bought, a look waits for a second press; equipping it in one form leaves the
// other form's look alone; the own colours give back the plain colours.
TEST_F(MenuShopSkinsTest, BoughtThenEquippedPerCharacterFormAndSaved) {
  Show(31);
  SetCoins(100);
  PressCell(2, 1);  // tails' demon form, first palette
  EXPECT_TRUE(Bought("te1"));
  EXPECT_EQ(Equipped(21).name, "default");
  PressCell(2, 1);
  const Look demon = Equipped(21);
  EXPECT_EQ(demon.name, "classic");
  EXPECT_FALSE(demon.custom);
  EXPECT_EQ(demon.to, TileList(Tile(31, 2, 1), "to"));
  EXPECT_EQ(demon.from, TileList(Tile(31, 2, 1), "from"));
  EXPECT_FALSE(demon.to.empty());
  EXPECT_EQ(Equipped(1).name, "default");
  EXPECT_NE(SavedPurchases().find("\"classic\""), std::string::npos);

  PressCell(2, 0);
  const Look plain = Equipped(21);
  EXPECT_EQ(plain.name, "default");
  EXPECT_FALSE(plain.custom);
  EXPECT_EQ(plain.from, (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(plain.to, (std::vector<double>{0, 0, 0, 0}));
}

// The custom slot: equipped as shown on the first press, turned one step on
// every further press. Survivors turn their hue by 10; exetior and exeller their
// brightness, up by 75 while dark and down by 15 once bright.
TEST_F(MenuShopSkinsTest, TheEquippedCustomPaletteTurnsOneStepAPress) {
  struct Case {
    const char* what;
    int page, row;
    bool byValue;
    double steps[2];  // the first two turns
  };
  const Case cases[] = {
      {"tails", 31, 1, false, {10, 10}},
      {"exe", 37, 1, false, {15, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Show(c.page);
    CInstance* tile = Tile(c.page, c.row, 3);
    ASSERT_NE(tile, nullptr);
    Own(Text(tile, "tradeName").c_str());
    const std::vector<double> shown = TileList(tile, "to");
    const std::string label = Text(tile, "percent");
    EXPECT_EQ(label, "\n(" + std::to_string(int(FirstColour(shown, false))) + ")");
    PressCell(c.row, 3);
    const int index = int(Num(tile, "tableIndex"));
    EXPECT_TRUE(Equipped(index).custom);
    EXPECT_EQ(Equipped(index).name, "custom");
    EXPECT_EQ(TileList(tile, "to"), shown) << "the first press equips without turning";
    EXPECT_EQ(Text(tile, "percent"), label);
    double hue = FirstColour(shown, false);
    for (double step : c.steps) {
      PressCell(c.row, 3);
      const double turned = FirstColour(TileList(tile, "to"), false);
      EXPECT_NEAR(std::fmod(turned - hue + 256, 256), step, 1.5);
      EXPECT_EQ(Text(tile, "percent"), "\n(" + std::to_string(int(turned)) + ")");
      EXPECT_EQ(Equipped(index).to, TileList(tile, "to"));
      hue = turned;
    }
  }
}

TEST_F(MenuShopSkinsTest, ExetiorsCustomPaletteSettlesAroundTheMiddleBrightness) {
  Show(39);
  CInstance* tile = Tile(39, 1, 3);
  ASSERT_NE(tile, nullptr);
  Own("exetiorc");
  const double base = FirstColour(TileList(tile, "from"), true);
  double value = FirstColour(TileList(tile, "to"), true);
  EXPECT_NEAR(value, base - 60, 1.5) << "the default custom palette is 60 darker";
  EXPECT_EQ(Text(tile, "percent"), "\n(" + std::to_string(int(value)) + ")");
  PressCell(1, 3);  // equips
  for (int press = 0; press < 6; ++press) {
    PressCell(1, 3);
    const double next = FirstColour(TileList(tile, "to"), true);
    EXPECT_NEAR(next - value, value < 155 ? 75 : -15, 1.5) << press;
    const std::string label = Text(tile, "percent");
    if (next == base) {
      EXPECT_EQ(label, "\n(def.)");
    } else {
      EXPECT_EQ(label, "\n(" + std::to_string(int(next)) + ")");
    }
    value = next;
  }
  // Dark values climb; bright ones come down: it stays near the middle.
  EXPECT_GT(value, 100);
  EXPECT_LT(value, 240);
}

TEST_F(MenuShopSkinsTest, AnotherLookEquippedInBetweenTheCustomSlotIsEquippedAgainWithoutTurning) {
  Show(32);
  CInstance* tile = Tile(32, 1, 3);
  Own("ktc");
  PressCell(1, 3);
  PressCell(1, 3);  // turned once
  const std::vector<double> turned = TileList(tile, "to");
  PressCell(1, 0);
  EXPECT_FALSE(Equipped(2).custom);
  EXPECT_EQ(Equipped(2).name, "default");
  PressCell(1, 3);
  EXPECT_TRUE(Equipped(2).custom);
  EXPECT_EQ(Equipped(2).to, turned);
  EXPECT_EQ(TileList(tile, "to"), turned);
}

TEST_F(MenuShopSkinsTest, AClickOnATileBuysAsTheConfirmKeyDoes) {
  Show(34);
  SetCoins(120);
  CInstance* tile = Tile(34, 1, 2);
  ASSERT_NE(tile, nullptr);
  Click(Num(tile, "x") + 8, Num(tile, "sY") + 8);
  EXPECT_TRUE(Bought("am2"));
  EXPECT_EQ(Wallet().pelcoins.num().real(), 20);
  // The tiles of hidden pages take no click.
  EXPECT_FALSE(Bought("kt2"));
  EXPECT_FALSE(Bought("sa2"));
}

// Tints and labels: the selected tile in the selection's tint, the equipped
// one green; the price while for sale, "equip" once owned, "equipped" in use;
// the look's name above.
TEST_F(MenuShopSkinsTest, EachTileShowsItsLookAndWhetherItIsForSaleOwnedOrEquipped) {
  Show(35);
  Own("cr2");
  {
    kwl::Frame frame("menu test", nullptr, nullptr);
    kwl::CallMethod(Menu().buttonSelected.value(), 2, 1, 0, false);
  }
  Step();
  ScriptDouble text("kwl_Script_scr_text_spr", RecordText);
  Texts().clear();
  Step();
  const struct {
    int row, column;
    const char* label;
    std::string name;
    double tint;
  } cases[] = {
      {1, 0, "@equipped~", "default", 32768},
      {1, 1, "\\price `100~", "classic", game::menu::kWhite},
      {1, 2, "|equip~", "eccentric", game::menu::kWhite},
      {2, 0, "@equipped~", "default", 32768},
      {2, 1, "\\price `100~", "classic", game::menu::kSelectedTint},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
    CInstance* tile = Tile(35, c.row, c.column);
    ASSERT_NE(tile, nullptr);
    const double x = Num(tile, "x"), y = Num(tile, "y");
    bool label = false, name = false;
    for (const DrawnText& t : Texts()) {
      label |= t.text == c.label && t.x == x + 32 - 20 && t.y == y + 88 - 12;
      name |= t.text == c.name && t.x == x + 32 - 20 && t.y == y + 6;
    }
    EXPECT_TRUE(label) << c.label;
    EXPECT_TRUE(name) << c.name;
    EXPECT_EQ(Num(tile, "image_blend"), c.tint);
  }
  // The custom slot names its turn on a second line.
  bool custom = false;
  for (const DrawnText& t : Texts()) custom |= t.text.rfind("custom\n(", 0) == 0;
  EXPECT_TRUE(custom);
}

}  // namespace
}  // namespace gametest
