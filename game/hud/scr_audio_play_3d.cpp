// scr_audio_play_3d: plays a sound on an emitter. On the map whose two ends
// are one place, a sound within 512 px of either end is also played at the
// matching spot of the other end, on an emitter of an obj_majong_sound that
// keeps it there (the caller only ever gets its own voice back).
#include "game/hud/sound.h"

using namespace kwl;

namespace game::sound {

namespace {

constexpr double kEndBand = 512;
constexpr double kSilentAt = 700;
// The point the copy is heard from: 27 px left of and 15 px above the view's
// centre (the camera's x and y are the view's top-left corner).
constexpr double kListenX = 213, kListenY = 120;

}  // namespace

}  // namespace game::sound

RValue* kwl_Script_scr_audio_play_3d(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  using namespace game::sound;
  Frame frame(__func__, self, other);
  const auto arg = [&](int i) { return i < argc ? Value::Of(*args[i]) : Value(); };
  const Value emitter = arg(0), sound = arg(1), loop = arg(2), priority = arg(3);
  const Value snd = Call(kFn<"audio_play_sound_on">, emitter, sound, loop, priority);
  RValue_Assign(result, &snd);
  if (!(builtin.room == room_majongforest)) return result;
  Num nx = 0;
  const Num ex = Call(kFn<"audio_emitter_get_x">, emitter).num();
  const Num ey = Call(kFn<"audio_emitter_get_y">, emitter).num();
  if (ex < kEndBand) {
    nx = ex + (builtin.room_width - kEndBand);
  } else if (ex >= builtin.room_width - kEndBand) {
    nx = ex - (builtin.room_width - kEndBand);
  }
  if (nx == 0) return result;
  const Value inst = instance_create_depth(nx, ey, 0, ObjectRef(obj_majong_sound));
  const MirrorSound copy(Place::Of(inst));
  copy.emitter = Call(kFn<"audio_emitter_create">);
  copy.tEmitter = emitter;
  Call(kFn<"audio_emitter_falloff">, copy.emitter.value(), 250, 500, 1);
  Call(kFn<"audio_emitter_position">, copy.emitter.value(), nx, ey, 0);
  // Without a camera there is no listener to measure from: the copy starts at
  // the emitter's own gain and its first step with a camera sets it.
  if (instance_exists(ObjectRef(obj_camera))) {
    const Camera camera;
    const Num d = Call(kFn<"point_distance">, nx, ey, camera.x + kListenX, camera.y + kListenY).num();
    Call(kFn<"audio_emitter_gain">, copy.emitter.value(), 1 - min(d, kSilentAt) / kSilentAt);
  }
  copy.esndid = Call(kFn<"audio_play_sound_on">, copy.emitter.value(), sound, loop, priority);
  return result;
}

RValue* kwl_GlobalScript_scr_audio_play_3d(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game::sound;
  Frame frame(__func__, self, other);
  struct Binding : View {
    Binding() : View(Place::Global()) {}
    Field<"scr_audio_play_3d"> scr_audio_play_3d{*this};
  };
  Binding().scr_audio_play_3d = MethodOf(&kwl_Script_scr_audio_play_3d, reinterpret_cast<QkObjectBase*>(self));
  return result;
}
