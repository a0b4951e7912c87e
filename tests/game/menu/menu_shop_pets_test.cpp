// The pet page of the shop: each tile's cell, pet and price; a press as a
// player makes it (bought with enough currency and saved at once, refused with
// too little, equipped when owned, the equipped pet's hue turned by 15 and
// saved); the names with the hue and the labels each tile draws.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "menu_shop_scene.h"

#include "../script_double.h"
#include "support/raised_error.h"

void kwl_Object_obj_menu_pet_Create_0(CInstance* self, CInstance* other);

namespace gametest {
namespace {

using game::menu::obj_menu_pet;

std::vector<std::string>& PetTexts() {
  static std::vector<std::string> texts;
  return texts;
}
RValue* RecordPetText(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  if (argc >= 3) PetTexts().push_back(QkGetString(args[2], 0));
  RValue_Free(result);
  RValue_SetReal(result, 40);
  return result;
}

// A tile's own colours.
struct Colours : kwl::View {
  using View::View;
  Field<"to"> to{*this};
};

class MenuShopPetsTest : public MenuShopTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    kwl::Frame frame("menu test", nullptr, nullptr);
    kwl::CallMethod(Menu().changeSubmenu.value(), 46);
  }
  static CInstance* Tile(int index) { return TileOf(obj_menu_pet, index); }
  // The hue in a tile's "\n(H)".
  static double Hue(CInstance* tile) {
    const std::string percent = Text(tile, "percent");
    EXPECT_EQ(percent.rfind("\n(", 0), 0u) << percent;
    return std::stod(percent.substr(2));
  }
  // The replacement colours of pet `index` in the record.
  static kwl::Value RecordedTo(int index) {
    kwl::Frame frame("menu test", nullptr, nullptr);
    const kwl::Value entry = kwl::Call(kwl::kFn<"ds_map_find_value">, Owner().petPallettes.value(), index);
    return game::unlockables::PaletteEntry(kwl::Place::Of(entry)).to.value();
  }
  void Reset(double coins, std::initializer_list<const char*> owned, double pet) {
    kwl::Frame frame("menu test", nullptr, nullptr);
    Wallet().pelcoins = coins;
    Owner().pet = pet;
    Owner().trades = kwl::Call(kwl::kFn<"array_create">, 0);
    for (const char* key : owned) {
      kwl::Value trades = Owner().trades.value();
      kwl::Call(kwl::kFn<"array_push">, trades, key);
    }
    kwl::CallMethod(Owner().save.value());
    kwl::CallMethod(Wallet().save.value());
  }
};

// A saved colour list too short for a whole colour (a damaged file the loader
// lets through) gives the tile the pet's own colours instead of stopping the page.
TEST_F(MenuShopPetsTest, ATooShortSavedColourListGivesThePetItsOwnColours) {
  CInstance* tile = Tile(2);
  ASSERT_NE(tile, nullptr);
  kwl::Frame frame("menu test", nullptr, nullptr);
  const kwl::Value entry = kwl::Call(kwl::kFn<"ds_map_find_value">, Owner().petPallettes.value(), 2);
  kwl::Value shortList = kwl::Call(kwl::kFn<"array_create">, 2, 0.5);
  game::unlockables::PaletteEntry(kwl::Place::Of(entry)).to = shortList;
  EXPECT_EQ(RaisedErrorOf([&] { kwl_Object_obj_menu_pet_Create_0(tile, tile); }), "");
  const kwl::Value own = kwl::array_get(kwl::Call(kwl::kFn<"variable_global_get">, "petPallettes"), 2);
  const kwl::Value to = Colours(tile).to.value();
  ASSERT_EQ(kwl::array_length(to).real(), kwl::array_length(own).real());
  for (int k = 0; k < int(kwl::array_length(own).real()); ++k) {
    EXPECT_EQ(kwl::array_get(to, k).num().real(), kwl::array_get(own, k).num().real()) << k;
  }
}

TEST_F(MenuShopPetsTest, EveryPetHasItsCellPriceAndName) {
  const struct {
    int index, row, column;
    double price;
    const char* name;
    double sprite;
  } cases[] = {{-1, 0, 0, 0, "", 181},         {0, 0, 1, 250, "flicky", 174}, {1, 0, 2, 275, "chao", 175},
               {2, 0, 3, 250, "metal", 176},   {3, 1, 0, 300, "t. doll", 177}, {4, 1, 1, 275, "majong", 178},
               {5, 1, 2, 250, "m. knux", 179}, {6, 1, 3, 250, "eggor", 180}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    CInstance* tile = Tile(c.index);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(Num(tile, "submenu"), 46);
    EXPECT_EQ(Num(tile, "bid"), c.row);
    EXPECT_EQ(Num(tile, "bcolumn"), c.column);
    EXPECT_EQ(Num(tile, "price"), c.price);
    EXPECT_EQ(Text(tile, "name"), c.name);
    EXPECT_EQ(Num(tile, "spr"), c.sprite);
  }
  // No pet: black, whose hue is 0.
  EXPECT_EQ(Text(Tile(-1), "percent"), "\n(0)");
}

TEST_F(MenuShopPetsTest, APressBuysWithEnoughCurrencyRefusesWithTooLittleAndEquipsWhatIsOwned) {
  const struct {
    const char* what;
    int index;
    double coins;
    bool ownedBefore;
    double coinsAfter;
    bool ownedAfter;
    double petAfter;
  } cases[] = {
      {"exactly the price", 3, 300, false, 0, true, -1},
      {"one coin short", 3, 299, false, 299, false, -1},
      {"more than the price", 1, 1000, false, 725, true, -1},
      {"an owned pet is equipped, not bought again", 5, 500, true, 500, true, 5},
      {"no pet is free and can always be chosen", -1, 0, false, 0, true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CInstance* tile = Tile(c.index);
    ASSERT_NE(tile, nullptr);
    const std::string key = "pet" + std::to_string(c.index);
    Reset(c.coins, {}, c.index == -1 ? 2 : -1);
    if (c.ownedBefore) Reset(c.coins, {key.c_str()}, -1);
    const std::string before = SavedPurchases();
    Press(tile);
    EXPECT_EQ(Wallet().pelcoins.num().real(), c.coinsAfter);
    EXPECT_EQ(Bought(key), c.ownedAfter && c.index != -1);
    EXPECT_EQ(Owner().pet.num().real(), c.petAfter);
    // What changed is on disk before the next frame; a refusal writes nothing.
    const std::string after = SavedPurchases();
    EXPECT_EQ(after.find("\"" + key + "\"") != std::string::npos, c.ownedAfter && c.index != -1) << after;
    if (c.coinsAfter == c.coins && !c.ownedAfter) {
      EXPECT_EQ(after, before);
    }
    EXPECT_EQ(Num(tile, "bid"), Menu().bSelected.num().real());
    EXPECT_EQ(Num(tile, "bcolumn"), Menu().bSelectedColumn.num().real());
  }
}

// Bought, then equipped (colours unchanged), then each further press turns the
// hue of every replacement colour by 15 and saves it.
TEST_F(MenuShopPetsTest, PressingTheEquippedPetTurnsItsHue) {
  Reset(250, {}, -1);
  CInstance* tile = Tile(0);
  const double hue = Hue(tile);
  Press(tile);
  ASSERT_TRUE(Bought("pet0"));
  Press(tile);
  EXPECT_EQ(Owner().pet.num().real(), 0);
  EXPECT_EQ(Hue(tile), hue);
  for (int press = 1; press <= 3; ++press) {
    SCOPED_TRACE(press);
    Press(tile);
    const double expected = std::fmod(hue + 15 * press, 256);
    EXPECT_NEAR(Hue(tile), expected, 1.01);
    // The record holds the tile's new colours, and so does the file.
    kwl::Frame frame("menu test", nullptr, nullptr);
    const kwl::Value to = RecordedTo(0);
    const kwl::Value shown = Colours(tile).to.value();
    ASSERT_EQ(kwl::array_length(to).real(), 12);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(kwl::array_get(to, k).num().real(), kwl::array_get(shown, k).num().real());
  }
  game::unlockables::Record saved;
  std::string error;
  ASSERT_TRUE(game::unlockables::ReadsAsUnlockables(Saved("2.bson"), &saved, &error)) << error;
  kwl::Frame frame("menu test", nullptr, nullptr);
  const kwl::Value to = RecordedTo(0);
  ASSERT_EQ(saved.pets.at(0).to.size(), 12u);
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(saved.pets[0].to[k], kwl::array_get(to, k).num().real(), 1e-6) << k;
  // The other pets keep their own colours.
  EXPECT_EQ(saved.pets[1].to, saved.pets[1].from);
}

TEST_F(MenuShopPetsTest, EachTileShowsItsNameAndWhetherItIsForSaleOwnedOrEquipped) {
  Reset(0, {"pet2", "pet4"}, 4);
  Step();
  ScriptDouble text("kwl_Script_scr_text_spr", RecordPetText);
  PetTexts().clear();
  Step();
  auto drawn = [](const std::string& t) { return std::count(PetTexts().begin(), PetTexts().end(), t); };
  const std::string flicky = "flicky" + Text(Tile(0), "percent");
  // Each measured off screen, then drawn.
  EXPECT_EQ(drawn("none"), 2);
  EXPECT_EQ(drawn(flicky), 2);
  EXPECT_EQ(drawn("|equip~"), 2 * 2);      // no pet and metal
  EXPECT_EQ(drawn("@equipped~"), 2);        // majong
  EXPECT_EQ(drawn("\\price `250~"), 2 * 3);  // flicky, m. knux, eggor
  EXPECT_EQ(drawn("\\price `300~"), 2);
  // Moved away from the selection, the equipped pet is tinted green.
  {
    kwl::Frame frame("menu test", nullptr, nullptr);
    kwl::CallMethod(Menu().buttonSelected.value(), 0, 3, 0, false);
  }
  Step();
  EXPECT_EQ(Num(Tile(4), "image_blend"), 32768);
  EXPECT_EQ(Num(Tile(2), "image_blend"), game::menu::kSelectedTint);
  EXPECT_EQ(Num(Tile(5), "image_blend"), game::menu::kWhite);
}

}  // namespace
}  // namespace gametest
