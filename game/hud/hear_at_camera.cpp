// The stage objects' positional sound: an emitter placed where its object is,
// loud at the camera's listening point and silent far from it.
#include "game/hud/sound.h"

using namespace kwl;

namespace game::sound {

namespace {
constexpr double kListenX = 213, kListenY = 120;
}  // namespace

bool HearAtCamera(const Value& emitter, Num x, Num y, double silentAt) {
  return HearAt(emitter, x, y, silentAt, kListenX, kListenY);
}

bool HearAt(const Value& emitter, Num x, Num y, double silentAt, double listenX, double listenY) {
  if (!instance_exists(ObjectRef(obj_camera))) return false;
  const Camera camera;
  const Num d = Call(kFn<"distance_to_point">, camera.x + listenX, camera.y + listenY).num();
  Call(kFn<"audio_emitter_position">, emitter, x, y, 0);
  Call(kFn<"audio_emitter_gain">, emitter, 1 - min(d, silentAt) / silentAt);
  return true;
}

Value MakeStageEmitter() {
  const Value emitter = Call(kFn<"audio_emitter_create">);
  Call(kFn<"audio_emitter_falloff">, emitter, 250, 500, 1);
  return emitter;
}

void FreeEmitterIfLive(const Value& emitter) {
  if (Call(kFn<"audio_emitter_exists">, emitter).truthy()) Call(kFn<"audio_emitter_free">, emitter);
}

}  // namespace game::sound
