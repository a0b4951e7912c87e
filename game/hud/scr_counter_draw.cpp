// scr_counter_draw and its kin: the HUD's large numbers, one frame of the
// counter font per digit in cells 11 pixels wide (one frame; a number with
// leading zeros; a number from its left or to its right edge).
#include <algorithm>
#include <string>

#include "game/kwl/kwl.h"

using namespace kwl;

namespace {

using game::sprite::spr_counter_digits;
constexpr double kCell = 11;
// The most leading zeros drawn: a digit count from a script is bounded before it
// drives the loop (no counter the game draws has more than a few digits, and
// more cells than this would lie far outside the 480-pixel view).
constexpr double kMostZeros = 64;

Value Arg(int argc, RValue** args, int k) { return argc > k ? Value::Of(*args[k]) : Value(); }

// The number's text form, one character per digit.
std::string TextOf(const Value& value) {
  const Value text = Call(kFn<"string">, value);
  return text.kindOf() == VALUE_STRING && text.str != nullptr && text.str->text != nullptr ? text.str->text : "";
}

// The digit a character of the text stands for, as the text-to-number service reads it.
void DrawDigit(char c, const Num& x, const Value& y) {
  const Value digit = Call(kFn<"real">, std::string(1, c).c_str());
  Call(kFn<"draw_sprite">, SpriteRef(spr_counter_digits), digit, x, y);
}

void DrawFrom(const std::string& text, const Num& x, const Value& y) {
  for (size_t i = 0; i < text.size(); ++i) DrawDigit(text[i], x + kCell * double(i), y);
}

}  // namespace

RValue* kwl_Script_scr_counter_draw(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  Call(kFn<"draw_sprite">, SpriteRef(spr_counter_digits), Arg(argc, args, 0), Arg(argc, args, 1), Arg(argc, args, 2));
  return result;
}

RValue* kwl_Script_scr_counter_draw_m(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  const std::string text = TextOf(Arg(argc, args, 0));
  const Num x = Arg(argc, args, 1).num();
  const Value y = Arg(argc, args, 2);
  const double lead = std::min(Arg(argc, args, 3).num().real() - double(text.size()), kMostZeros);
  double offset = 0;
  for (int i = 0; i < lead; ++i) {
    Call(kFn<"draw_sprite">, SpriteRef(spr_counter_digits), 0, x + kCell * i, y);
    offset += kCell;
  }
  DrawFrom(text, x + offset, y);
  return result;
}

RValue* kwl_Script_scr_counter_draw_s(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  DrawFrom(TextOf(Arg(argc, args, 0)), Arg(argc, args, 1).num(), Arg(argc, args, 2));
  return result;
}

RValue* kwl_Script_scr_counter_draw_r(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  const std::string text = TextOf(Arg(argc, args, 0));
  if (text.empty()) return result;
  DrawFrom(text, Arg(argc, args, 1).num() - kCell * double(text.size() - 1), Arg(argc, args, 2));
  return result;
}

// The script file's top-level code: the four functions under their names.
RValue* kwl_GlobalScript_scr_counter_draw(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  QkObjectBase* object = reinterpret_cast<QkObjectBase*>(self);
  Value one = MethodOf(kwl_Script_scr_counter_draw, object);
  Place::Object(object).Set(kVar<"scr_counter_draw">, &one);
  Value leading = MethodOf(kwl_Script_scr_counter_draw_m, object);
  Place::Object(object).Set(kVar<"scr_counter_draw_m">, &leading);
  Value left = MethodOf(kwl_Script_scr_counter_draw_s, object);
  Place::Object(object).Set(kVar<"scr_counter_draw_s">, &left);
  Value right = MethodOf(kwl_Script_scr_counter_draw_r, object);
  Place::Object(object).Set(kVar<"scr_counter_draw_r">, &right);
  return result;
}
