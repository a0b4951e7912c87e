/*
 * Answers script queries about fonts in the font table and lets scripts replace or delete them.
 * Each builtin reads its arguments from args, turns the font argument into a slot index through
 * FontArg, asks the font or the table, and writes its answer into result. The functions stay
 * private to the file and reach the rest of the program through the row table, which pairs script
 * names with functions and is handed out as one group.
 */
#include "runtime/text/builtins/font_table_builtins.h"

#include "runtime/builtins/builtin_support.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/sprite.h"
#include "runtime/text/font.h"
#include "runtime/text/font_table.h"

#define BUILTIN(name)                                                                                   \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

namespace {

constexpr int32_t kRefTagFont = 0x01000006;

// How a font argument is read: strictly (range and type errors), quietly (no
// range error) or quietly and leniently (a wrong type is -1, not an error).
enum class FontRead { kStrict, kQuiet, kLenient };

// Font_Count() gives the reference getter its range, so a slot emptied by a delete can still pass;
// callers that need a font test Font_Exists as well.
int32_t FontArg(const RValue* args, int index, FontRead read) {
  return QkGetRef(args, index, kRefTagFont, Font_Count(), nullptr, read != FontRead::kStrict,
                  read == FontRead::kLenient);
}

// The font in the slot a strict font argument names, or null.
CFontKw* StrictFont(const RValue* args) {
  const int32_t index = FontArg(args, 0, FontRead::kStrict);
  return Font_Exists(index) ? Font_Get(index) : nullptr;
}

// Read leniently so that a script may ask about any value: a wrong type becomes -1 and goes
// through the same existence test.
BUILTIN(F_FontExists) { Result_SetReal(result, Font_Exists(FontArg(args, 0, FontRead::kLenient)) ? 1.0 : 0.0); }

// No existence test here: the index goes on as read, so Font_GetName decides the text for a slot
// without a font.
BUILTIN(F_FontGetName) { Result_SetText(result, Font_GetName(FontArg(args, 0, FontRead::kQuiet))); }

BUILTIN(F_FontGetFontName) {
  const CFontKw* font = StrictFont(args);
  Result_SetText(result, font != nullptr ? font->GetFaceName() : "");
}

BUILTIN(F_FontGetSize) {
  const CFontKw* font = StrictFont(args);
  Result_SetReal(result, font != nullptr ? font->GetSize() : 0.0);
}

BUILTIN(F_FontGetBold) {
  const CFontKw* font = StrictFont(args);
  Result_SetReal(result, font != nullptr && font->GetBold() ? 1.0 : 0.0);
}

BUILTIN(F_FontGetItalic) {
  const CFontKw* font = StrictFont(args);
  Result_SetReal(result, font != nullptr && font->GetItalic() ? 1.0 : 0.0);
}

BUILTIN(F_FontGetFirst) {
  const CFontKw* font = StrictFont(args);
  // Without a font this gives -1, as font_get_last does, where size, bold and italic give 0.
  Result_SetReal(result, font != nullptr ? font->GetFirst() : -1.0);
}

BUILTIN(F_FontGetLast) {
  const CFontKw* font = StrictFont(args);
  Result_SetReal(result, font != nullptr ? font->GetLast() : -1.0);
}

BUILTIN(F_FontAddGetEnableAa) { Result_SetReal(result, Font_AddAntiAlias() ? 1.0 : 0.0); }

// The checks both replace forms share: an empty slot is reported but the
// replacement still goes ahead (it fills the slot); a missing sprite stops it.
bool ReplaceChecks(RValue& result, const RValue* args, int32_t* index, int32_t* sprite) {
  *index = FontArg(args, 0, FontRead::kStrict);
  if (!Font_Exists(*index)) Code_Error("Trying to replace non-existing font.");
  *sprite = QkGetInt32(args, 1);
  if (!Sprite_Exists(*sprite)) {
    // The result is written here because the callers return at once when this check fails.
    Result_SetReal(result, 0.0);
    Code_Error("Trying to replace font from non-existing sprite.");
    return false;
  }
  return true;
}

BUILTIN(F_FontReplaceSprite) {
  int32_t index = -1, sprite = -1;
  if (!ReplaceChecks(result, args, &index, &sprite)) return;
  // The locals fix the order of conversion: arguments 2, 3 and 4 are read left to right, which C++
  // does not promise for reads placed within one call.
  const int32_t first = QkGetInt32(args, 2);
  const bool proportional = QkGetBool(args, 3);
  const bool done = Font_ReplaceFromSprite(index, sprite, first, proportional, QkGetInt32(args, 4));
  Result_SetReal(result, done ? 1.0 : 0.0);
}

BUILTIN(F_FontReplaceSpriteExt) {
  int32_t index = -1, sprite = -1;
  if (!ReplaceChecks(result, args, &index, &sprite)) return;
  const char* map = QkGetString(args, 2);
  const bool proportional = QkGetBool(args, 3);
  const bool done = Font_ReplaceFromSpriteMap(index, sprite, map, proportional, QkGetInt32(args, 4));
  Result_SetReal(result, done ? 1.0 : 0.0);
}

BUILTIN(F_FontDelete) {
  const int32_t index = FontArg(args, 0, FontRead::kStrict);
  // An empty slot gives 0 and an error, and Font_Delete is not called; otherwise the result
  // reports whether the delete succeeded.
  if (!Font_Exists(index)) {
    Result_SetReal(result, 0.0);
    Code_Error("Trying to delete non-existing font.");
    return;
  }
  Result_SetReal(result, Font_Delete(index) ? 1.0 : 0.0);
}

// The number is the argument count, one more than the highest index read: font_replace_sprite
// reads args[0] to args[4], so 5.
const BuiltinRow kFontTableRows[] = {
    {"font_exists", F_FontExists, 1},
    {"font_get_name", F_FontGetName, 1},
    {"font_get_fontname", F_FontGetFontName, 1},
    {"font_get_size", F_FontGetSize, 1},
    {"font_get_bold", F_FontGetBold, 1},
    {"font_get_italic", F_FontGetItalic, 1},
    {"font_get_first", F_FontGetFirst, 1},
    {"font_get_last", F_FontGetLast, 1},
    {"font_add_get_enable_aa", F_FontAddGetEnableAa, 0},
    {"font_replace_sprite", F_FontReplaceSprite, 5},
    {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5},
    {"font_delete", F_FontDelete, 1},
};

}  // namespace

BuiltinGroup Font_TableBuiltins() { return BuiltinGroup_Of(kFontTableRows); }
