// obj_kaf_speedboobster: KindaFair's speed monitor. Heard from the view's
// centre, and reporting to the server (message 91) every end step in which a
// Tails projectile overlaps it; the player's own hits are the collision
// code's. The server's answer breaks or restores it (speedbooster_messages).
#include "game/hud/sound.h"
#include "game/stage/kindafair.h"

using namespace kwl;

namespace game::stage {

namespace {

constexpr int kBreakReport = 91;
constexpr double kSilentAt = 700;

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_kaf_speedboobster_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const SpeedBooster self(selfInstance);
  self.nid = 0;
  self.isBroken = false;
  self.emitter = game::sound::MakeStageEmitter();
}

// Clean Up, not Destroy: the monitor ends with its room, where no Destroy event
// runs, and its emitter would outlive every match on the map.
void kwl_Object_obj_kaf_speedboobster_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"audio_emitter_free">, SpeedBooster(selfInstance).emitter.value());
}

void kwl_Object_obj_kaf_speedboobster_Step_2(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const SpeedBooster self(selfInstance);
  // The map always has its camera; without one the sound is left as it was
  // rather than the read failing.
  if (instance_exists(ObjectRef(stage::object::obj_camera))) {
    const game::sound::Camera camera;
    const Num d = Call(kFn<"distance_to_point">, camera.x + 240, camera.y + 135).num();
    Call(kFn<"audio_emitter_position">, self.emitter.value(), self.x, self.y - 16, 0);
    Call(kFn<"audio_emitter_gain">, self.emitter.value(), 1 - min(d, kSilentAt) / kSilentAt);
  }
  const Value shot = ObjectRef(stage::object::obj_tails_projectile);
  if (instance_exists(shot) && place_meeting(self.x, self.y, shot)) {
    self.isBroken = true;
    const Value b = cpacket_tcp(kBreakReport);
    BufferWrite(b, buf::kU8, self.nid.value());
    BufferWrite(b, buf::kBool, true);
    send_server_tcp(b);
  }
}
