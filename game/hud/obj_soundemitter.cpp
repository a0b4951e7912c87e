// obj_soundemitter: a sound source placed in a map room. Its emitter follows
// it, 16 px above, and fades linearly to silence 700 px from the view's
// centre; the in-match messages play sounds on the emitters of a group (stype).
#include "game/hud/sound.h"

using namespace kwl;

namespace game::sound {

namespace {

constexpr double kSilentAt = 700;
constexpr double kAbove = 16;

}  // namespace

}  // namespace game::sound

void kwl_Object_obj_soundemitter_PreCreate_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::sound;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"event_inherited">);
  const SoundEmitter self(selfInstance);
  self.stype = -1;
}

void kwl_Object_obj_soundemitter_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::sound;
  Frame frame(__func__, selfInstance, other);
  const SoundEmitter self(selfInstance);
  self.emitter = Call(kFn<"audio_emitter_create">);
  Call(kFn<"audio_emitter_falloff">, self.emitter.value(), 250, 500, 1);
}

void kwl_Object_obj_soundemitter_Step_2(CInstance* selfInstance, CInstance* other) {
  using namespace game::sound;
  Frame frame(__func__, selfInstance, other);
  const SoundEmitter self(selfInstance);
  // Without a camera there is no listener to measure from: the emitter stays
  // as it was until one exists.
  if (!instance_exists(ObjectRef(obj_camera))) return;
  const Camera camera;
  const Num d = Call(kFn<"distance_to_point">, camera.x + 240, camera.y + 135).num();
  const Num g = 1 - min(d, kSilentAt) / kSilentAt;
  Call(kFn<"audio_emitter_position">, self.emitter.value(), self.x, self.y - kAbove, 0);
  Call(kFn<"audio_emitter_gain">, self.emitter.value(), g);
}

// Clean Up (the end of the instance, the room's end included): the emitter goes.
void kwl_Object_obj_soundemitter_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::sound;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"audio_emitter_free">, SoundEmitter(selfInstance).emitter.value());
}
