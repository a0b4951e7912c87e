// obj_np_white: NotPerfect's white flash, drawn over the whole view in the GUI
// pass and gone once it has faded out (ten steps from full).
#include "game/stage/stage.h"

using namespace kwl;

namespace {

using game::sprite::spr_flash;
constexpr double kWhite = 16777215;

struct Flash : View {
  using View::View;
  Field<"depth"> depth{*this};
  Field<"image_alpha"> image_alpha{*this};
};

}  // namespace

void kwl_Object_obj_np_white_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Flash(selfInstance).depth = -1004;
}

void kwl_Object_obj_np_white_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Flash self(selfInstance);
  self.image_alpha -= 0.1;
  if (self.image_alpha <= 0) instance_destroy(Value(double(selfInstance->i_id)));
}

// Nothing in the room: the flash shows in the GUI pass only.
void kwl_Object_obj_np_white_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
}

void kwl_Object_obj_np_white_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"draw_sprite_ext">, SpriteRef(spr_flash), 0, 0, 0, 1, 1, 0, kWhite, Flash(selfInstance).image_alpha.value());
}
