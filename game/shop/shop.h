// The frame the shop's item widgets share: the item's place in its page's grid,
// the owners of the currency and the purchases, the sounds, the tint and the
// label under the item.
#pragma once

#include "game/achievements/achievements.h"
#include "game/kwl/kwl.h"
#include "game/menu/menu.h"
#include "game/unlockables/unlockables.h"

namespace game::shop {

using game::sound::snd_shop_refused;
using game::sound::snd_bought;
constexpr double kEquippedTint = 32768;

// A shop item: a menu button with the item it offers and its price.
struct Item : game::menu::Widget {
  using Widget::Widget;
  Field<"index"> index{*this};
  Field<"price"> price{*this};
  Field<"image_speed"> image_speed{*this};
};

// The record of the purchases and choices, and the one of the currency.
game::unlockables::Unlockables Owner();
game::achievements::Achievements Wallet();

// Owned: free, or its purchase key is among the purchases.
bool OwnedBy(const kwl::Value& price, const kwl::Value& key);
// Whether the balance pays the price (a balance that is not a number does not).
bool CanPay(const kwl::Value& price);
// The currency's file, then the purchases' file, as a purchase saves them.
void SaveWalletThenOwner();
void PlaySound(int32_t sound);
// A purchase the balance cannot pay: the refusal sound; nothing changes.
void Refuse(const Item& item);
// The item becomes the selected button, with its press bump.
void Bump(const Item& item);
// The selection tint, else the equipped tint, else white.
void Tint(const Item& item, bool equipped);
// "\price `N~": the word in red, the number in yellow.
kwl::Value PriceLabel(const kwl::Value& price);
// The label centred under the item, 12 pixels above the frame's bottom; the
// refusal in its place while it shows.
void DrawLabel(const Item& item, const kwl::Value& label);

}  // namespace game::shop
