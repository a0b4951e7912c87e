// obj_shadertest: a preview of the character palettes, for a room that places
// it. It draws one character through the palette swap with one entry of that
// character's ready-made palettes and the entry's label above it. S steps to
// the next character, D toggles a survivor's demon form, A steps through the
// entries and back to none.
#include "game/palettes/palettes.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace {

// Characters 1 to 6 are the survivors, 7 to 10 the killers.
constexpr int kSurvivors = 6, kCharacters = 10;
// Standing sprites: each survivor's normal and demon form, each killer's.
constexpr int32_t kSurvivorSprites[kSurvivors] = {game::sprite::spr_842, game::sprite::spr_knux_upper,
                                                  game::sprite::spr_278, game::sprite::spr_107,
                                                  game::sprite::spr_193, game::sprite::spr_780};
constexpr int32_t kDemonSprites[kSurvivors] = {game::sprite::spr_336, game::sprite::spr_knux_exe_upper,
                                               game::sprite::spr_262, game::sprite::spr_229,
                                               game::sprite::spr_250, game::sprite::spr_314};
constexpr int32_t kKillerSprites[kCharacters - kSurvivors] = {game::sprite::spr_350, game::sprite::spr_148,
                                                              game::sprite::spr_404, game::sprite::spr_379};
constexpr double kLabelAbove = 40;

const Script scr_palette_swap("kwl_Script_scr_palette_swap");
const Script scr_text_spr("kwl_Script_scr_text_spr");

struct ShaderTest : View {
  using View::View;
  Field<"char"> character{*this};
  Field<"ind"> ind{*this};
  Field<"demon"> demon{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Registry : View {
  Registry() : View(Place::Global()) {}
  Field<"palettes"> palettes{*this};
};
const Registry registry;

struct Entry : View {
  using View::View;
  Field<"from"> from{*this};
  Field<"to"> to{*this};
};

// The palette registry's key of what is shown: killers 40 to 43, demon forms
// 21 to 26, survivors 1 to 6.
Num TableIndex(const ShaderTest& self) {
  if (self.character > kSurvivors) return self.character - 7 + 40;
  if (self.demon) return self.character + 20;
  return self.character.num();
}

Value PaletteList(Num key) { return Call(kFn<"ds_map_find_value">, registry.palettes.value(), key); }

}  // namespace

void kwl_Object_obj_shadertest_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const ShaderTest self(selfInstance);
  self.character = 1;
  self.ind = -1;
  self.demon = false;
}

// A: the next palette entry, after the last none.
void kwl_Object_obj_shadertest_KeyPress_65(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const ShaderTest self(selfInstance);
  const Value list = PaletteList(TableIndex(self));
  const Num length = list.kindOf() == VALUE_ARRAY ? array_length(list) : Num(0);
  self.ind += 1;
  if (self.ind >= length) self.ind = -1;
}

// D: the survivor's demon form, or back.
void kwl_Object_obj_shadertest_KeyPress_68(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const ShaderTest self(selfInstance);
  self.demon = !self.demon.value().truthy();
  self.ind = -1;
}

// S: the next character, after the last the first.
void kwl_Object_obj_shadertest_KeyPress_83(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const ShaderTest self(selfInstance);
  self.character += 1;
  if (self.character > kCharacters) self.character = 1;
  self.ind = -1;
}

void kwl_Object_obj_shadertest_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const ShaderTest self(selfInstance);
  const Num t = TableIndex(self);
  for (int c = 1; c <= kCharacters; ++c) {
    if (self.character != c) continue;
    if (c <= kSurvivors)
      self.sprite_index = SpriteRef(self.demon ? kDemonSprites[c - 1] : kSurvivorSprites[c - 1]);
    else
      self.sprite_index = SpriteRef(kKillerSprites[c - kSurvivors - 1]);
  }
  if (self.ind == -1) {
    Call(kFn<"draw_self">);
    return;
  }
  const int32_t at = Real_ToInt32(self.ind.num().real());
  const Entry from(Place::Of(array_get(PaletteList(t), at)));
  const Entry to(Place::Of(array_get(PaletteList(t), at)));
  scr_palette_swap(from.from.value(), to.to.value());
  Call(kFn<"draw_self">);
  Call(kFn<"shader_reset">);
  Value label = "none";
  if (t <= 6) {
    if (self.ind == 0) label = "classic";
    if (self.ind == 1) label = "sexcentric";
  } else {
    label = "alt";
  }
  // White, fully opaque: the text's defaults.
  scr_text_spr(self.x, self.y - kLabelAbove, label, Value(), Value());
}
