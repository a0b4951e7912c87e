// obj_heal_progress: the bar over a remote player that shows the local
// player's heal of that player. Its puppet owns it and moves it; the heal
// script writes its progress and shows it only in the steps it runs for it.
// It draws in the GUI layer only.
#include "game/kwl/kwl.h"

using namespace kwl;

namespace {

using game::object::obj_camera;
using game::sprite::spr_heal_bar;

struct HealBar : View {
  using View::View;
  Field<"progress"> progress{*this};
  Field<"visible"> visible{*this};
  Field<"depth"> depth{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Camera : View {
  Camera() : View(Place::Target(obj_camera)) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

}  // namespace

void kwl_Object_obj_heal_progress_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const HealBar self(selfInstance);
  self.depth = -144;
  self.progress = 0;
}

// Begin Step: hidden unless the heal script shows it in this step.
void kwl_Object_obj_heal_progress_Step_1(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  HealBar(selfInstance).visible = false;
}

void kwl_Object_obj_heal_progress_Step_2(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const HealBar self(selfInstance);
  self.image_index = self.progress * self.image_number;
}

void kwl_Object_obj_heal_progress_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
}

void kwl_Object_obj_heal_progress_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  // The view's corner comes from the camera; without one there is no view to
  // place the bar in.
  if (!instance_exists(ObjectRef(obj_camera))) return;
  const HealBar self(selfInstance);
  const Camera camera;
  Call(kFn<"draw_sprite">, SpriteRef(spr_heal_bar), self.image_index.value(), floor(self.x - camera.x),
       floor(self.y - camera.y));
}
