// The dark tower's tails doll: a figure the server moves. It faces the way it
// last moved and keeps an emitter where it stands.
#pragma once

#include "game/stage/stage.h"

namespace game::stage {

namespace object {
using game::object::obj_darktower_tailsdoll;
}  // namespace object

struct TailsDoll : kwl::View {
  using View::View;
  Field<"emitter"> emitter{*this};
  Field<"pX"> pX{*this};
  Field<"pY"> pY{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_xscale"> image_xscale{*this};
};

// Message 70 on the unreliable channel, after its flag and id: the doll's
// position and frame (the doll made when none exists).
void MoveDoll(const kwl::Value& buffer, const kwl::Value& flag);

}  // namespace game::stage
