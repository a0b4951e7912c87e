// obj_parallax: scrolls the map's background layers behind the level. In every
// view's draw-begin pass it places each layer of the global parallax table at
// view 0's position times the layer's factors (the vertical offset, when the row
// has one, added before the factor), so the layers drawn next scroll at their
// own rates. It draws nothing itself.
#include "game/globals/globals.h"
#include "runtime/value/code_error.h"

using namespace kwl;

namespace {

struct Parallax : View {
  using View::View;
  Field<"depth"> depth{*this};
};

struct Views : View {
  Views() : View(Place::Builtins()) {}
  Field<"view_camera"> view_camera{*this};
};

struct Table : View {
  Table() : View(Place::Global()) {}
  Field<"parallax"> parallax{*this};
};

bool IsArray(const Value& v) { return v.kindOf() == VALUE_ARRAY; }

}  // namespace

void kwl_Object_obj_parallax_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Parallax(self).depth = 9999999;
}

void kwl_Object_obj_parallax_Draw_72(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Table table;
  const Views views;
  for (int32_t i = 0;; ++i) {
    const Value rows = table.parallax.value();
    if (!IsArray(rows) || !(array_length(rows) > i)) break;
    const Value row = array_get(rows, i);
    if (!IsArray(row)) Code_Error("trying to index variable that is not an array");
    const Value layer = array_get(row, 0), fx = array_get(row, 1), fy = array_get(row, 2);
    const Value camera = views.view_camera[0].value();
    Num cx = Call(kFn<"camera_get_view_x">, camera).num();
    Num cy = Call(kFn<"camera_get_view_y">, camera).num();
    if (array_length(row) >= 4) cy = cy + array_get(row, 3).num();
    Call(kFn<"layer_x">, layer, cx * fx.num());
    Call(kFn<"layer_y">, layer, cy * fy.num());
  }
}
