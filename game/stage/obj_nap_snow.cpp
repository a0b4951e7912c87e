// NastyParadise's snow: obj_nap_controller spawns flakes along the top and
// right edges of the view every step the local player is outside the
// snow-free areas; obj_nap_snow drifts down and left and is gone after 120
// steps. obj_nap_snowball_waypoint marks a snowball track (its numbers come
// from the room's instance code).
#include "game/stage/snowball.h"

using namespace kwl;

namespace game::stage {

namespace {

constexpr double kSnowDepth = -200;
constexpr int kFlakeSteps = 120;

struct Controller : View {
  using View::View;
  Field<"optimize"> optimize{*this};
};

struct Flake : View {
  using View::View;
  Field<"spd"> spd{*this};
  Field<"alarm"> alarm{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Camera : View {
  Camera() : View(Place::Target(object::obj_camera)) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

Num Uniform(double low, double high) { return Call(kFn<"random_range">, low, high).num(); }

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_nap_controller_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Controller(selfInstance).optimize = 0;
}

void kwl_Object_obj_nap_controller_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Controller self(selfInstance);
  const Value p = global.player.value();
  if (!instance_exists(p)) return;
  bool sheltered = false;
  With(p, [&](CInstance* player) {
    const LocalPlayer at(player);
    sheltered = place_meeting(at.x, at.y, ObjectRef(game::stage::object::obj_nap_snowfree));
    return false;
  });
  // Without a camera there is no view to fill with snow.
  if (sheltered || !instance_exists(ObjectRef(game::stage::object::obj_camera))) return;
  const bool few = self.optimize.value().truthy();
  const Camera camera;
  const Value snow = ObjectRef(game::stage::object::obj_nap_snow);
  for (int i = 0; i < (few ? 1 : 3); ++i) {
    instance_create_depth(camera.x + Uniform(-120, 560), camera.y - 1, kSnowDepth, snow);
  }
  for (int i = 0; i < (few ? 1 : 2); ++i) {
    instance_create_depth(camera.x + 481, camera.y + Uniform(-120, 350), kSnowDepth, snow);
  }
}

void kwl_Object_obj_nap_snow_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Flake self(selfInstance);
  self.spd = Uniform(-1, 1);
  self.alarm[0] = Value(kFlakeSteps);
}

void kwl_Object_obj_nap_snow_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Flake self(selfInstance);
  self.y += 2 + self.spd;
  self.x -= 3 + self.spd;
}

void kwl_Object_obj_nap_snow_Alarm_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  instance_destroy(Value(double(selfInstance->i_id)));
}

void kwl_Object_obj_nap_snowball_waypoint_PreCreate_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"event_inherited">);
  const Waypoint self(selfInstance);
  self.nid = 0;
  self.wid = 0;
}
