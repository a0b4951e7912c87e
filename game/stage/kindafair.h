// KindaFair's speed monitors: the booster that reports projectile hits, and
// the server's break and restore (message 53) that may launch the local
// player into the boosting run.
#pragma once

#include "game/stage/stage.h"

namespace game::stage {

namespace object {
using game::object::obj_kaf_speedboobster;
}  // namespace object

struct SpeedBooster : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"isBroken"> isBroken{*this};
  Field<"emitter"> emitter{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_index"> image_index{*this};
};

// Message 53: a monitor restored (1) or broken (2), by its place in the
// instance order.
MatchResult OnSpeedMonitor(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);

}  // namespace game::stage
