// obj_hd_spring: HauntDream's special spring. The bounce is the player's
// collision code's; the spring's own events show frame 0 again 30 steps after
// it, make it white (usable) again after 240, and hide it far from the view.
#include "game/hud/sound.h"
#include "game/stage/hauntdream.h"

using namespace kwl;

namespace {
constexpr double kWhite = 16777215;
constexpr double kSeenWithin = 480;
}  // namespace

void kwl_Object_obj_hd_spring_Alarm_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  HdSpring(selfInstance).image_index = 0;
}

void kwl_Object_obj_hd_spring_Alarm_1(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  HdSpring(selfInstance).image_blend = kWhite;
}

void kwl_Object_obj_hd_spring_Step_1(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  if (!instance_exists(ObjectRef(object::obj_camera))) return;
  const game::sound::Camera camera;
  const Num d = Call(kFn<"distance_to_point">, camera.x + 240, camera.y + 135).num();
  HdSpring(selfInstance).visible = d < kSeenWithin;
}
