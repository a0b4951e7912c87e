// obj_menu_taunt: a killer's taunt for sale on the taunt page of the shop. A
// press buys it with the currency; an owned taunt is the killer's to use, so
// owned and equipped are one state. Drawn as the frame, the taunt's animation
// and a label: its price or "equipped".
#include "game/menu/menu.h"
#include "game/shop/shop.h"

using namespace kwl;
using namespace game::menu;

RValue* kwl_Script_anon_40_639_40_kwl_Object_obj_menu_taunt_Create_0(CInstance* self, CInstance* other,
                                                                      RValue* result, int argc, RValue** args);
RValue* kwl_Script_anon_40_1162_40_kwl_Object_obj_menu_taunt_Create_0(CInstance* self, CInstance* other,
                                                                       RValue* result, int argc, RValue** args);

namespace {

// Each killer's two taunt animations (its first and second taunt) and its name.
struct Killer {
  const char* name;
  int32_t first, second;
};
constexpr Killer kKillers[4] = {{"exe", game::sprite::spr_352, game::sprite::spr_353},
                                {"chaos", game::sprite::spr_149, game::sprite::spr_150},
                                {"exetior", game::sprite::spr_407, game::sprite::spr_406},
                                {"exeller", game::sprite::spr_387, game::sprite::spr_386}};

struct Taunt : game::shop::Item {
  using Item::Item;
  Field<"off"> off{*this};
  Field<"char"> character{*this};
  Field<"spr"> spr{*this};
  Field<"isAvaiable"> isAvaiable{*this};
};

Value TradeKey(const Taunt& self) {
  return Call(kFn<"string">, "t{0}{1}", self.character.value(), mod(self.index.num(), 2));
}

bool KeyOwned(const Taunt& self) {
  const Value trades = game::shop::Owner().trades.value();
  return trades.kindOf() == VALUE_ARRAY && Call(kFn<"array_contains">, trades, TradeKey(self)).truthy();
}

}  // namespace

// click(): buys the taunt; an owned one only clicks.
RValue* kwl_Script_anon_40_639_40_kwl_Object_obj_menu_taunt_Create_0(CInstance* self, CInstance* other,
                                                                      RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  const Taunt taunt(self);
  game::shop::Bump(taunt);
  if (CallMethod(taunt.isAvaiable.value()).truthy()) {
    game::shop::PlaySound(snd_menu_confirm);
    return result;
  }
  if (!game::shop::CanPay(taunt.price.value())) {
    game::shop::Refuse(taunt);
    return result;
  }
  game::shop::Wallet().pelcoins -= taunt.price.num();
  Value trades = game::shop::Owner().trades.value();
  Call(kFn<"array_push">, trades, TradeKey(taunt));
  // This shop saves the purchases first, then the currency.
  CallMethod(game::shop::Owner().save.value());
  CallMethod(game::shop::Wallet().save.value());
  game::shop::PlaySound(game::shop::snd_bought);
  game::shop::Bump(taunt);
  return result;
}

// isAvaiable(): free, or its key is among the purchases.
RValue* kwl_Script_anon_40_1162_40_kwl_Object_obj_menu_taunt_Create_0(CInstance* self, CInstance* other,
                                                                       RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  const Taunt taunt(self);
  Return(result, game::shop::OwnedBy(taunt.price.value(), TradeKey(taunt)));
  return result;
}

void kwl_Object_obj_menu_taunt_PreCreate_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Call(kFn<"event_inherited">);
  const Taunt taunt(self);
  taunt.index = 0;
  taunt.price = 0;
}

void kwl_Object_obj_menu_taunt_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Taunt taunt(self);
  taunt.image_speed = 0;
  taunt.offset = 0;
  taunt.off = 0;
  taunt.sY = taunt.y.value();
  taunt.character = "exe";
  const Num killer = floor(taunt.index.num() / 2);
  const bool even = mod(taunt.index.num(), 2) == 0;
  for (int k = 0; k < 4; ++k) {
    if (killer != k) continue;
    // Exe's first taunt is its odd one.
    const bool first = k == 0 ? !even : even;
    taunt.spr = SpriteRef(first ? kKillers[k].first : kKillers[k].second);
    taunt.character = kKillers[k].name;
    if (k == 3 && even) taunt.off = 16;
  }
  QkObjectBase* object = reinterpret_cast<QkObjectBase*>(self);
  taunt.click = MethodOf(kwl_Script_anon_40_639_40_kwl_Object_obj_menu_taunt_Create_0, object);
  taunt.isAvaiable = MethodOf(kwl_Script_anon_40_1162_40_kwl_Object_obj_menu_taunt_Create_0, object);
}

void kwl_Object_obj_menu_taunt_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Taunt taunt(self);
  // The drawing shows ownership through the key alone.
  const bool owned = KeyOwned(taunt);
  game::shop::Tint(taunt, owned);
  Call(kFn<"draw_self">);
  KwlValue scratch;
  const Num now = Value::Of(*Place::Builtins().Peek(kVar<"current_time">, &scratch)).num();
  Call(kFn<"draw_sprite">, taunt.spr.value(), now / 100, taunt.x + 32 + taunt.off, taunt.y + 32);
  Value label = game::shop::PriceLabel(taunt.price.value());
  if (owned) label = "@equipped~";
  game::shop::DrawLabel(taunt, label);
  if (ClickedThisStep()) CallMethod(TheMenu().buttonPressed.value(), taunt.bid.value(), taunt.bcolumn.value());
}
