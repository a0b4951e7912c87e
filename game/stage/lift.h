// PricelessFreedom's lifts: the lift as its events and the server's messages
// read it. The server owns a lift; each client asks for one, follows what the
// server announces and pins only its own local player onto it.
#pragma once

#include "game/stage/stage.h"

namespace game::stage {

namespace object {
using game::object::obj_pf_lift;
}  // namespace object

struct Lift : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"activated"> activated{*this};
  Field<"shouldFade"> shouldFade{*this};
  Field<"pid"> pid{*this};
  Field<"emitter"> emitter{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"image_alpha"> image_alpha{*this};
};

// Message 62 on the reliable channel: a ride granted (kind 0), ended (2) or
// the lift reset (3).
MatchResult OnLift(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
// Message 62 on the unreliable channel, after its flag and id: a taken lift's
// height and rider.
void MoveLift(const kwl::Value& buffer, const kwl::Value& flag);

}  // namespace game::stage
