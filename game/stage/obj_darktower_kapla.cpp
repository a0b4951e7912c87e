// obj_darktower_kapla: a drop that falls at one of four speeds, settles just
// clear of the floor, plays its splash once and is gone. Decoration only, each
// client its own.
#include "game/stage/stage.h"

using namespace kwl;

namespace {

using game::object::obj_floor_parent;
constexpr double kSpeedScale = 5;

struct Drop : View {
  using View::View;
  Field<"grounded"> grounded{*this};
  Field<"yspd"> yspd{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
};

}  // namespace

void kwl_Object_obj_darktower_kapla_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Drop self(selfInstance);
  self.grounded = false;
  self.yspd = choose(1, 0.5, 0.8, 0.6).num() * kSpeedScale;
}

void kwl_Object_obj_darktower_kapla_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Drop self(selfInstance);
  if (!self.grounded) {
    self.y += self.yspd;
    // Out of the floor a whole pixel at a time.
    while (place_meeting(self.x, self.y, ObjectRef(obj_floor_parent))) {
      self.y = floor(self.y);
      self.y -= 1;
      self.grounded = true;
    }
    self.image_index = 0;
  }
  if (self.image_index >= self.image_number - 1) instance_destroy(Value(double(selfInstance->i_id)));
}
