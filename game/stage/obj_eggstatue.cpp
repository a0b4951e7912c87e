// obj_eggstatue: a prop that keeps the frame it was placed with.
#include "game/stage/stage.h"

using namespace kwl;

namespace {
struct Statue : View {
  using View::View;
  Field<"image_speed"> image_speed{*this};
};
}  // namespace

void kwl_Object_obj_eggstatue_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Statue(selfInstance).image_speed = 0;
}
