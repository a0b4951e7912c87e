// obj_menu_pet: a pet on the pet page of the shop, or "none". A press buys the
// pet with the currency when it is not owned, equips it (the pet taken into
// matches) when it is, and gives the equipped pet new colours: its hue turns
// 15 further each time. Every change is saved at once. Drawn as the frame, the
// pet bobbing in its colours, its name with the hue, and a label: its price,
// "equip" or "equipped".
#include <cmath>
#include <iterator>

#include "game/menu/menu.h"
#include "game/shop/shop.h"
#include "game/unlockables/unlockables.h"

#include "runtime/platform/real_to_int.h"

using namespace kwl;
using namespace game::menu;

RValue* kwl_Script_anon_40_1138_40_kwl_Object_obj_menu_pet_Create_0(CInstance* self, CInstance* other,
                                                                     RValue* result, int argc, RValue** args);
RValue* kwl_Script_anon_40_2065_40_kwl_Object_obj_menu_pet_Create_0(CInstance* self, CInstance* other,
                                                                     RValue* result, int argc, RValue** args);

namespace {

// The shop's pets by pet number: name and sprite.
struct ShopPet {
  const char* name;
  int32_t sprite;
};
constexpr ShopPet kPets[] = {{"flicky", game::sprite::spr_pet_flicky}, {"chao", game::sprite::spr_pet_chao},
                             {"metal", game::sprite::spr_pet_metal},   {"t. doll", game::sprite::spr_pet_dadol},
                             {"majong", game::sprite::spr_pet_majin},  {"m. knux", game::sprite::spr_pet_mknux},
                             {"eggor", game::sprite::spr_pet_egg}};
using game::sprite::spr_pet_none;
constexpr int kChao = 1;
constexpr double kHueStep = 15;

const Script scr_pallete_shift("kwl_Script_scr_pallete_shift");
const Script scr_palette_swap("kwl_Script_scr_palette_swap");

struct Clock : View {
  Clock() : View(Place::Builtins()) {}
  Field<"current_time"> current_time{*this};
};
const Clock gameClock;

struct PetTile : game::shop::Item {
  using Item::Item;
  Field<"offff"> offff{*this};
  Field<"spr"> spr{*this};
  Field<"name"> name{*this};
  Field<"percent"> percent{*this};
  Field<"from"> from{*this};
  Field<"to"> to{*this};
  Field<"isAvaiable"> isAvaiable{*this};
};

Value TradeKey(const PetTile& self) { return Call(kFn<"string">, "pet{0}", self.index.value()); }

bool Owned(const PetTile& self) { return CallMethod(self.isAvaiable.value()).truthy(); }

bool Equipped(const PetTile& self) { return Equal(game::shop::Owner().pet.value(), self.index.value()); }

// The pet's entry in the record's colour map.
game::unlockables::PaletteEntry Colours(const PetTile& self) {
  return game::unlockables::PaletteEntry(
      Place::Of(Call(kFn<"ds_map_find_value">, game::shop::Owner().petPallettes.value(), self.index.value())));
}

// "\n(H)": the hue (0 to 255) of the first replacement colour.
void LabelHue(const PetTile& self) {
  const Value to = self.to.value();
  auto channel = [&](int32_t k) { return std::trunc(array_get(to, k).num().real() * 255); };
  const Value colour = Call(kFn<"make_colour_rgb">, channel(0), channel(1), channel(2));
  const Num hue = Call(kFn<"color_get_hue">, colour).num();
  self.percent = Call(kFn<"string">, "\n({0})", floor(hue));
}

}  // namespace

// click(): buys the pet, or equips it when it is owned; the equipped pet's hue
// turns on.
RValue* kwl_Script_anon_40_1138_40_kwl_Object_obj_menu_pet_Create_0(CInstance* self, CInstance* other,
                                                                     RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  const PetTile pet(self);
  game::shop::Bump(pet);
  const game::unlockables::Unlockables owner = game::shop::Owner();
  if (Owned(pet)) {
    game::shop::PlaySound(snd_menu_confirm);
    if (Equipped(pet) && pet.index != -1) {
      pet.to = scr_pallete_shift(pet.to.value(), kHueStep, 0, 0);
      LabelHue(pet);
      Colours(pet).to = pet.to.value();
    }
    owner.pet = pet.index.value();
    CallMethod(owner.save.value());
    return result;
  }
  if (!game::shop::CanPay(pet.price.value())) {
    game::shop::Refuse(pet);
    return result;
  }
  game::shop::Wallet().pelcoins -= pet.price.num();
  Value trades = owner.trades.value();
  Call(kFn<"array_push">, trades, TradeKey(pet));
  game::shop::SaveWalletThenOwner();
  game::shop::PlaySound(game::shop::snd_bought);
  game::shop::Bump(pet);
  return result;
}

// isAvaiable(): owned, because it is free or its key is among the purchases.
RValue* kwl_Script_anon_40_2065_40_kwl_Object_obj_menu_pet_Create_0(CInstance* self, CInstance* other,
                                                                     RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  const PetTile pet(self);
  Return(result, game::shop::OwnedBy(pet.price.value(), TradeKey(pet)));
  return result;
}

void kwl_Object_obj_menu_pet_PreCreate_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Call(kFn<"event_inherited">);
  const PetTile pet(self);
  pet.index = 0;
  pet.price = 0;
}

void kwl_Object_obj_menu_pet_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const PetTile pet(self);
  pet.image_speed = 0;
  pet.offset = 0;
  pet.sY = pet.y.value();
  pet.offff = Call(kFn<"random">, 99999);
  pet.spr = SpriteRef(kPets[0].sprite);
  pet.percent = "";
  pet.name = "";
  if (pet.index == -1) {
    pet.price = 0;
    pet.spr = SpriteRef(spr_pet_none);
  }
  for (int k = 0; k < int(std::size(kPets)); ++k) {
    if (pet.index != k) continue;
    pet.spr = SpriteRef(kPets[k].sprite);
    pet.name = kPets[k].name;
  }
  pet.from = Call(kFn<"array_create">, 4, 0);
  pet.to = Call(kFn<"array_create">, 4, 0);
  if (pet.index != -1) {
    pet.from = Colours(pet).from.value();
    pet.to = Colours(pet).to.value();
    // A saved list without a whole first colour (a damaged file the loader
    // lets through) gives the pet its own colours, as at the first run.
    const Value to = pet.to.value();
    if (!Call(kFn<"is_array">, to).truthy() || array_length(to) < 3) {
      const Value own = Call(kFn<"variable_global_get">, "petPallettes");
      if (Call(kFn<"is_array">, own).truthy() && pet.index < array_length(own)) {
        pet.to = array_get(own, Real_ToInt32(pet.index.num().real()));
      }
    }
  }
  LabelHue(pet);
  QkObjectBase* object = reinterpret_cast<QkObjectBase*>(self);
  pet.click = MethodOf(kwl_Script_anon_40_1138_40_kwl_Object_obj_menu_pet_Create_0, object);
  pet.isAvaiable = MethodOf(kwl_Script_anon_40_2065_40_kwl_Object_obj_menu_pet_Create_0, object);
}

void kwl_Object_obj_menu_pet_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const PetTile pet(self);
  game::shop::Tint(pet, Equipped(pet));
  Call(kFn<"draw_self">);
  const Num now = gameClock.current_time.num();
  Num bob = sin(now / 400 + pet.offff.num());
  // The chao's animation runs ten times slower than the others'.
  Num frameIndex = now / 150;
  if (pet.index == kChao) frameIndex = frameIndex / 10;
  if (Equal(pet.spr.value(), SpriteRef(spr_pet_none))) bob = 0;
  scr_palette_swap(pet.from.value(), pet.to.value());
  Call(kFn<"draw_sprite">, pet.spr.value(), frameIndex, pet.x + 32, pet.y + 32 + bob * 3);
  Call(kFn<"shader_reset">);
  Value label = game::shop::PriceLabel(pet.price.value());
  if (Owned(pet)) {
    label = "|equip~";
    if (Equipped(pet)) label = "@equipped~";
  }
  Value name = "none";
  if (pet.index != -1) name = Call(kFn<"string">, "{0}{1}", pet.name.value(), pet.percent.value());
  const Num w = DrawText(-200, -200, name).num();
  DrawText(pet.x - w / 2 + 32, pet.y + 6, name);
  game::shop::DrawLabel(pet, label);
  if (ClickedThisStep()) CallMethod(TheMenu().buttonPressed.value(), pet.bid.value(), pet.bcolumn.value());
}
