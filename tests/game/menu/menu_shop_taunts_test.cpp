// The taunt page of the shop: each tile's killer, key, price and animation,
// and a press: bought with enough currency (both records saved at once),
// refused with too little, only a click once owned; the label and tint follow
// the key.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "menu_shop_scene.h"

#include "../script_double.h"

namespace gametest {
namespace {

// Checks the shop's taunt page through real tile presses. The fixture opens page 45, and each test
// sets the wallet, presses a tile, then reads back the balance, the purchase record and the save
// file. For labels, a recorder stands in for the text-drawing script and fills a shared static
// list, which has to be cleared before the frame under test.
constexpr int32_t kObjTaunt = game::menu::obj_menu_taunt;

std::vector<std::string>& TauntLabels() {
  static std::vector<std::string> labels;
  return labels;
}
// Keeps the third argument, the text, and answers 40 as the drawn width, so the calling code still
// gets a number.
RValue* RecordTauntLabel(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  if (argc >= 3) TauntLabels().push_back(QkGetString(args[2], 0));
  RValue_Free(result);
  RValue_SetReal(result, 40);
  return result;
}

class MenuShopTauntsTest : public MenuShopTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    kwl::Frame frame("menu test", nullptr, nullptr);
    kwl::CallMethod(Menu().changeSubmenu.value(), 45);
  }
  static CInstance* Tile(int index) { return TileOf(kObjTaunt, index); }
};

// The index is not the reading order: tile 1 stands in column 0 and tile 0 in column 1.
TEST_F(MenuShopTauntsTest, EveryTauntHasItsKillerKeyPriceAndAnimation) {
  const struct {
    int index, row, column;
    const char* key;
    double price;
    int sprite;
    double off;
  } cases[] = {
      {1, 0, 0, "texe1", 175, 352, 0},      {0, 0, 1, "texe0", 150, 353, 0},
      {2, 0, 2, "tchaos0", 175, 149, 0},    {3, 0, 3, "tchaos1", 150, 150, 0},
      {4, 1, 0, "texetior0", 175, 407, 0},  {5, 1, 1, "texetior1", 150, 406, 0},
      {6, 1, 2, "texeller0", 175, 387, 16}, {7, 1, 3, "texeller1", 150, 386, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    CInstance* tile = Tile(c.index);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(Num(tile, "submenu"), 45);
    EXPECT_EQ(Num(tile, "bid"), c.row);
    EXPECT_EQ(Num(tile, "bcolumn"), c.column);
    EXPECT_EQ(Num(tile, "price"), c.price);
    EXPECT_EQ(Num(tile, "spr"), c.sprite);
    EXPECT_EQ(Num(tile, "off"), c.off);
    {
      kwl::Frame frame("menu test", nullptr, nullptr);
      // With exactly the price in the wallet, a balance of 0 after the press proves the amount
      // charged.
      Wallet().pelcoins = c.price;
    }
    Press(tile);
    EXPECT_TRUE(Bought(c.key));
    EXPECT_EQ(Wallet().pelcoins.num().real(), 0);
    // The quotes around the key make the search match a whole string, not part of a longer one.
    EXPECT_NE(game::unlockables::DecodeBytes(Saved("2.bson")).find(std::string("\"") + c.key + "\""),
              std::string::npos);
  }
}

TEST_F(MenuShopTauntsTest, TooLittleIsRefusedAndAnOwnedTauntOnlyClicks) {
  CInstance* tile = Tile(2);
  ASSERT_NE(tile, nullptr);
  {
    kwl::Frame frame("menu test", nullptr, nullptr);
    // One short of the price of 175.
    Wallet().pelcoins = 174;
  }
  Press(tile);
  EXPECT_FALSE(Bought("tchaos0"));
  EXPECT_EQ(Wallet().pelcoins.num().real(), 174);
  {
    kwl::Frame frame("menu test", nullptr, nullptr);
    Wallet().pelcoins = 400;
  }
  Press(tile);
  EXPECT_TRUE(Bought("tchaos0"));
  EXPECT_EQ(Wallet().pelcoins.num().real(), 225);
  // The 225 left (400 - 175) would pay for the taunt again, so an unchanged balance and file show
  // that ownership stops the second purchase.
  const std::string before = Saved("2.bson");
  Press(tile);
  EXPECT_EQ(Wallet().pelcoins.num().real(), 225);
  EXPECT_EQ(Saved("2.bson"), before);
  // Its label says it is the killer's, and off the selection it is tinted so.
  {
    kwl::Frame frame("menu test", nullptr, nullptr);
    // Moves the selection to row 1, column 0, because a selected tile would show the selection's
    // tint instead.
    kwl::CallMethod(Menu().buttonSelected.value(), 1, 0, 0, false);
  }
  ScriptDouble text("kwl_Script_scr_text_spr", RecordTauntLabel);
  TauntLabels().clear();
  Step();
  EXPECT_EQ(Num(tile, "image_blend"), 32768);
  EXPECT_NE(std::find(TauntLabels().begin(), TauntLabels().end(), "@equipped~"), TauntLabels().end());
  // This label comes from the taunts still for sale at 150.
  EXPECT_NE(std::find(TauntLabels().begin(), TauntLabels().end(), "\\price `150~"), TauntLabels().end());
  EXPECT_EQ(std::find(TauntLabels().begin(), TauntLabels().end(), "|equip~"), TauntLabels().end());
}

}  // namespace
}  // namespace gametest
