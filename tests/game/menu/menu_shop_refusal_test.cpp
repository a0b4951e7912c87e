// A purchase the balance cannot pay is seen, not only heard: the refused
// tile's label says "need more" for two seconds, then its price again; the
// other tiles keep their labels and nothing is bought. The label stays inside
// the tile's edge.
#include <string>
#include <vector>

#include "game/hud/key_hints.h"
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

struct Refused : kwl::View {
  using View::View;
  Field<"refusedAt"> refusedAt{*this};
};

constexpr const char* kNotEnough = "\\need more~";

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

// Centred under a 64-pixel tile whose frame is 2 pixels thick, a label must
// leave both edges clear.
TEST_F(MenuShopRefusalTest, TheRefusalFitsInsideTheTilesEdge) {
  kwl::Frame frame("menu test", nullptr, nullptr);
  EXPECT_LE(game::hud::SmallTextWidth(kNotEnough), 64 - 2 * 2 - 2);
}

TEST_F(MenuShopRefusalTest, ARefusedTileSaysNotEnoughForAWhileThenShowsItsPriceAgain) {
  const struct {
    const char* shop;
    int32_t object;
    int page;
    int index;
    const char* key;
    const char* priceLabel;
  } cases[] = {
      {"lobby icons", game::menu::kObjIcon, 41, 9, "icon9", "\\price `50~"},
      {"taunts", game::menu::kObjTaunt, 45, 2, "tchaos0", "\\price `175~"},
      {"pets", game::menu::kObjPet, 46, 3, "pet3", "\\price `300~"},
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
    std::vector<DrawnLabel> drawn = DrawnInOneStep();
    EXPECT_EQ(Count(drawn, kNotEnough, tile), 1);
    EXPECT_EQ(Count(drawn, c.priceLabel, tile), 0);
    int refusedTiles = 0;
    for (const DrawnLabel& l : drawn) refusedTiles += l.text == kNotEnough;
    EXPECT_EQ(refusedTiles, 1) << "only the pressed tile says it";

    // Two seconds after the refusal the price is back.
    {
      kwl::Frame frame("menu test", nullptr, nullptr);
      const Refused refused(tile);
      refused.refusedAt = refused.refusedAt.num() - 2000;
    }
    drawn = DrawnInOneStep();
    EXPECT_EQ(Count(drawn, kNotEnough, tile), 0);
    EXPECT_EQ(Count(drawn, c.priceLabel, tile), 1);

    // Refused, then bought once the balance pays: the label says it is owned.
    Press(tile);
    {
      kwl::Frame frame("menu test", nullptr, nullptr);
      Wallet().pelcoins = price;
    }
    Press(tile);
    EXPECT_TRUE(Bought(c.key));
    EXPECT_EQ(Count(DrawnInOneStep(), kNotEnough, tile), 0);
  }
}

}  // namespace
}  // namespace gametest
