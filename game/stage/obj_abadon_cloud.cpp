// obj_abadon_cloud: a cloud of acid vapour in TortureCave. The server restarts
// a group's rise (message 68, net_stage_hazards); from frame 18 of the rise a
// damaging cloud that touches the local player tells the acid controller,
// which counts one contact per step however many clouds touch. At its last
// frame the cloud hides until its group rises again.
#include "game/globals/globals.h"
#include "game/stage/torturecave.h"

using namespace kwl;

namespace game::stage {

namespace {

// The rise's first frames never hurt.
constexpr int kHarmfulFrom = 18;

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_abadon_cloud_PreCreate_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"event_inherited">);
  AcidCloud(selfInstance).nid = 0;
}

void kwl_Object_obj_abadon_cloud_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const AcidCloud self(selfInstance);
  self.damage = false;
  self.depth = 101;
}

void kwl_Object_obj_abadon_cloud_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const AcidCloud self(selfInstance);
  const Num last = self.image_number - 1;
  if (!(self.image_index < last)) {
    self.image_index = last;
    self.visible = false;
    return;
  }
  const Value p = global.player.value();
  if (self.visible && instance_exists(p) && place_meeting(self.x, self.y, p) && self.image_index >= kHarmfulFrom &&
      self.damage) {
    With(ObjectRef(stage::object::obj_am_controller), [](CInstance* controller) {
      AcidController(controller).collision = true;
      return true;
    });
  }
}
