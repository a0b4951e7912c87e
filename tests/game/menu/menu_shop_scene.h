// The menu scene with what the shop tests read: a shop page's tiles by their
// index, the wallet (the achievements record, which holds the currency) and
// the unlockables record with its purchases.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "game/achievements/achievements.h"
#include "game/unlockables/unlockables.h"
#include "menu_scene.h"

namespace gametest {

class MenuShopTest : public MenuTest {
 protected:
  // The widget of `object` whose `index` is this, or null.
  static CInstance* TileOf(int32_t object, int index) {
    CInstance* found = nullptr;
    kwl::Frame frame("menu test", nullptr, nullptr);
    kwl::With(kwl::ObjectRef(object), [&](CInstance* i) {
      if (Num(i, "index") == index) found = i;
      return found == nullptr;
    });
    return found;
  }
  static game::achievements::Achievements Wallet() {
    return game::achievements::Achievements(Instance_Resolve(game::achievements::obj_achivements));
  }
  static game::unlockables::Unlockables Owner() {
    return game::unlockables::Unlockables(Instance_Resolve(game::unlockables::obj_unlockables));
  }
  // The controller's press of a cell, as the confirm input makes it, and the
  // step that follows.
  void PressCell(double row, double column) {
    {
      kwl::Frame frame("menu test", nullptr, nullptr);
      kwl::CallMethod(Menu().buttonPressed.value(), row, column);
    }
    Step();
  }
  void Press(CInstance* tile) { PressCell(Num(tile, "bid"), Num(tile, "bcolumn")); }
  // A file of the save area as it stands.
  std::string Saved(const char* file) {
    std::ifstream in(m_session.SaveArea() + "/" + file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string SavedPurchases() { return game::unlockables::DecodeBytes(Saved("2.bson")); }
  static bool Bought(const std::string& key) {
    kwl::Frame frame("menu test", nullptr, nullptr);
    return kwl::Call(kwl::kFn<"array_contains">, Owner().trades.value(), key.c_str()).truthy();
  }
};

}  // namespace gametest
