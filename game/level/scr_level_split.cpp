// scr_level_split(sprite, depth, [visible], [offset]) and
// scr_level_splitl(sprite, layer, [visible], [offset]): a map's level image cut
// into level pieces (obj_tile), one per 1024 x 1024 square of every frame, the
// frames side by side at multiples of the frame's width and every piece moved
// down by the offset. A piece draws its square and hides away from the camera.
#include "game/net/net.h"

using namespace kwl;

namespace game {

namespace {

using game::object::obj_tile;
constexpr double kPiece = 1024;

struct Piece : View {
  using View::View;
  Field<"spr"> spr{*this};
  Field<"ind"> ind{*this};
  Field<"visible"> visible{*this};
  Field<"isVis"> isVis{*this};
  Field<"xx"> xx{*this};
  Field<"yy"> yy{*this};
};

Value Arg(int argc, RValue** args, int k) { return k < argc ? Value::Of(*args[k]) : Value(); }

// Both scripts: `where` is the depth (by depth) or the layer (by layer). The
// sprite's size and frame count are asked again before every loop test, as the
// script does.
void Split(int argc, RValue** args, bool byLayer) {
  const Value sprite = Arg(argc, args, 0), where = Arg(argc, args, 1);
  Value visibility = Arg(argc, args, 2), offset = Arg(argc, args, 3);
  if (visibility.kindOf() == VALUE_UNDEFINED) visibility = Value(true);
  if (offset.kindOf() == VALUE_UNDEFINED) offset = Value(0);
  auto width = [&] { return Call(kFn<"sprite_get_width">, sprite).num(); };
  auto height = [&] { return Call(kFn<"sprite_get_height">, sprite).num(); };
  auto frames = [&] { return Call(kFn<"sprite_get_number">, sprite).num(); };
  for (Num i = 0; i < frames(); i = i + 1) {
    for (Num j = 0; j < width() / kPiece; j = j + 1) {
      for (Num k = 0; k < height() / kPiece; k = k + 1) {
        const Num x = j * kPiece + i * width(), y = k * kPiece + offset.num();
        const Value made = byLayer ? Call(kFn<"instance_create_layer">, x, y, where, ObjectRef(obj_tile))
                                   : instance_create_depth(x, y, where.num(), ObjectRef(obj_tile));
        if (IsNoone(made)) continue;
        const Piece piece(Place::Of(made));
        piece.spr = sprite;
        piece.ind = i;
        piece.visible = visibility;
        piece.isVis = visibility;
        piece.xx = j * kPiece;
        piece.yy = k * kPiece;
      }
    }
  }
}

}  // namespace

}  // namespace game

RValue* kwl_Script_scr_level_split(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  kwl::Frame frame(__func__, self, other);
  game::Split(argc, args, false);
  return result;
}

RValue* kwl_Script_scr_level_splitl(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  kwl::Frame frame(__func__, self, other);
  game::Split(argc, args, true);
  return result;
}

// The script file's top-level code: both scripts as methods, under their names.
RValue* kwl_GlobalScript_scr_level_split(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  kwl::Frame frame(__func__, self, other);
  game::BindScripts(self, {{kVar<"scr_level_split">, kwl_Script_scr_level_split},
                           {kVar<"scr_level_splitl">, kwl_Script_scr_level_splitl}});
  return result;
}
