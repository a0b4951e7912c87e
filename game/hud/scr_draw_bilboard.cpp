// scr_draw_bilboard: one sprite frame at a point in depth, drawn by moving the
// world matrix there under the caller's billboard shader; the world matrix and
// the shader are left reset.
#include "game/kwl/kwl.h"

using namespace kwl;

namespace {

constexpr int kWorldMatrix = 2;

Value Arg(int argc, RValue** args, int k) { return argc > k ? Value::Of(*args[k]) : Value(); }

struct Caller : View {
  using View::View;
  Field<"shd_bilboard"> shd_bilboard{*this};
};

}  // namespace

RValue* kwl_Script_scr_draw_bilboard(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  // A caller that names no shader draws with none selected, whatever an
  // earlier draw left set.
  const Value shader = Caller(self).shd_bilboard.value();
  if (shader.kindOf() != VALUE_UNDEFINED && shader.kindOf() != VALUE_UNSET) {
    Call(kFn<"shader_set">, shader);
  } else {
    Call(kFn<"shader_reset">);
  }
  const Value world = Call(kFn<"matrix_build">, Arg(argc, args, 2), Arg(argc, args, 3), Arg(argc, args, 4), 0, 0, 0,
                           1, 1, 1);
  Call(kFn<"matrix_set">, kWorldMatrix, world);
  Call(kFn<"draw_sprite_ext">, Arg(argc, args, 0), Arg(argc, args, 1), 0, 0, Arg(argc, args, 5), Arg(argc, args, 6), 0,
       16777215, Arg(argc, args, 7));
  Call(kFn<"matrix_set">, kWorldMatrix, Call(kFn<"matrix_build_identity">));
  Call(kFn<"shader_reset">);
  return result;
}

// The script file's top-level code: the script under its global name, which is
// how its caller reaches it.
RValue* kwl_GlobalScript_scr_draw_bilboard(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  struct Binding : View {
    Binding() : View(Place::Global()) {}
    Field<"scr_draw_bilboard"> scr_draw_bilboard{*this};
  };
  Binding().scr_draw_bilboard = MethodOf(&kwl_Script_scr_draw_bilboard, reinterpret_cast<QkObjectBase*>(self));
  return result;
}
