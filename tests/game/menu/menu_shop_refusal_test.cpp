// A purchase the balance cannot pay plays the refusal sound and changes
// nothing: nothing is bought, the balance stays, and the tile keeps showing its
// price; once the balance pays, the same press buys it.
#include <string>
#include <vector>

#include "menu_shop_scene.h"

#include "../script_double.h"

namespace gametest {
namespace {

struct DrawnLabel {
  std::string text;
  double x, y;
};
std::vector<DrawnLabel>& RefusalLabels() {
  static std::vector<DrawnLabel> labels;
  return labels;
}
RValue* RecordRefusalLabel(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  if (argc >= 3) RefusalLabels().push_back({QkGetString(args[2], 0), RValue_ToReal(args[0]), RValue_ToReal(args[1])});
  RValue_Free(result);
  RValue_SetReal(result, 40);  // every label 40 pixels wide
  return result;
}

class MenuShopRefusalTest : public MenuShopTest {
 protected:
  // The labels drawn on screen (not the off-screen measures) in one step,
  // and at which tile's centre.
  std::vector<DrawnLabel> DrawnInOneStep() {
    ScriptDouble text("kwl_Script_scr_text_spr", RecordRefusalLabel);
    RefusalLabels().clear();
    Step();
    std::vector<DrawnLabel> out;
    for (const DrawnLabel& l : RefusalLabels()) {
      if (l.x != -200) out.push_back(l);
    }
    return out;
  }
  // How many times `text` was drawn as the tile's label (centred under it).
  static int Count(const std::vector<DrawnLabel>& labels, const std::string& text, CInstance* tile) {
    const double x = Num(tile, "x") + 32 - 20, y = Num(tile, "y") + Num(tile, "sprite_height") - 12;
    int n = 0;
    for (const DrawnLabel& l : labels) n += l.text == text && l.x == x && l.y == y;
    return n;
  }
};

TEST_F(MenuShopRefusalTest, ARefusedPurchaseChangesNothingAndTheTileKeepsItsPrice) {
  const struct {
    const char* shop;
    int32_t object;
    int page;
    int index;
    const char* key;
    const char* priceLabel;
  } cases[] = {
      {"lobby icons", game::menu::obj_menu_icon, 41, 9, "icon9", "\\price `50~"},
      {"taunts", game::menu::obj_menu_taunt, 45, 2, "tchaos0", "\\price `175~"},
      {"pets", game::menu::obj_menu_pet, 46, 3, "pet3", "\\price `300~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shop);
    {
      kwl::Frame frame("menu test", nullptr, nullptr);
      kwl::CallMethod(Menu().changeSubmenu.value(), c.page);
    }
    Step();
    CInstance* tile = TileOf(c.object, c.index);
    ASSERT_NE(tile, nullptr);
    const double price = Num(tile, "price");
    {
      kwl::Frame frame("menu test", nullptr, nullptr);
      Wallet().pelcoins = price - 1;
    }
    EXPECT_EQ(Count(DrawnInOneStep(), c.priceLabel, tile), 1);

    Press(tile);
    EXPECT_FALSE(Bought(c.key));
    EXPECT_EQ(Wallet().pelcoins.num().real(), price - 1);
    EXPECT_EQ(Count(DrawnInOneStep(), c.priceLabel, tile), 1);

    // Refused again, then bought once the balance pays: the label leaves the price.
    Press(tile);
    {
      kwl::Frame frame("menu test", nullptr, nullptr);
      Wallet().pelcoins = price;
    }
    Press(tile);
    EXPECT_TRUE(Bought(c.key));
    EXPECT_EQ(Count(DrawnInOneStep(), c.priceLabel, tile), 0);
  }
}

}  // namespace
}  // namespace gametest
