// Message 62 of PricelessFreedom's lifts: on the reliable channel the server
// grants a ride (the rider's client hands the controls to the lift), ends it
// (every lift sounds its arrival; the rider is let go with a hop) or resets a
// lift; on the unreliable one it moves a taken lift. A number that no lift
// has changes nothing.
#include "game/stage/lift.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sound::snd_lift_arrival;

const Script scr_audio_play_3d("kwl_Script_scr_audio_play_3d");

struct Rider : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"yspd"> yspd{*this};
};

struct Controls : View {
  Controls() : View(Place::Global()) {}
  Field<"playerControls"> playerControls{*this};
};

CInstance* FirstLift(const Value& nid) {
  CInstance* found = nullptr;
  With(ObjectRef(object::obj_pf_lift), [&](CInstance* instance) {
    if (!Equal(Lift(instance).nid.value(), nid)) return true;
    found = instance;
    return false;
  });
  return found;
}

// The local player when it exists and has network id `rider`.
bool LocalIs(const NetClient& client, const Value& rider) {
  return Equal(client.nid.value(), rider) && instance_exists(global.player.value());
}

}  // namespace

MatchResult OnLift(const NetClient& self, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value kind = buffer_read_s(buffer, buf::kU8);
  const Value nid = buffer_read_s(buffer, buf::kU8);
  if (!instance_exists(ObjectRef(object::obj_pf_lift))) return MatchResult::kFinished;
  CInstance* instance = FirstLift(nid);
  if (instance == nullptr) return MatchResult::kFinished;
  const Lift lift(instance);
  if (kind == 0) {
    const Value rider = buffer_read_s(buffer, buf::kU16);
    lift.activated = true;
    lift.pid = rider;
    if (LocalIs(self, rider)) {
      Controls().playerControls = false;
      const Rider p(Place::Of(global.player.value()));
      p.x = lift.x.value();
      p.y = lift.y.value();
    }
  } else if (kind == 2) {
    const Value rider = buffer_read_s(buffer, buf::kU16);
    const Value y = buffer_read_s(buffer, buf::kU16);
    lift.activated = false;
    lift.shouldFade = true;
    lift.pid = 0;
    lift.y = y;
    With(ObjectRef(object::obj_pf_lift), [&](CInstance* each) {
      scr_audio_play_3d(Lift(each).emitter.value(), SoundRef(snd_lift_arrival), false, 0);
      return true;
    });
    if (LocalIs(self, rider)) {
      if (!self.gameEnds) Controls().playerControls = true;
      const Rider p(Place::Of(global.player.value()));
      p.x = lift.x.value();
      p.y = lift.y.value();
      p.yspd = -3;
    }
  } else if (kind == 3) {
    const Value y = buffer_read_s(buffer, buf::kU16);
    lift.activated = false;
    lift.shouldFade = false;
    lift.pid = 0;
    lift.y = y;
  }
  return MatchResult::kFinished;
}

void MoveLift(const Value& buffer, const Value& flag) {
  if (!(flag == 0)) return;
  buffer_read_s(buffer, buf::kU8);
  const Value nid = buffer_read_s(buffer, buf::kU8);
  const Value rider = buffer_read_s(buffer, buf::kU16);
  const Value y = buffer_read_s(buffer, buf::kU16);
  if (!instance_exists(ObjectRef(object::obj_pf_lift))) return;
  CInstance* instance = FirstLift(nid);
  if (instance == nullptr) return;
  const Lift lift(instance);
  if (!lift.activated) return;
  lift.y = y;
  lift.pid = rider;
}

}  // namespace game::stage
