// obj_menu_icon: a lobby icon for sale on the icon pages of the shop. A press
// buys the icon with the currency when it is not owned, or equips it (the
// icon the lobby shows for the player) when it is; every change is saved at
// once. Drawn as the frame, the icon and a label: its price, "equip" or
// "equipped".
#include "game/achievements/achievements.h"
#include "game/menu/menu.h"
#include "game/shop/shop.h"
#include "game/unlockables/unlockables.h"

using namespace kwl;
using namespace game::menu;

RValue* kwl_Script_anon_40_176_40_kwl_Object_obj_menu_icon_Create_0(CInstance* self, CInstance* other,
                                                                     RValue* result, int argc, RValue** args);
RValue* kwl_Script_anon_40_813_40_kwl_Object_obj_menu_icon_Create_0(CInstance* self, CInstance* other,
                                                                     RValue* result, int argc, RValue** args);

namespace {

using game::sprite::spr_lobby_icons;

struct Icon : game::shop::Item {
  using Item::Item;
  Field<"isAvaiable"> isAvaiable{*this};
};

Value TradeKey(const Icon& self) { return Call(kFn<"string">, "icon{0}", self.index.value()); }

bool Owned(const Icon& self) { return CallMethod(self.isAvaiable.value()).truthy(); }

bool Equipped(const Icon& self) {
  return Equal(game::shop::Owner().lobbyIcon.value(), self.index.value());
}

}  // namespace

// click(): buys the icon, or equips it when it is owned.
RValue* kwl_Script_anon_40_176_40_kwl_Object_obj_menu_icon_Create_0(CInstance* self, CInstance* other,
                                                                     RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  const Icon icon(self);
  game::shop::Bump(icon);
  const game::unlockables::Unlockables owner = game::shop::Owner();
  if (Owned(icon)) {
    game::shop::PlaySound(snd_menu_confirm);
    owner.lobbyIcon = icon.index.value();
    CallMethod(owner.save.value());
    // Twice, as the equip sound is heard.
    game::shop::PlaySound(snd_menu_confirm);
    return result;
  }
  if (!game::shop::CanPay(icon.price.value())) {
    game::shop::Refuse(icon);
    return result;
  }
  const game::achievements::Achievements wallet = game::shop::Wallet();
  wallet.pelcoins -= icon.price.num();
  Value trades = owner.trades.value();
  Call(kFn<"array_push">, trades, TradeKey(icon));
  game::shop::SaveWalletThenOwner();
  game::shop::PlaySound(game::shop::snd_bought);
  game::shop::Bump(icon);
  return result;
}

// isAvaiable(): owned, because it is free or its key is among the purchases.
RValue* kwl_Script_anon_40_813_40_kwl_Object_obj_menu_icon_Create_0(CInstance* self, CInstance* other,
                                                                     RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  const Icon icon(self);
  Return(result, game::shop::OwnedBy(icon.price.value(), TradeKey(icon)));
  return result;
}

void kwl_Object_obj_menu_icon_PreCreate_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Call(kFn<"event_inherited">);
  const Icon icon(self);
  icon.index = 0;
  icon.price = 0;
}

void kwl_Object_obj_menu_icon_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Icon icon(self);
  icon.image_speed = 0;
  icon.offset = 0;
  icon.sY = icon.y.value();
  icon.price = 25;
  if (icon.index == 0) icon.price = 0;
  if (icon.index >= 9 && icon.index <= 17) icon.price = 50;
  if (icon.index >= 18 && icon.index <= 24) icon.price = 75;
  QkObjectBase* object = reinterpret_cast<QkObjectBase*>(self);
  icon.click = MethodOf(kwl_Script_anon_40_176_40_kwl_Object_obj_menu_icon_Create_0, object);
  icon.isAvaiable = MethodOf(kwl_Script_anon_40_813_40_kwl_Object_obj_menu_icon_Create_0, object);
}

void kwl_Object_obj_menu_icon_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Icon icon(self);
  game::shop::Tint(icon, Equipped(icon));
  Call(kFn<"draw_self">);
  Call(kFn<"draw_sprite">, SpriteRef(spr_lobby_icons), icon.index.value(), icon.x + 32, icon.y + 32);
  Value label = game::shop::PriceLabel(icon.price.value());
  if (Owned(icon)) {
    label = "|equip~";
    if (Equipped(icon)) label = "@equipped~";
  }
  game::shop::DrawLabel(icon, label);
  if (ClickedThisStep()) CallMethod(TheMenu().buttonPressed.value(), icon.bid.value(), icon.bcolumn.value());
}
