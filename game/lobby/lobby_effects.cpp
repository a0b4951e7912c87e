// The lobby's small effects: the blood splash where a leaving player's icon
// stood (gone after its last frame), the half-transparent fire, and the white
// flash in front of everything that fades out in ten steps.
#include "game/kwl/kwl.h"

using namespace kwl;

namespace {

struct Effect : View {
  using View::View;
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"depth"> depth{*this};
};

}  // namespace

void kwl_Object_obj_lobby_blood_Step_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Effect blood(self);
  if (blood.image_index >= blood.image_number - 1) Call(kFn<"instance_destroy">);
}

void kwl_Object_obj_lobby_fire_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Effect(self).image_alpha = 0.5;
}

void kwl_Object_obj_lobby_white_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Effect(self).depth = -999999;
}

void kwl_Object_obj_lobby_white_Step_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Effect flash(self);
  flash.image_alpha -= 0.1;
  if (flash.image_alpha <= 0) Call(kFn<"instance_destroy">);
}

void kwl_Object_obj_lobby_white_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Call(kFn<"draw_self">);
}
