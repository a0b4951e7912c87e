// RavineMist's ring-eating creature: the view its events and the server's
// messages share, and its unreliable position update (47 kind 1).
#pragma once

#include "game/stage/stage.h"

namespace game::stage {

namespace object {
using game::object::obj_rmzvorpo;
}  // namespace object

struct RingEater : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"state"> state{*this};
  Field<"dead"> dead{*this};
  Field<"isDead"> isDead{*this};
  Field<"timer"> timer{*this};
  Field<"emitter"> emitter{*this};
  Field<"destroy"> destroy{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"sprite_index"> sprite_index{*this};
};

// Unreliable message 47, after its flag and id: kind 1 moves the first
// creature with the message's number and gives it the server's state.
void MoveRingEater(const kwl::Value& buffer, const kwl::Value& flag);

}  // namespace game::stage
