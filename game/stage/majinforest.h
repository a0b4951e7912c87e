// MajinForest, the map whose two ends are one place: the controller that
// moves the local player across the seam, flashes for a teleport and draws
// the other players' tags at the other end, and the teleport triggers.
#pragma once

#include "game/stage/stage.h"

namespace game::stage {

namespace object {
using game::object::obj_majong_trigger;
using game::object::obj_majong_controller;
using game::object::obj_majong_marker;  // a teleport destination
}  // namespace object

struct MajongController : kwl::View {
  using View::View;
  Field<"depth"> depth{*this};
  Field<"fade"> fade{*this};
};

// What the wrap-around and the triggers move of the local player.
struct Wanderer : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"xspd"> xspd{*this};
  Field<"gspd"> gspd{*this};
  Field<"yspd"> yspd{*this};
};

}  // namespace game::stage
