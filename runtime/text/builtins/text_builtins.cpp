/*
 * Implements the script builtins that draw and measure text, add fonts, and report or change a
 * font's textures, glyphs, SDF mode and effects. The drawing builtins mostly reorder script
 * arguments for the GR_Text functions, which hold the current font and alignment that the set and
 * get builtins share. The font builtins first resolve an index and check its slot, then work on
 * the CFontKw found there. Those that return a font wrap its index as a reference with the same
 * tag FontArg expects. Four row tables bind the functions to script names, and each is handed out
 * as its own group.
 */
#include "runtime/text/builtins/text_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/builtins/builtin_support.h"
#include "runtime/gfx/builtins/texture_info.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/platform/utf8.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/sprite.h"
#include "runtime/text/font.h"
#include "runtime/text/font_sdf.h"
#include "runtime/text/font_table.h"
#include "runtime/text/text_draw.h"
#include "runtime/text/text_lines.h"
#include "runtime/value/struct.h"

// Gives the builtins one signature, so that they fit the row tables; the instance pointers are
// unnamed because no body here uses them.
#define BUILTIN(name)                                                                                   \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

namespace {

constexpr int32_t kRefTagFont = 0x01000006;

// A font argument: a font reference or a plain number, checked against the slots.
int32_t FontArg(const RValue* args, int index, bool quiet) {
  // The one flag fills both the quiet and the lenient parameter, so a quiet read drops the range
  // error and the type error together.
  return QkGetRef(args, index, kRefTagFont, Font_Count(), nullptr, quiet, quiet);
}

// sep and w of the measuring _ext forms: doubles clamped to the int32 range.
int32_t ClampedInt(const RValue* args, int index) {
  return Real_ToInt32(QkGetReal(args, index));
}

// Read quietly, so a value that names no slot, such as -1, reaches Draw_SetFont without raising an
// error.
BUILTIN(F_DrawSetFont) { Draw_SetFont(FontArg(args, 0, true)); }
BUILTIN(F_DrawGetFont) { Result_SetRef(result, kRefTagFont, GR_Text_GetFont()); }
BUILTIN(F_DrawSetHAlign) { Draw_SetHAlign(QkGetInt32(args, 0)); }
BUILTIN(F_DrawGetHAlign) { Result_SetReal(result, GR_Text_GetHAlign()); }
BUILTIN(F_DrawSetVAlign) { Draw_SetVAlign(QkGetInt32(args, 0)); }
BUILTIN(F_DrawGetVAlign) { Result_SetReal(result, GR_Text_GetVAlign()); }

// The -1 stands where string_width_ext passes its w; in string_height the two -1 values stand for
// sep and w.
BUILTIN(F_StringWidth) { Result_SetReal(result, GR_Text_Width(QkGetString(args, 0), -1, 0.0f)); }
BUILTIN(F_StringHeight) { Result_SetReal(result, GR_Text_Height(QkGetString(args, 0), -1, -1)); }
BUILTIN(F_StringWidthExt) {
  const char* text = QkGetString(args, 0);
  // The value is dropped, but the read still runs, so a bad separation is treated as
  // string_height_ext treats it.
  ClampedInt(args, 1);  // the separation does not change the width
  Result_SetReal(result, GR_Text_Width(text, ClampedInt(args, 2), 0.0f));
}
BUILTIN(F_StringHeightExt) {
  const char* text = QkGetString(args, 0);
  Result_SetReal(result, GR_Text_Height(text, ClampedInt(args, 1), ClampedInt(args, 2)));
}

// Scripts pass x, y, text, while the drawing call takes text, sep, w, x, y: draw_text(10, 20,
// "hi") becomes GR_Text_Draw("hi", -1, -1, 10, 20).
BUILTIN(F_DrawText) { GR_Text_Draw(QkGetString(args, 2), -1, -1, QkGetFloat(args, 0), QkGetFloat(args, 1)); }
BUILTIN(F_DrawTextExt) {
  GR_Text_Draw(QkGetString(args, 2), QkGetInt32(args, 3), QkGetInt32(args, 4), QkGetFloat(args, 0),
               QkGetFloat(args, 1));
}
BUILTIN(F_DrawTextTransformed) {
  GR_Text_DrawTransformed(QkGetString(args, 2), -1, -1, QkGetFloat(args, 0), QkGetFloat(args, 1), QkGetFloat(args, 3),
                          QkGetFloat(args, 4), QkGetFloat(args, 5));
}
BUILTIN(F_DrawTextExtTransformed) {
  // Sep and w take places 3 and 4, which moves the three transform values from 3..5 in the plain
  // form to 5..7 here.
  GR_Text_DrawTransformed(QkGetString(args, 2), QkGetInt32(args, 3), QkGetInt32(args, 4), QkGetFloat(args, 0),
                          QkGetFloat(args, 1), QkGetFloat(args, 5), QkGetFloat(args, 6), QkGetFloat(args, 7));
}
BUILTIN(F_DrawTextColour) {
  // The four colours are arguments 3 to 6, but the drawing call takes only three of them before
  // the position; the fourth goes last, after the float from argument 7. The other colour forms
  // keep this split.
  GR_Text_DrawColour(QkGetString(args, 2), -1, -1, QkGetUint32(args, 3), QkGetUint32(args, 4), QkGetUint32(args, 5),
                     QkGetFloat(args, 0), QkGetFloat(args, 1), QkGetFloat(args, 7), QkGetUint32(args, 6));
}
BUILTIN(F_DrawTextExtColour) {
  // Two places further on than in the plain form: colours in 5 to 8, the float in 9.
  GR_Text_DrawColour(QkGetString(args, 2), QkGetInt32(args, 3), QkGetInt32(args, 4), QkGetUint32(args, 5),
                     QkGetUint32(args, 6), QkGetUint32(args, 7), QkGetFloat(args, 0), QkGetFloat(args, 1),
                     QkGetFloat(args, 9), QkGetUint32(args, 8));
}
BUILTIN(F_DrawTextTransformedColour) {
  // The transform values sit in 3 to 5, so the colours are 6 to 9 and the float is 10.
  GR_Text_DrawTransformedColour(QkGetString(args, 2), -1, -1, QkGetUint32(args, 6), QkGetUint32(args, 7),
                                QkGetUint32(args, 8), QkGetFloat(args, 0), QkGetFloat(args, 1), QkGetFloat(args, 3),
                                QkGetFloat(args, 4), QkGetFloat(args, 5), QkGetFloat(args, 10), QkGetUint32(args, 9));
}
BUILTIN(F_DrawTextExtTransformedColour) {
  // The longest form: sep and w in 3 and 4, transform in 5 to 7, colours in 8 to 11, the float in
  // 12.
  GR_Text_DrawTransformedColour(QkGetString(args, 2), QkGetInt32(args, 3), QkGetInt32(args, 4), QkGetUint32(args, 8),
                                QkGetUint32(args, 9), QkGetUint32(args, 10), QkGetFloat(args, 0), QkGetFloat(args, 1),
                                QkGetFloat(args, 5), QkGetFloat(args, 6), QkGetFloat(args, 7), QkGetFloat(args, 12),
                                QkGetUint32(args, 11));
}

// The font argument when its slot holds a font, else null.
CFontKw* ExistingFont(const RValue* args) {
  // The strict read covers type and range; a slot inside the range may still be empty after a
  // delete, hence the second test.
  const int32_t index = FontArg(args, 0, false);
  return Font_Exists(index) ? Font_Get(index) : nullptr;
}

// The font a settings builtin names, or null after its error.
CFontKw* SettingsFont(const RValue* args, const char* missing) {
  CFontKw* font = ExistingFont(args);
  // The message goes through "%s" so that a percent sign in it would not be taken as a format
  // directive.
  if (font == nullptr) Code_Error("%s", missing);
  return font;
}

BUILTIN(F_FontEnableSdf) {
  CFontKw* font = SettingsFont(args, "font_enable_sdf() - font not found");
  if (font == nullptr) return;
  // Only a font with a face may switch mode; for others the error is raised and the setting stays
  // as it was.
  if (!font->HasFace()) {
    Code_Error(
        "font_enable_sdf() - SDF rendering mode can only be dynamically enabled\\disabled for freetype fonts added "
        "using font_add()");
    return;
  }
  // The flag is read only after both checks, so a missing font is reported before a bad second
  // argument.
  font->EnableSDF(QkGetBool(args, 1));
}

// The two readers raise only the reference getter's error; a deleted slot
// inside the table leaves the result as it was.
BUILTIN(F_FontGetSdfEnabled) {
  CFontKw* font = ExistingFont(args);
  if (font != nullptr) Result_SetReal(result, font->IsSDF() ? 1.0 : 0.0);
}

BUILTIN(F_FontSdfSpread) {
  CFontKw* font = SettingsFont(args, "font_sdf_spread() - font not found");
  if (font == nullptr) return;
  if (!font->HasFace()) {
    Code_Error("font_sdf_spread() - SDF spread value can only be changed for freetype fonts added using font_add()");
    return;
  }
  const int32_t spread = QkGetInt32(args, 1);
  // Both ends are allowed: 2 and 32 pass, 1 and 33 are refused. A refusal only writes to the
  // console, unlike the code errors above, and the old spread stays.
  if (spread < 2 || spread > 32) {
    g_Console->Output("font_sdf_spread() - specified spread value %d out of range (must be between %d and %d)\n",
                      spread, 2, 32);
    return;
  }
  font->SetSDFSpread(spread);
}

BUILTIN(F_FontGetSdfSpread) {
  CFontKw* font = ExistingFont(args);
  if (font != nullptr) Result_SetReal(result, font->GetSDFSpread());
}

BUILTIN(F_FontEnableEffects) {
  const int32_t index = QkGetInt32(args, 0);
  if (!Font_Exists(index)) {
    Code_Error("font_enable_effects() - font not found");
    return;
  }
  CFontKw* font = Font_Get(index);
  font->Effects().enabled = QkGetBool(args, 1);
  // The effect parameters are optional: the row lists two arguments, so argc must be tested before
  // args[2] is touched. A third argument that is not an object is ignored, and SetEffects is then
  // not called.
  if (argc > 2 && RValue_Kind(&args[2]) == VALUE_OBJECT) font->SetEffects(args[2].obj);
}

BUILTIN(F_FontCacheGlyph) {
  const int32_t index = FontArg(args, 0, false);
  if (!Font_Exists(index)) {
    Code_Error("trying to get texture from non-existing font");
    return;
  }
  CFontKw* font = Font_Get(index);
  const CFontGlyph* g = font->GetGlyph(static_cast<uint32_t>(QkGetInt32(args, 1)), true);
  // From here on a failure is silent: without a glyph or a new struct the result is left
  // untouched.
  if (g == nullptr) return;
  const TPageEntry* e = font->GetPageEntry();
  QkObjectBase* s = Struct_New();
  if (s == nullptr) return;
  // Glyph positions count from the font's own image. When that image sits on a texture page, the
  // entry's origin is added: glyph x 12 in an entry at x 256 reports 268. Without an entry the
  // position is already the one in the texture.
  s->AddRealMember("x", g->x + (e != nullptr ? e->x : 0), 0);
  s->AddRealMember("y", g->y + (e != nullptr ? e->y : 0), 0);
  Result_SetObject(result, s);
}

BUILTIN(F_FontAdd) {
  const char* file = QkGetString(args, 0);
  const float size = QkGetFloat(args, 1);
  const int32_t index = Font_Add(file, size, QkGetBool(args, 2), QkGetBool(args, 3), QkGetInt32(args, 4),
                                 QkGetInt32(args, 5));
  Result_SetRef(result, kRefTagFont, index);
}

BUILTIN(F_FontAddEnableAa) { Font_SetAddAntiAlias(QkGetBool(args, 0)); }


BUILTIN(F_FontGetTexture) {
  CFontKw* font = ExistingFont(args);
  if (font == nullptr) {
    Code_Error("trying to get texture from non-existing font");
    return;
  }
  // A font placed on a texture page reports that page entry; one without an entry reports the
  // texture it owns by id.
  if (font->GetPageEntry() != nullptr) Result_SetTexture(result, font->GetPageEntry());
  else Result_SetTextureId(result, font->OwnTexture());
}

BUILTIN(F_FontGetUvs) {
  CFontKw* font = ExistingFont(args);
  if (font == nullptr) {
    Code_Error("trying to get texture from non-existing font");
    return;
  }
  Result_SetUvs(result, font->GetPageEntry(), 4);
}

// Builds the struct for one ordinary glyph, or returns null when no struct can be made. The entry
// may be null, and x and y are then given without an offset, as in font_cache_glyph.
QkObjectBase* GlyphInfo(const CFontGlyph* g, const TPageEntry* e) {
  QkObjectBase* s = Struct_New();
  if (s == nullptr) return nullptr;
  s->AddRealMember("char", g->code, 0);
  s->AddRealMember("x", g->x + (e != nullptr ? e->x : 0), 0);
  s->AddRealMember("y", g->y + (e != nullptr ? e->y : 0), 0);
  s->AddIntMember("w", g->width, 0);
  s->AddIntMember("h", g->height, 0);
  s->AddIntMember("shift", g->shift, 0);
  s->AddIntMember("offset", g->xOffset, 0);
  s->AddIntMember("yoffset", g->yOffset, 0);
  // The "kerning" member exists only for glyphs that have pairs, so scripts must test for it
  // before reading it.
  if (g->kerningCount > 0) {
    RValue* slot = s->GetOrAddMember("kerning");
    // The pairs are stored flat, the code at even places and the amount at odd ones: 3 pairs make
    // 6 items, and pair 1 fills items 2 and 3. If the slot or the array can't be had, the loop
    // condition ends it before the first write.
    ArrayRef* a = slot != nullptr ? Array_NewValue(slot, 2 * g->kerningCount) : nullptr;
    for (int32_t k = 0; a != nullptr && k < g->kerningCount; ++k) {
      RValue_SetReal(&a->items[2 * k], g->Kerning()[k].code);
      RValue_SetReal(&a->items[2 * k + 1], g->Kerning()[k].amount);
    }
  }
  return s;
}

// A sprite font's record keeps its frame in the fourth word, which is what its
// "char" reports.
QkObjectBase* SpriteGlyphInfo(const CFontGlyph* g) {
  QkObjectBase* s = Struct_New();
  if (s != nullptr) s->AddIntMember("char", g->width, 0);
  return s;
}

BUILTIN(F_FontAddSprite) {
  const int32_t sprite = QkGetInt32(args, 0);
  // Checked before the remaining arguments are read; on failure the error is raised and no
  // reference is written to the result.
  if (!Sprite_Exists(sprite)) {
    Code_Error("Trying to create font from non-existing sprite.");
    return;
  }
  const int32_t first = QkGetInt32(args, 1);
  const bool proportional = QkGetBool(args, 2);
  Result_SetRef(result, kRefTagFont, Font_AddFromSprite(sprite, first, proportional, QkGetInt32(args, 3)));
}

BUILTIN(F_FontAddSpriteExt) {
  const int32_t sprite = QkGetInt32(args, 0);
  if (!Sprite_Exists(sprite)) {
    Code_Error("Trying to create font from non-existing sprite.");
    return;
  }
  const char* map = QkGetString(args, 1);
  const bool proportional = QkGetBool(args, 2);
  Result_SetRef(result, kRefTagFont, Font_AddFromSpriteMap(sprite, map, proportional, QkGetInt32(args, 3)));
}

BUILTIN(F_FontGetInfo) {
  const int32_t index = FontArg(args, 0, false);
  // A deleted slot within the range gives neither an error nor a result; only the strict read
  // above can complain.
  if (!Font_Exists(index)) return;
  CFontKw* font = Font_Get(index);
  QkObjectBase* s = Struct_New();
  if (s == nullptr) return;
  const TPageEntry* e = font->GetPageEntry();
  s->AddIntMember("ascenderOffset", font->TopOffset(), 0);
  s->AddIntMember("ascender", font->Baseline(), 0);
  s->AddRealMember("size", font->GetSize(), 0);
  RValue* sprite = s->GetOrAddMember("spriteIndex");
  if (sprite != nullptr) {
    // GetOrAddMember may hand back a member that already holds a value, so that value is released
    // before the reference is written over it.
    RValue_Free(sprite);
    RValue_SetRef(sprite, 0x01000001, font->SpriteIndex());
  }
  // Chooses between the page's texture and the font's own in the same way as font_get_texture, but
  // stores it as a number.
  s->AddRealMember("texture", e != nullptr ? e->texture : font->OwnTexture(), 0);
  s->AddStringMember("name", font->GetFaceName(), 0);
  s->AddBoolMember("bold", font->GetBold(), 0);
  s->AddBoolMember("italic", font->GetItalic(), 0);
  s->AddBoolMember("freetype", font->HasFace(), 0);
  s->AddRealMember("sdfSpread", font->GetSDFSpread(), 0);
  s->AddBoolMember("sdfEnabled", font->IsSDF(), 0);
  s->AddBoolMember("effectsEnabled", font->Effects().enabled, 0);
  s->AddObjectMember("effectParams", font->GetEffects(), 0);
  QkObjectBase* glyphs = Struct_New();
  for (int32_t i = 0; glyphs != nullptr && i < font->GlyphCount(); ++i) {
    const CFontGlyph* g = font->GlyphAt(i);
    // Large enough for either key: "NP" with a ten-digit index and the terminator needs 13 bytes,
    // a UTF-8 character and its terminator at most 5.
    char key[16];
    // Code 0 would encode to an empty key, and several such glyphs would share it, so the glyph's
    // position names it instead: the one at index 7 becomes "NP7".
    if (g->code == 0) {
      std::snprintf(key, sizeof key, "NP%d", i);
    } else {
      char* at = key;
      // The encoder moves the pointer past the bytes it writes, which puts the terminator right
      // behind them: code 65 gives "A" with the terminator in key[1], code 233 takes two bytes and
      // ends in key[2].
      Utf8_EncodeChar(&at, g->code);
      *at = '\0';
    }
    // Sprite fonts need their own builder because their glyph records use the fields differently;
    // GlyphInfo would report the frame number as a width.
    glyphs->AddObjectMember(key, font->IsSpriteFont() ? SpriteGlyphInfo(g) : GlyphInfo(g, e), 0);
  }
  s->AddObjectMember("glyphs", glyphs, 0);
  Result_SetObject(result, s);
}

// Both spellings of colour name the same function, so a change to one row's argument count must be
// made in its twin too.
const BuiltinRow kDrawRows[] = {
    {"draw_set_font", F_DrawSetFont, 1},
    {"draw_get_font", F_DrawGetFont, 0},
    {"draw_set_halign", F_DrawSetHAlign, 1},
    {"draw_get_halign", F_DrawGetHAlign, 0},
    {"draw_set_valign", F_DrawSetVAlign, 1},
    {"draw_get_valign", F_DrawGetVAlign, 0},
    {"string_width", F_StringWidth, 1},
    {"string_height", F_StringHeight, 1},
    {"string_width_ext", F_StringWidthExt, 3},
    {"string_height_ext", F_StringHeightExt, 3},
    {"draw_text", F_DrawText, 3},
    {"draw_text_ext", F_DrawTextExt, 5},
    {"draw_text_transformed", F_DrawTextTransformed, 6},
    {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8},
    {"draw_text_color", F_DrawTextColour, 8},
    {"draw_text_colour", F_DrawTextColour, 8},
    {"draw_text_transformed_color", F_DrawTextTransformedColour, 11},
    {"draw_text_transformed_colour", F_DrawTextTransformedColour, 11},
    {"draw_text_ext_color", F_DrawTextExtColour, 10},
    {"draw_text_ext_colour", F_DrawTextExtColour, 10},
    {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13},
    {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13},
};

const BuiltinRow kFontInfoRows[] = {
    {"font_get_texture", F_FontGetTexture, 1},
    {"font_get_uvs", F_FontGetUvs, 2},
    {"font_get_info", F_FontGetInfo, 1},
};

const BuiltinRow kFontEffectRows[] = {
    {"font_enable_sdf", F_FontEnableSdf, 2},
    {"font_get_sdf_enabled", F_FontGetSdfEnabled, 1},
    {"font_sdf_spread", F_FontSdfSpread, 2},
    {"font_get_sdf_spread", F_FontGetSdfSpread, 1},
    {"font_enable_effects", F_FontEnableEffects, 2},
    {"font_cache_glyph", F_FontCacheGlyph, 2},
};

const BuiltinRow kFontRows[] = {
    {"font_add", F_FontAdd, 6},
    {"font_add_enable_aa", F_FontAddEnableAa, 1},
    {"font_add_sprite", F_FontAddSprite, 4},
    {"font_add_sprite_ext", F_FontAddSpriteExt, 4},
};

}  // namespace

// The tables are private to this file, so these four functions are the only way to them; a new
// builtin needs a row in one of the tables to be reachable by name.
BuiltinGroup Text_DrawBuiltins() { return BuiltinGroup_Of(kDrawRows); }
BuiltinGroup Font_Builtins() { return BuiltinGroup_Of(kFontRows); }
BuiltinGroup Font_InfoBuiltins() { return BuiltinGroup_Of(kFontInfoRows); }
BuiltinGroup Font_EffectBuiltins() { return BuiltinGroup_Of(kFontEffectRows); }

// The set builtins go through these three functions, which have external linkage so that other C++
// code can set the same text state the get builtins read.
void Draw_SetFont(int32_t font) { GR_Text_SetFont(font); }
void Draw_SetHAlign(int32_t value) { GR_Text_SetHAlign(value); }
void Draw_SetVAlign(int32_t value) { GR_Text_SetVAlign(value); }
