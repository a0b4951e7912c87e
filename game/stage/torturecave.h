// TortureCave's acid: the clouds the server raises by group (message 68), the
// controller that turns their contact into lost rings or damage, the mine
// overlay of the last minute and the face that watches the local player.
#pragma once

#include "game/stage/stage.h"

namespace game::stage {

namespace object {
using game::object::obj_abadon_cloud;
using game::object::obj_abandon_face;
using game::object::obj_abandon_mine;
using game::object::obj_am_controller;
}  // namespace object

struct AcidCloud : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"damage"> damage{*this};
  Field<"depth"> depth{*this};
  Field<"visible"> visible{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
};

struct AcidController : kwl::View {
  using View::View;
  Field<"timer"> timer{*this};
  Field<"collision"> collision{*this};
};

}  // namespace game::stage
