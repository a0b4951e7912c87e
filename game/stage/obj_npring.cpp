// obj_npring: a ring of NotPerfect that fades in just behind the local player
// while it is shown, and goes once it touches the exit ring.
#include "game/stage/stage.h"

using namespace kwl;

namespace {

using game::object::obj_bigring;

struct Ring : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"visible"> visible{*this};
  Field<"image_alpha"> image_alpha{*this};
};

}  // namespace

void kwl_Object_obj_npring_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Ring self(selfInstance);
  self.image_alpha = 0;
  const Value p = game::global.player.value();
  if (instance_exists(p)) self.depth = Ring(Place::Of(p)).depth + 2;
}

void kwl_Object_obj_npring_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Ring self(selfInstance);
  if (!self.visible) return;
  if (self.image_alpha < 1) self.image_alpha += 0.032;
  if (place_meeting(self.x, self.y, ObjectRef(obj_bigring))) instance_destroy(Value(double(selfInstance->i_id)));
}
