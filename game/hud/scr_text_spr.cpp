// scr_text_spr, scr_number_spr: the game's small text, one sprite frame per
// glyph. Letters carry inline colour codes that switch the colour of what
// follows; they show only when the caller draws in white (the default).
#include <algorithm>
#include <cstdint>
#include <string>

#include "game/hud/key_hints.h"
#include "game/kwl/kwl.h"

using namespace kwl;

namespace {

using game::sprite::spr_font_letters;
using game::sprite::spr_font_digits;
// Doubles as the switch for inline colours: scr_text_spr honours the codes only when the caller's
// colour equals this value.
constexpr double kWhite = 16777215;
// Lies between the punctuation (up to 43) and the Cyrillic letters (from 45).
constexpr int kFallbackFrame = 44;

// One pair shape for two tables: value is a frame of spr_font_letters in kPunctuation and a draw
// colour in kColourCodes.
struct CharCode {
  char32_t c;
  int value;
};
// Glyphs that are not letters.
const CharCode kPunctuation[] = {{'-', 26}, {',', 27}, {'1', 28}, {'2', 29}, {'3', 30}, {'4', 31},
                                 {'5', 32}, {'6', 33}, {'7', 34}, {'8', 35}, {'9', 36}, {'0', 37},
                                 {'.', 38}, {'\'', 39}, {':', 40}, {'(', 41}, {')', 42}, {'%', 43},
                                 {'+', 77}};
// Colour codes and the colour each sets (red in the low byte).
const CharCode kColourCodes[] = {{'\\', 3604674}, {'@', 3800847}, {'&', 16721080}, {'/', 16738141},
                                 {'|', 6579300},  {'`', 56319},   {U'\u2116', 1335530}};
// Glyphs two pixels wider than the rest.
const char32_t kWide[] = {U'w', U'm', U'x', U'n', U'\u043C', U'\u0434', U'\u0438', U'\u0439',
                          U'\u044E', U'\u044C', U'\u043B', U'\u0448', U'\u0449', U'\u0446', U'\u0436'};

// The text as code points; a malformed byte stands for itself (it draws the
// fallback glyph like any unlisted character).
std::u32string CodePoints(const Value& text) {
  // Numbers and other kinds are turned into text first; a null string gives an empty result.
  Value s = text;
  if (s.kindOf() != VALUE_STRING) s = Call(kFn<"string">, text);
  const char* bytes = s.kindOf() == VALUE_STRING && s.str != nullptr && s.str->text != nullptr ? s.str->text : "";
  std::u32string out;
  for (const auto* p = reinterpret_cast<const unsigned char*>(bytes); *p != 0;) {
    // The lead byte tells how many continuation bytes follow. A stray continuation byte (0x80 to
    // 0xBF) gets 0 and so passes through as itself.
    const int extra = *p >= 0xF0 ? 3 : *p >= 0xE0 ? 2 : *p >= 0xC0 ? 1 : 0;
    // The shifted mask keeps only the lead byte's payload bits. Bytes D0 B6: D0 & 1F = 10, then
    // (10 << 6) | 36 = 0x436, a wide letter.
    char32_t c = extra == 0 ? *p : *p & (0x3F >> extra);
    int k = 1;
    // The terminating zero is no continuation byte, so a sequence cut off by the end of the string
    // stops here and is not read past.
    for (; k <= extra && (p[k] & 0xC0) == 0x80; ++k) c = (c << 6) | (p[k] & 0x3F);
    // Only the lead byte is consumed, so the bytes after it are decoded afresh: D0 followed by 'a'
    // yields 0xD0 and then 'a'.
    if (k <= extra) {
      out.push_back(*p);
      ++p;
      continue;
    }
    out.push_back(c);
    p += k;
  }
  return out;
}

const CharCode* Find(const CharCode* begin, const CharCode* end, char32_t c) {
  for (const CharCode* e = begin; e != end; ++e) {
    if (e->c == c) return e;
  }
  return nullptr;
}

// Frames run a to z at 0 to 25, punctuation from 26, Cyrillic 0x430 to 0x44F at 45 to 76, and '+'
// at 77. Only lower case is mapped, so 'A' gets the fallback frame.
int LetterFrame(char32_t c) {
  if (c >= 0x430 && c <= 0x44F) return int(c) - 0x430 + 45;
  if (c >= 'a' && c <= 'z') return int(c) - 'a';
  const CharCode* p = Find(std::begin(kPunctuation), std::end(kPunctuation), c);
  return p != nullptr ? p->value : kFallbackFrame;
}

bool IsWide(char32_t c) {
  for (char32_t w : kWide) {
    if (w == c) return true;
  }
  return false;
}

Value Arg(int argc, RValue** args, int k) { return argc > k ? Value::Of(*args[k]) : Value(); }
// A missing or undefined colour or alpha takes its default.
Value OrDefault(const Value& v, double fallback) { return v.kindOf() == VALUE_UNDEFINED ? Value(fallback) : v; }

// What result held is released before the new value is written over it.
void Return(RValue* result, const Value& value) {
  RValue_Free(result);
  RValue_CopyNew(result, &value);
}

}  // namespace

// Repeats the pen advances of scr_text_spr without drawing, so a change to a glyph, space or code
// rule there must be made here too. "ab c" moves the pen to 6, 12, 17 and 23, giving 23.
double game::hud::SmallTextWidth(const std::string& text) {
  double pen = 0, width = 0;
  for (char32_t c : CodePoints(Value(text.c_str()))) {
    if (c == '\n') {
      pen = 0;
    } else if (c == ' ') {
      pen += 5;
    } else if (c != '~' && Find(std::begin(kColourCodes), std::end(kColourCodes), c) == nullptr) {
      pen += IsWide(c) ? 8 : 6;
      // Taken only after a glyph, so trailing spaces add nothing: "ab " is 12 wide. The maximum
      // keeps the longest line.
      width = std::max(width, pen);
    }
  }
  return width;
}

RValue* kwl_Script_scr_text_spr(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  const Num x = Arg(argc, args, 0).num(), y = Arg(argc, args, 1).num();
  const Value colour = OrDefault(Arg(argc, args, 3), kWhite);
  const Value alpha = OrDefault(Arg(argc, args, 4), 1);
  const bool white = colour == kWhite;
  Num penX = x, penY = y, width = 0;
  Value current = colour;
  for (char32_t c : CodePoints(Arg(argc, args, 2))) {
    // Only the pen moves; a colour set by a code carries on into the next line.
    if (c == '\n') {
      penX = x;
      penY += 8;
      continue;
    }
    if (c == ' ') {
      penX += 5;
      continue;
    }
    // Codes are consumed even when the caller's colour is not white, so they never appear as
    // glyphs or take up width.
    if (const CharCode* code = Find(std::begin(kColourCodes), std::end(kColourCodes), c)) {
      current = Value(code->value);
      continue;
    }
    // Ends a coloured stretch by going back to the caller's own colour.
    if (c == '~') {
      current = colour;
      continue;
    }
    Call(kFn<"draw_sprite_ext">, SpriteRef(spr_font_letters), LetterFrame(c), penX, penY, 1, 1, 0,
         white ? current : colour, alpha);
    penX += IsWide(c) ? 8 : 6;
    // Measured from the left edge after the advance, so it includes the last glyph's spacing.
    if (penX - x >= width) width = penX - x;
  }
  Return(result, Value(width));
  return result;
}

// Unlike scr_text_spr it knows no line breaks, spaces or colour codes, and leaves result as it
// came.
RValue* kwl_Script_scr_number_spr(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  const Num x = Arg(argc, args, 0).num(), y = Arg(argc, args, 1).num();
  const Value colour = OrDefault(Arg(argc, args, 3), kWhite);
  const Value alpha = OrDefault(Arg(argc, args, 4), 1);
  const std::u32string text = CodePoints(Arg(argc, args, 2));
  // Moves the row left by 2 px for each digit after the first, so it grows to both sides of x.
  // "125" has shift 4 and draws at x - 4, x + 1 and x + 6.
  const Num shift = 2 * (double(text.size()) - 1);
  Num penX = x;
  for (char32_t c : text) {
    // The frame is the character's distance from '0', so '7' draws frame 7.
    Call(kFn<"draw_sprite_ext">, SpriteRef(spr_font_digits), int(c) - '0', penX - shift, y, 1, 1, 0, colour, alpha);
    penX += 5;
  }
  return result;
}

// The script file's top-level code: both scripts as methods under their names.
RValue* kwl_GlobalScript_scr_text_spr(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  QkObjectBase* object = reinterpret_cast<QkObjectBase*>(self);
  Value text = MethodOf(kwl_Script_scr_text_spr, object);
  Place::Object(object).Set(kVar<"scr_text_spr">, &text);
  Value number = MethodOf(kwl_Script_scr_number_spr, object);
  Place::Object(object).Set(kVar<"scr_number_spr">, &number);
  return result;
}
