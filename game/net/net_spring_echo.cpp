// Hints relayed between players: a survivor's spring in the hide-and-seek map
// shows the killer where it was used (96), with an echo heard from afar; a
// stomp ball's hit shakes the view of the player it landed on (107).
#include "game/net/net_match.h"

using namespace kwl;

namespace game {

namespace {

using game::object::obj_camera, game::object::obj_exe_sprindicator;
using game::room::room_hideandseek2;
using game::sound::snd_spring_echo;
// Springs used nearer the view than this are heard without the echo.
constexpr double kEchoDistance = 600;

const Script scr_camera_shake("kwl_Script_scr_camera_shake");

struct SpringMarker : View {
  using View::View;
  Field<"spring"> spring{*this};
  Field<"sprX"> sprX{*this};
  Field<"sprY"> sprY{*this};
  Field<"alarm"> alarm{*this};
};

struct Camera : View {
  Camera() : View(Place::Target(obj_camera)) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

}  // namespace

MatchResult OnSpringEcho(const NetClient&, const Value& buffer, const Value&) {
  buffer_read_s(buffer, buf::kU16);
  const Value x = buffer_read_s(buffer, buf::kU16);
  const Value y = buffer_read_s(buffer, buf::kU16);
  if (!instance_exists(global.player.value()) || !(builtin.room == room_hideandseek2) || !(global.character == 0)) {
    return MatchResult::kFinished;
  }
  With(ObjectRef(obj_exe_sprindicator), [&](CInstance* i) {
    const SpringMarker marker(i);
    marker.spring = true;
    marker.sprX = x;
    marker.sprY = y;
    marker.alarm[0] = Value(120);
    return true;
  });
  // Without a camera there is no view to measure from: no echo.
  if (!instance_exists(ObjectRef(obj_camera))) return MatchResult::kFinished;
  const Camera camera;
  if (Call(kFn<"point_distance">, camera.x, camera.y, x, y).num() > kEchoDistance) {
    Call(kFn<"audio_play_sound_at">, SoundRef(snd_spring_echo), x, y, 0, 250, 500, 1, false, 0);
  }
  return MatchResult::kFinished;
}

MatchResult OnStompShake(const NetClient& self, const Value& buffer, const Value&) {
  const Value target = buffer_read_s(buffer, buf::kU16);
  buffer_read_s(buffer, buf::kU16);
  buffer_read_s(buffer, buf::kU16);
  if (Equal(target, self.nid.value()) && instance_exists(global.player.value())) scr_camera_shake(20, 2, 0.2);
  return MatchResult::kFinished;
}

}  // namespace game
