// The lobby icon pages of the shop: each tile's cell, icon and price, and a
// press as a player makes it (the confirm key on the selected tile, or a
// click): bought with enough currency and saved at once, refused with too
// little, equipped when owned; the tints that mark the selection and the
// equipped icon.
#include <fstream>
#include <sstream>

#include "menu_shop_scene.h"

#include "../script_double.h"


namespace gametest {
namespace {

using game::menu::obj_menu_icon;

// The texts drawn in the sprite font, with where they were drawn.
struct DrawnText {
  std::string text;
  double x, y;
};
std::vector<DrawnText>& IconTexts() {
  static std::vector<DrawnText> texts;
  return texts;
}
RValue* RecordIconText(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  if (argc >= 3) IconTexts().push_back({QkGetString(args[2], 0), RValue_ToReal(args[0]), RValue_ToReal(args[1])});
  RValue_Free(result);
  RValue_SetReal(result, 40);  // every label 40 pixels wide
  return result;
}

class MenuShopIconsTest : public MenuShopTest {
 protected:
  void Show(int page) {
    kwl::Frame frame("menu test", nullptr, nullptr);
    kwl::CallMethod(Menu().changeSubmenu.value(), page);
  }
  static CInstance* Tile(int index) { return TileOf(obj_menu_icon, index); }
  double SavedBalance() {
    game::achievements::Record r;
    std::string error;
    EXPECT_TRUE(game::achievements::DecodeRecord(Saved("3.bin"), &r, &error)) << error;
    return double(r.pelcoins);
  }
};

TEST_F(MenuShopIconsTest, EveryIconHasItsPageCellAndPrice) {
  for (int index = 0; index < 25; ++index) {
    CInstance* tile = Tile(index);
    ASSERT_NE(tile, nullptr) << index;
    const int page = 41 + (index >= 10) + (index >= 20);
    const int first = (page - 41) * 10;
    EXPECT_EQ(Num(tile, "submenu"), page) << index;
    EXPECT_EQ(Num(tile, "bid"), 1 + (index - first) / 5) << index;
    EXPECT_EQ(Num(tile, "bcolumn"), (index - first) % 5) << index;
    const double price = index == 0 ? 0 : index <= 8 ? 25 : index <= 17 ? 50 : 75;
    EXPECT_EQ(Num(tile, "price"), price) << index;
  }
}

TEST_F(MenuShopIconsTest, APressBuysWithEnoughCurrencyRefusesWithTooLittleAndEquipsWhatIsOwned) {
  struct Case {
    const char* what;
    int index;
    double coins;
    bool ownedBefore;
    double coinsAfter;
    bool ownedAfter;
    double iconAfter;
  };
  const Case cases[] = {
      {"exactly the price", 9, 50, false, 0, true, 0},
      {"one coin short", 9, 49, false, 49, false, 0},
      {"more than the price", 4, 100, false, 75, true, 0},
      {"an owned icon is equipped, not bought again", 18, 500, true, 500, true, 18},
      {"the free icon is owned by everyone", 0, 0, false, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CInstance* tile = Tile(c.index);
    ASSERT_NE(tile, nullptr);
    const int page = int(Num(tile, "submenu"));
    Show(page);
    Step();
    const std::string key = "icon" + std::to_string(c.index);
    {
      kwl::Frame frame("menu test", nullptr, nullptr);
      Wallet().pelcoins = c.coins;
      Owner().lobbyIcon = 0;
      Owner().trades = kwl::Call(kwl::kFn<"array_create">, 0);
      if (c.ownedBefore) {
        kwl::Value trades = Owner().trades.value();
        kwl::Call(kwl::kFn<"array_push">, trades, key.c_str());
      }
      kwl::CallMethod(Owner().save.value());
      kwl::CallMethod(Wallet().save.value());
    }
    Press(tile);
    EXPECT_EQ(Wallet().pelcoins.num().real(), c.coinsAfter);
    EXPECT_EQ(Bought(key), c.ownedAfter && c.index != 0);
    EXPECT_EQ(Owner().lobbyIcon.num().real(), c.iconAfter);
    // What changed is on disk before the next frame.
    EXPECT_EQ(SavedBalance(), c.coinsAfter);
    EXPECT_EQ(SavedPurchases().find("\"" + key + "\"") != std::string::npos, c.ownedAfter && c.index != 0);
    EXPECT_EQ(Num(tile, "bid"), Menu().bSelected.num().real());
    EXPECT_EQ(Num(tile, "bcolumn"), Menu().bSelectedColumn.num().real());
  }
}

TEST_F(MenuShopIconsTest, BoughtThenPressedAgainTheIconIsEquipped) {
  Show(41);
  Step();
  {
    kwl::Frame frame("menu test", nullptr, nullptr);
    Wallet().pelcoins = 25;
  }
  CInstance* tile = Tile(3);
  PressCell(1, 3);
  EXPECT_TRUE(Bought("icon3"));
  EXPECT_EQ(Owner().lobbyIcon.num().real(), 0);
  PressCell(1, 3);
  EXPECT_EQ(Owner().lobbyIcon.num().real(), 3);
  EXPECT_EQ(Wallet().pelcoins.num().real(), 0);
  EXPECT_NE(SavedPurchases().find("\"lobbyIcon\":3.0"), std::string::npos) << SavedPurchases();
  // Selected, it keeps the selection's tint; moved away, it shows it is equipped.
  EXPECT_EQ(Num(tile, "image_blend"), game::menu::kSelectedTint);
  {
    kwl::Frame frame("menu test", nullptr, nullptr);
    kwl::CallMethod(Menu().buttonSelected.value(), 1, 0, 0, false);
  }
  Step();
  EXPECT_EQ(Num(tile, "image_blend"), 32768);
  EXPECT_EQ(Num(Tile(4), "image_blend"), game::menu::kWhite);
}

TEST_F(MenuShopIconsTest, AClickOnATileBuysAsTheConfirmKeyDoes) {
  Show(42);
  Step();
  {
    kwl::Frame frame("menu test", nullptr, nullptr);
    Wallet().pelcoins = 60;
  }
  CInstance* tile = Tile(12);
  ASSERT_NE(tile, nullptr);
  Click(Num(tile, "x") + 8, Num(tile, "sY") + 8);
  EXPECT_TRUE(Bought("icon12"));
  EXPECT_EQ(Wallet().pelcoins.num().real(), 10);
  // The tiles of the other pages are hidden and take no click.
  EXPECT_FALSE(Bought("icon2"));
}

// The label under each tile: the price for sale, "equip" once owned, "equipped"
// for the icon in use; measured off screen, then centred under the icon.
TEST_F(MenuShopIconsTest, EachTileSaysWhetherItIsForSaleOwnedOrEquipped) {
  Show(41);
  {
    kwl::Frame frame("menu test", nullptr, nullptr);
    kwl::Value trades = Owner().trades.value();
    kwl::Call(kwl::kFn<"array_push">, trades, "icon9");
    Owner().lobbyIcon = 9;
    kwl::Value more = Owner().trades.value();
    kwl::Call(kwl::kFn<"array_push">, more, "icon5");
  }
  Step();
  ScriptDouble text("kwl_Script_scr_text_spr", RecordIconText);
  IconTexts().clear();
  Step();
  const struct {
    int index;
    const char* label;
  } cases[] = {{0, "|equip~"}, {1, "\\price `25~"}, {5, "|equip~"}, {8, "\\price `25~"}, {9, "@equipped~"}};
  for (const auto& c : cases) {
    CInstance* tile = Tile(c.index);
    const double x = Num(tile, "x"), y = Num(tile, "y");
    bool measured = false, drawn = false;
    for (const DrawnText& t : IconTexts()) {
      if (t.text != c.label) continue;
      measured |= t.x == -200 && t.y == -200;
      drawn |= t.x == x + 32 - 20 && t.y == y + 64 - 12;
    }
    EXPECT_TRUE(measured) << c.index;
    EXPECT_TRUE(drawn) << c.index << " " << c.label;
  }
}

}  // namespace
}  // namespace gametest
