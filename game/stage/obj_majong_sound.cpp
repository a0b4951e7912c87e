// obj_majong_sound: the copy of a positional sound near one end of the map
// whose two ends are one place, played at the matching spot of the other end.
// scr_audio_play_3d makes it with its own emitter; every begin step it keeps
// that emitter opposite the source emitter, and it ends with its voice or with
// the source emitter.
#include "game/stage/stage.h"

using namespace kwl;

namespace game::stage {

namespace {

constexpr double kEndBand = 512;
constexpr double kSilentAt = 700;
// The hearing point: 27 px left of and 15 px above the view's centre.
constexpr double kListenX = 213, kListenY = 120;

struct Camera : View {
  Camera() : View(Place::Target(object::obj_camera)) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct MirrorSound : View {
  using View::View;
  Field<"emitter"> emitter{*this};
  Field<"tEmitter"> tEmitter{*this};
  Field<"esndid"> esndid{*this};
  Field<"depth"> depth{*this};
};

// A copy is always given its voice, and voices are never 0: one still at 0
// was placed with the room and owns no emitter. Its emitter 0 and source 0
// would be another object's emitter, which it must neither move nor free.
bool Given(const MirrorSound& self) { return !(self.esndid == 0); }

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_majong_sound_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const MirrorSound self(selfInstance);
  self.esndid = 0;
  self.emitter = 0;
  self.tEmitter = 0;
  self.depth = -901;
}

void kwl_Object_obj_majong_sound_Step_1(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const MirrorSound self(selfInstance);
  if (!instance_exists(ObjectRef(object::obj_camera))) return;
  if (!Given(self) || !audio_is_playing(self.esndid.value())) {
    Call(kFn<"instance_destroy">);
    return;
  }
  if (!Call(kFn<"audio_emitter_exists">, self.tEmitter.value()).truthy()) {
    Call(kFn<"instance_destroy">);
    return;
  }
  const Num ex = Call(kFn<"audio_emitter_get_x">, self.tEmitter.value()).num();
  const Num ey = Call(kFn<"audio_emitter_get_y">, self.tEmitter.value()).num();
  Num mx = 0;
  if (ex < kEndBand) {
    mx = ex + (builtin.room_width - kEndBand);
  } else if (ex >= builtin.room_width - kEndBand) {
    mx = ex - (builtin.room_width - kEndBand);
  }
  // Moved away from both ends: the copy stays where it was, at its last gain.
  if (mx == 0) return;
  const Camera camera;
  const Num d = Call(kFn<"point_distance">, mx, ey, camera.x + kListenX, camera.y + kListenY).num();
  Call(kFn<"audio_emitter_position">, self.emitter.value(), mx, ey, 0);
  Call(kFn<"audio_emitter_gain">, self.emitter.value(), 1 - min(d, kSilentAt) / kSilentAt);
}

void kwl_Object_obj_majong_sound_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const MirrorSound self(selfInstance);
  if (Given(self)) Call(kFn<"audio_emitter_free">, self.emitter.value());
}
