// obj_np_controller: holds NotPerfect's active quadrant (`tid`, set by the map
// turn message) and brings the level pieces the turn hid back to full opacity.
#include "game/stage/stage.h"

using namespace kwl;

namespace {

struct Controller : View {
  using View::View;
  Field<"tid"> tid{*this};
};

struct Piece : View {
  using View::View;
  Field<"image_alpha"> image_alpha{*this};
};

}  // namespace

void kwl_Object_obj_np_controller_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Controller(selfInstance).tid = 0;
}

void kwl_Object_obj_np_controller_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  With(ObjectRef(game::stage::object::obj_tile), [](CInstance* i) {
    const Piece piece(i);
    if (piece.image_alpha < 1) piece.image_alpha += 0.003332;
    return true;
  });
}
