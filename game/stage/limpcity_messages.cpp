// Message 51 of LimpCity's circuits: every circuit on or off, and the map's
// sound emitters of the circuits' kind sound the switch.
#include "game/hud/sound.h"
#include "game/stage/limpcity.h"

using namespace kwl;

namespace game::stage {

namespace {
using game::sound::snd_circuits_on, game::sound::snd_circuits_off;
constexpr int kCircuitEmitters = 1;  // stype
const Script scr_audio_play_3d("kwl_Script_scr_audio_play_3d");
}  // namespace

MatchResult OnCircuits(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value state = buffer_read_s(buffer, buf::kU8);
  // Other maps' emitters of the same kind answer their own hazards.
  if (!instance_exists(ObjectRef(object::obj_limpcity_echain1))) return MatchResult::kFinished;
  With(ObjectRef(object::obj_limpcity_echain1), [&](CInstance* i) {
    Circuit(i).active = state == 1;
    return true;
  });
  // Only the two states the server sends sound.
  if (!(state == 0) && !(state == 1)) return MatchResult::kFinished;
  const int32_t sound = state == 1 ? snd_circuits_on : snd_circuits_off;
  With(ObjectRef(game::sound::obj_soundemitter), [&](CInstance* i) {
    const game::sound::SoundEmitter e(i);
    if (!(e.stype == kCircuitEmitters)) return true;
    scr_audio_play_3d(e.emitter.value(), SoundRef(sound), false, 0);
    return true;
  });
  return MatchResult::kFinished;
}

}  // namespace game::stage

namespace game::stage {

namespace {
using game::sprite::spr_eye_idle, game::sprite::spr_eye_in_use;
constexpr int kEyeCameraMode = 4;

struct EyeCamera : View {
  EyeCamera() : View(Place::Target(object::obj_camera)) {}
  Field<"target"> target{*this};
};
}  // namespace

// The first terminal and the first camera eye with the numbers given; the
// local player's camera looks through a camera eye granted to it and comes
// back when the server releases it.
MatchResult OnEyeCamera(const NetClient& self, const Value& buffer, const Value& flag) {
  if (flag.truthy() || !instance_exists(ObjectRef(object::obj_limpcity_eyeA))) return MatchResult::kFinished;
  const Value terminal = buffer_read_s(buffer, buf::kU8);
  const Value used = buffer_read_s(buffer, buf::kBool);
  const Value user = buffer_read_s(buffer, buf::kU16);
  const Value camera = buffer_read_s(buffer, buf::kU8);
  const Value charge = buffer_read_s(buffer, buf::kU8);
  const bool local = Equal(user, self.nid.value());
  With(ObjectRef(object::obj_limpcity_eyeA), [&](CInstance* i) {
    const Eye a(i);
    if (!Equal(a.nid.value(), terminal)) return true;
    a.requested = false;
    a.used = used;
    a.useID = user;
    a.charge = charge;
    return false;
  });
  With(ObjectRef(object::obj_limpcity_eyeB), [&](CInstance* i) {
    const Eye b(i);
    if (!Equal(b.nid.value(), camera)) return true;
    b.used = used;
    if (used.truthy() && local) {
      if (global.cameraMode == 0) global.cameraMode = kEyeCameraMode;
      // With no camera to look through, this eye is left as it shows.
      if (!instance_exists(ObjectRef(object::obj_camera))) return false;
      EyeCamera().target = Value(double(i->i_id));
    }
    b.sprite_index = SpriteRef(used.truthy() ? spr_eye_in_use : spr_eye_idle);
    return false;
  });
  if (!used.truthy() && local && global.cameraMode == kEyeCameraMode) global.cameraMode = 0;
  return MatchResult::kFinished;
}

}  // namespace game::stage
