// The match camera: obj_camera owns view 0 and places the 480 by 270 view on
// the local player, a spectated puppet or a target, with shake and room edges.
#pragma once

#include "game/globals/globals.h"
#include "game/kwl/kwl.h"

namespace game {

namespace camera {
using game::object::obj_camera;
constexpr double kViewWidth = 480;
constexpr double kViewHeight = 270;
}  // namespace camera

struct Camera : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"alarm"> alarm{*this};
  Field<"target"> target{*this};
  Field<"prevMode"> prevMode{*this};
  Field<"dist"> dist{*this};
  Field<"look_timer"> look_timer{*this};
  Field<"shake"> shake{*this};
  Field<"shakeTime"> shakeTime{*this};
  Field<"shakeMagnitude"> shakeMagnitude{*this};
  Field<"shakeFade"> shakeFade{*this};
  Field<"spectatingInd"> spectatingInd{*this};
  Field<"spectatingObj"> spectatingObj{*this};
  Field<"locked"> locked{*this};
};

namespace camera {
// Called before destroying an instance the camera may be spectating: the
// camera never tests that its spectated instance still exists, so a camera
// spectating `instance` is set to spectate no one and chooses again.
void ForgetSpectated(const kwl::Value& instance);
}  // namespace camera

}  // namespace game

void kwl_Object_obj_camera_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_camera_Draw_76(CInstance* self, CInstance* other);
void kwl_Object_obj_camera_Alarm_1(CInstance* self, CInstance* other);
RValue* kwl_Script_scr_camera_shake(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
