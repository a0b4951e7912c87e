// HauntDream's passages: the crystal switches that ask the server to toggle
// them, and the vertical and horizontal doors that the server's toggle
// (message 73, handled with the other hazards) opens and closes on every
// client at once, each sliding a pixel an end step and crushing the local
// player it closes on; and the special springs' own look.
#pragma once

#include "game/stage/stage.h"

namespace game::stage {

namespace object {
using game::object::obj_respawn_fallback;  // the safe spots
using game::object::obj_hd_crystal;
using game::object::obj_hd_door;
using game::object::obj_hd_door2;
using game::object::obj_hd_spring;
}  // namespace object

struct HdDoor : kwl::View {
  using View::View;
  Field<"canStuck"> canStuck{*this};
  Field<"state"> state{*this};
  Field<"sX"> sX{*this};
  Field<"sY"> sY{*this};
  Field<"emitter"> emitter{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"sprite_width"> sprite_width{*this};
  Field<"sprite_height"> sprite_height{*this};
};

struct HdCrystal : kwl::View {
  using View::View;
  Field<"state"> state{*this};
  Field<"canUse"> canUse{*this};
  Field<"sY"> sY{*this};
  Field<"depth"> depth{*this};
  Field<"emitter"> emitter{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_index"> image_index{*this};
};

struct HdSpring : kwl::View {
  using View::View;
  Field<"image_index"> image_index{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"visible"> visible{*this};
};

}  // namespace game::stage
