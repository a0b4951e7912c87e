// obj_menu_skin: one look of one character for sale on the skin pages of the
// shop (a survivor, its demon form or a killer): the character's own colours,
// two ready-made palettes or the custom palette. A press buys the look when it
// is not owned, equips it when it is (the look the character wears in
// matches), and on the equipped custom palette turns its colours one step
// further. Drawn as the frame, the character in the look's colours, the look's
// name and a label: its price, "equip" or "equipped".
#include <cmath>

#include "game/menu/menu.h"
#include "game/shop/shop.h"
#include "game/unlockables/unlockables.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;
using namespace game::menu;

RValue* kwl_Script_anon_40_2093_40_kwl_Object_obj_menu_skin_Create_0(CInstance* self, CInstance* other,
                                                                      RValue* result, int argc, RValue** args);
RValue* kwl_Script_anon_40_4402_40_kwl_Object_obj_menu_skin_Create_0(CInstance* self, CInstance* other,
                                                                      RValue* result, int argc, RValue** args);

namespace {

constexpr int kCustom = 2;

struct Skin : game::shop::Item {
  using Item::Item;
  Field<"character"> character{*this};
  Field<"palette"> palette{*this};
  Field<"demon"> demon{*this};
  Field<"exe"> exe{*this};
  Field<"tradeName"> tradeName{*this};
  Field<"skinName"> skinName{*this};
  Field<"tableIndex"> tableIndex{*this};
  Field<"percent"> percent{*this};
  Field<"from"> from{*this};
  Field<"to"> to{*this};
  Field<"isAvaiable"> isAvaiable{*this};
};

// The global palette tables: each character's ready-made palettes and the base
// colours of its custom palette.
struct PaletteTables : View {
  PaletteTables() : View(Place::Global()) {}
  Field<"palettes"> palettes{*this};
  Field<"paletteShifts"> paletteShifts{*this};
};
const PaletteTables tables;

const Script scr_pallete_shift("kwl_Script_scr_pallete_shift");
const Script scr_palette_swap("kwl_Script_scr_palette_swap");
const Script scr_text_spr("kwl_Script_scr_text_spr");

// The character's preview in its own colours, where it stands on the tile and
// its frame; tails also has its tails drawn behind it.
struct Preview {
  int32_t sprite, demonSprite;
  int dx, dy, frame;
  int32_t behind = -1, demonBehind = -1;
};
constexpr Preview kSurvivors[7] = {
    {game::sprite::spr_844, game::sprite::spr_844, 0, 0, 0},  // no survivor 0: the fallback
    {game::sprite::spr_844, game::sprite::spr_338, 4, 0, 0, game::sprite::spr_tails_tail_hanging,
     game::sprite::spr_tails_exe_tail_hanging},               // tails
    {game::sprite::spr_503, game::sprite::spr_303, 0, 0, 0},  // knuckles
    {game::sprite::spr_284, game::sprite::spr_268, 0, 7, 0},  // eggman
    {game::sprite::spr_116, game::sprite::spr_237, 0, 0, 0},  // amy
    {game::sprite::spr_195, game::sprite::spr_252, 2, 0, 0},  // cream
    {game::sprite::spr_788, game::sprite::spr_321, 0, 4, 0},  // sally
};
constexpr Preview kKillers[4] = {{game::sprite::spr_356, game::sprite::spr_356, 0, 0, 0},
                                 {game::sprite::spr_172, game::sprite::spr_172, 0, 0, 3},
                                 {game::sprite::spr_410, game::sprite::spr_410, 0, 0, 0},
                                 {game::sprite::spr_exeller_idle, game::sprite::spr_exeller_idle, 0, 0, 0}};
constexpr Preview kFallback = kSurvivors[0];

Preview PreviewOf(const Skin& self) {
  const Num c = self.character.num();
  if (self.exe) {
    for (int k = 0; k < 4; ++k)
      if (c == k) return kKillers[k];
    return kFallback;
  }
  for (int k = 1; k < 7; ++k)
    if (c == k) return kSurvivors[k];
  return kFallback;
}

// Exetior and exeller tune the custom palette's brightness; every other
// character its hue.
bool TunesValue(const Skin& self) { return self.exe && (self.character == 3 || self.character == 2); }

// The first colour of a palette list as a colour number.
Value FirstColour(const Value& list) {
  auto channel = [&](int32_t i) { return Num(std::trunc(array_get(list, i).num().real() * 255)); };
  return Call(kFn<"make_colour_rgb">, channel(0), channel(1), channel(2));
}

// "\n(def.)" while the first replacement colour keeps the base colour's hue
// (or value), otherwise the replacement's on the 0-255 scale.
Value ShiftLabel(const Skin& self, bool byValue) {
  auto measure = [&](const Value& list) {
    const Value colour = FirstColour(list);
    return (byValue ? Call(kFn<"color_get_value">, colour) : Call(kFn<"color_get_hue">, colour)).num();
  };
  const Num base = measure(self.from.value());
  const Num shifted = measure(self.to.value());
  if (base == shifted) return Value("\n(def.)");
  return Call(kFn<"string">, "\n({0})", floor(shifted));
}

Value Shift(const Value& list, Num hue, Num value) { return scr_pallete_shift(list, hue, 0, value); }

// The look's name: element palette + 1 of the tile's names.
Value LookName(const Skin& self) {
  return array_get(self.skinName.value(), Real_ToInt32((self.palette.num() + 1).real()));
}

// The character's equipped look in the unlockables.
game::unlockables::PaletteEntry EntryOf(const Skin& self) {
  const Value entry = Call(kFn<"ds_map_find_value">, game::shop::Owner().palettes.value(), self.tableIndex.value());
  return game::unlockables::PaletteEntry(Place::Of(entry));
}

bool Equipped(const Skin& self) { return Equal(EntryOf(self).name.value(), LookName(self)); }

}  // namespace

// click(): buys the look, or equips it when it is owned; pressed again while
// equipped, the custom palette turns one step further.
RValue* kwl_Script_anon_40_2093_40_kwl_Object_obj_menu_skin_Create_0(CInstance* self, CInstance* other,
                                                                      RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  const Skin skin(self);
  game::shop::Bump(skin);
  if (!CallMethod(skin.isAvaiable.value()).truthy()) {
    if (!game::shop::CanPay(skin.price.value())) {
      game::shop::Refuse(skin);
      return result;
    }
    game::shop::Wallet().pelcoins -= skin.price.num();
    Value trades = game::shop::Owner().trades.value();
    Call(kFn<"array_push">, trades, skin.tradeName.value());
    game::shop::SaveWalletThenOwner();
    game::shop::PlaySound(game::shop::snd_bought);
    game::shop::Bump(skin);
    return result;
  }
  game::shop::PlaySound(snd_menu_confirm);
  const game::unlockables::PaletteEntry entry = EntryOf(skin);
  if (skin.palette == kCustom) {
    if (!entry.custom) {
      // Equipped as shown; the next press starts the turning.
      entry.custom = true;
      entry.from = skin.from.value();
      entry.to = skin.to.value();
      entry.name = LookName(skin);
      CallMethod(game::shop::Owner().save.value());
      return result;
    }
    if (TunesValue(skin)) {
      // Up in big steps while dark, down in small ones once bright: it
      // settles around the middle instead of running off the scale.
      const Num v = Call(kFn<"color_get_value">, FirstColour(skin.to.value())).num();
      skin.to = Shift(skin.to.value(), 0, v < 155 ? 75 : -15);
      skin.percent = ShiftLabel(skin, true);
    } else {
      skin.to = Shift(skin.to.value(), skin.exe ? 15 : 10, 0);
      skin.percent = ShiftLabel(skin, false);
    }
  } else {
    entry.custom = false;
  }
  entry.from = skin.from.value();
  entry.to = skin.to.value();
  entry.name = LookName(skin);
  CallMethod(game::shop::Owner().save.value());
  return result;
}

// isAvaiable(): owned, because it is free or its key is among the purchases.
RValue* kwl_Script_anon_40_4402_40_kwl_Object_obj_menu_skin_Create_0(CInstance* self, CInstance* other,
                                                                      RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  const Skin skin(self);
  Return(result, game::shop::OwnedBy(skin.price.value(), skin.tradeName.value()));
  return result;
}

void kwl_Object_obj_menu_skin_PreCreate_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Call(kFn<"event_inherited">);
  const Skin skin(self);
  skin.character = 0;
  skin.palette = -1;
  skin.demon = false;
  skin.exe = false;
  skin.price = 0;
  skin.tradeName = "";
}

void kwl_Object_obj_menu_skin_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Skin skin(self);
  skin.image_speed = 0;
  skin.offset = 0;
  skin.sY = skin.y.value();
  Value names;
  const char* kNames[4] = {"default", "classic", "eccentric", "custom"};
  for (int32_t i = 0; i < 4; ++i) array_set(names, i, kNames[i]);
  skin.tableIndex = skin.character.value();
  skin.percent = "";
  if (skin.demon) skin.tableIndex += 20;
  if (skin.exe) {
    skin.tableIndex += 40;
    const Num c = skin.character.num();
    if (c == 0) array_set(names, 2, "coldblood");
    if (c == 1) {
      array_set(names, 1, "prismarine");
      array_set(names, 2, "vermillion");
    }
    if (c == 2) array_set(names, 2, "menace");
    if (c == 3) array_set(names, 2, "oldschool");
  }
  skin.skinName = names;

  const Num palette = skin.palette.num();
  if (palette == -1) {
    Value none;
    for (int32_t i = 0; i < 4; ++i) array_set(none, i, 0);
    skin.from = none;
    Value same;
    for (int32_t i = 0; i < 4; ++i) array_set(same, i, 0);
    skin.to = same;
  } else if (palette == 0 || palette == 1) {
    const Value list = Call(kFn<"ds_map_find_value">, tables.palettes.value(), skin.tableIndex.value());
    const game::unlockables::PaletteEntry stored(Place::Of(array_get(list, Real_ToInt32(palette.real()))));
    skin.from = stored.from.value();
    skin.to = stored.to.value();
  } else if (palette == kCustom) {
    Call(kFn<"show_debug_message">, skin.tableIndex.value());
    const game::unlockables::PaletteEntry entry = EntryOf(skin);
    if (entry.custom) {
      // Equipped: the turning goes on from where the player left it.
      skin.from = entry.from.value();
      skin.to = entry.to.value();
    } else {
      const Value base = Call(kFn<"ds_map_find_value">, tables.paletteShifts.value(), skin.tableIndex.value());
      skin.from = base;
      skin.to = base;
      const bool byValue = TunesValue(skin);
      skin.to = byValue ? Shift(skin.to.value(), 0, -60) : Shift(skin.to.value(), 60, 0);
      skin.percent = ShiftLabel(skin, byValue);
    }
  }
  QkObjectBase* object = reinterpret_cast<QkObjectBase*>(self);
  skin.click = MethodOf(kwl_Script_anon_40_2093_40_kwl_Object_obj_menu_skin_Create_0, object);
  skin.isAvaiable = MethodOf(kwl_Script_anon_40_4402_40_kwl_Object_obj_menu_skin_Create_0, object);
}

void kwl_Object_obj_menu_skin_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Skin skin(self);
  const bool equipped = Equipped(skin);
  game::shop::Tint(skin, equipped);
  Call(kFn<"draw_self">);

  const Preview preview = PreviewOf(skin);
  const bool demon = skin.demon.value().truthy();
  scr_palette_swap(skin.from.value(), skin.to.value());
  if (!skin.exe && skin.character == 1) {
    Call(kFn<"draw_sprite">, SpriteRef(demon ? preview.demonBehind : preview.behind), 0,
         skin.x + 32 + 2 + preview.dx, skin.y + 44 + 4);
  }
  Call(kFn<"draw_sprite">, SpriteRef(demon ? preview.demonSprite : preview.sprite), preview.frame,
       skin.x + 32 + preview.dx, skin.y + 44 + preview.dy);
  Call(kFn<"shader_reset">);

  Value label = game::shop::PriceLabel(skin.price.value());
  if (CallMethod(skin.isAvaiable.value()).truthy()) {
    label = "|equip~";
    if (equipped) label = "@equipped~";
  }
  const Value name = Call(kFn<"string">, "{0}{1}", LookName(skin), skin.percent.value());
  const Num width = scr_text_spr(-200, -200, name, Value(), Value()).num();
  scr_text_spr(skin.x - width / 2 + 32, skin.y + 6, name, Value(), Value());
  game::shop::DrawLabel(skin, label);
  if (ClickedThisStep()) CallMethod(TheMenu().buttonPressed.value(), skin.bid.value(), skin.bcolumn.value());
}
