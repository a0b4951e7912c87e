// The springs: every kind descends from obj_spring_parent, which the player's
// collision pass looks for, and holds the speed it launches with. A used spring
// shows its pressed frame for 30 steps (alarm 0) and stays grey, unusable, until
// alarm 1 makes it white again after 240 steps. A child's Create replaces the
// parent's; a child starts white by the engine's default blend.
#include "game/kwl/kwl.h"

using namespace kwl;

namespace {

struct Spring : View {
  using View::View;
  Field<"xdir"> xdir{*this};
  Field<"ydir"> ydir{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_blend"> image_blend{*this};
};

void Launches(CInstance* self, CInstance* other, const char* event, double xdir, double ydir) {
  Frame frame(event, self, other);
  const Spring spring(self);
  spring.xdir = xdir;
  spring.ydir = ydir;
  spring.image_speed = 0;
}

}  // namespace

void kwl_Object_obj_spring_parent_Create_0(CInstance* self, CInstance* other) {
  Launches(self, other, __func__, 0, 0);
  Spring(self).image_blend = 16777215;
}
void kwl_Object_obj_spring_parent_Alarm_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Spring(self).image_index = 0;
}
void kwl_Object_obj_spring_parent_Alarm_1(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Spring(self).image_blend = 16777215;
}

void kwl_Object_obj_spring_up_Create_0(CInstance* self, CInstance* other) { Launches(self, other, __func__, 0, -12); }
void kwl_Object_obj_spring_left_Create_0(CInstance* self, CInstance* other) {
  Launches(self, other, __func__, -12, -12);
}
void kwl_Object_obj_spring_right_Create_0(CInstance* self, CInstance* other) {
  Launches(self, other, __func__, 12, -12);
}
void kwl_Object_obj_bspring_up_Create_0(CInstance* self, CInstance* other) { Launches(self, other, __func__, 0, -10); }
void kwl_Object_obj_bspring_left_Create_0(CInstance* self, CInstance* other) {
  Launches(self, other, __func__, -10, -10);
}
void kwl_Object_obj_bspring_right_Create_0(CInstance* self, CInstance* other) {
  Launches(self, other, __func__, 10, -10);
}
void kwl_Object_obj_yspring_up_Create_0(CInstance* self, CInstance* other) { Launches(self, other, __func__, 0, -11); }
