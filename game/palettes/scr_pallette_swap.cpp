// scr_palette_swap(pattern, replacements): applies the palette-swap shader with
// the two palette arrays; what is drawn until shader_reset shows every pattern
// colour in its replacement. The uniforms are looked up on every call.
#include "game/palettes/palettes.h"

using namespace kwl;

namespace game::palette {

namespace {

struct SwapMethod : View {
  SwapMethod() : View(Place::Global()) {}
  Field<"scr_palette_swap"> scr_palette_swap{*this};
};
const SwapMethod swapMethod;

bool IsEmptyArray(const Value& v) { return v.kindOf() == VALUE_ARRAY && array_length(v) == 0; }

}  // namespace

}  // namespace game::palette

RValue* kwl_GlobalScript_scr_pallette_swap(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game::palette;
  Frame frame(__func__, self, other);
  swapMethod.scr_palette_swap = MethodOf(&kwl_Script_scr_palette_swap, reinterpret_cast<QkObjectBase*>(self));
  return result;
}

RValue* kwl_Script_scr_palette_swap(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  using namespace game::palette;
  Frame frame(__func__, self, other);
  const Value pattern = argc > 0 ? Value::Of(*args[0]) : Value();
  const Value replacements = argc > 1 ? Value::Of(*args[1]) : Value();
  const Value shader = ShaderRef(sh_palette_swap);
  Call(kFn<"shader_set">, shader);
  // An empty list (the palette globals before a palette is chosen) recolours
  // nothing: the upload of no floats would be refused as an error and end the
  // game in the middle of a draw.
  if (IsEmptyArray(pattern) || IsEmptyArray(replacements)) {
    Call(kFn<"shader_set_uniform_i">, Call(kFn<"shader_get_uniform">, shader, "u_ColourCount"), 0);
    return result;
  }
  Call(kFn<"shader_set_uniform_f_array">, Call(kFn<"shader_get_uniform">, shader, "u_Pattern"), pattern);
  Call(kFn<"shader_set_uniform_f_array">, Call(kFn<"shader_get_uniform">, shader, "u_Replacements"), replacements);
  // The count follows the pattern alone: its length over four, truncated.
  const int32_t count = int32_t(array_length(pattern).real() * 0.25);
  Call(kFn<"shader_set_uniform_i">, Call(kFn<"shader_get_uniform">, shader, "u_ColourCount"), count);
  return result;
}
