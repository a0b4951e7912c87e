// The shop items' shared frame (see shop.h).
#include "game/shop/shop.h"

#include "runtime/value/instance.h"

using namespace kwl;

namespace game::shop {

namespace {

}  // namespace

game::unlockables::Unlockables Owner() {
  return game::unlockables::Unlockables(Place::Target(game::unlockables::obj_unlockables));
}

game::achievements::Achievements Wallet() {
  return game::achievements::Achievements(Place::Target(game::achievements::obj_achivements));
}

bool OwnedBy(const Value& price, const Value& key) {
  // A free item returns here before the purchases are read, so it counts as owned even when trades
  // is not an array.
  if (price == Num(0)) return true;
  const Value trades = Owner().trades.value();
  if (trades.kindOf() != VALUE_ARRAY) return false;
  return Call(kFn<"array_contains">, trades, key).truthy();
}

bool CanPay(const Value& price) {
  const Value balance = Wallet().pelcoins.value();
  const uint32_t k = balance.kindOf();
  // A balance of another kind, such as undefined or a string, ends here, so the comparison below
  // only meets numbers.
  if (k != VALUE_REAL && k != VALUE_INT32 && k != VALUE_INT64) return false;
  // An equal balance pays: 250 covers a price of 250, 249 does not.
  return !(balance < price.num());
}

void SaveWalletThenOwner() {
  // The methods are bound to their owners.
  CallMethod(Wallet().save.value());
  CallMethod(Owner().save.value());
}

void PlaySound(int32_t sound) { audio_play_sound(SoundRef(sound), 0, false); }

void Refuse(const Item&) { PlaySound(snd_shop_refused); }

void Bump(const Item& item) {
  CallMethod(game::menu::TheMenu().buttonSelected.value(), item.bid.value(), item.bcolumn.value(), 0, true);
}

void Tint(const Item& item, bool equipped) {
  const game::menu::Controller menu = game::menu::TheMenu();
  // Selection is tested first and returns, so an item both selected and equipped shows the
  // selection tint.
  if (Equal(item.bid.value(), menu.bSelected.value()) && Equal(item.bcolumn.value(), menu.bSelectedColumn.value())) {
    item.image_blend = game::menu::kSelectedTint;
    return;
  }
  // White goes in first to clear a tint left by an earlier call.
  item.image_blend = game::menu::kWhite;
  if (equipped) item.image_blend = kEquippedTint;
}

Value PriceLabel(const Value& price) { return Call(kFn<"string">, "\\price `{0}~", price); }

void DrawLabel(const Item& item, const Value& label) {
  // This draw at -200, -200 serves to measure the text. A label 40 wide then starts at x + 12,
  // which centres it on x + 32.
  const Num w = game::menu::DrawText(-200, -200, label).num();
  const Num height = Place::Self(Frame::Self()).Number(kVar<"sprite_height">);
  game::menu::DrawText(item.x + 32 - w / 2, item.y + height - 12, label);
}

}  // namespace game::shop
