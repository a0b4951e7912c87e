// VolcanoValley's stage objects: the lava columns the server raises and
// lowers, the vases it breaks and the pieces they throw, as their events and
// the server's messages read them.
#pragma once

#include "game/stage/stage.h"

namespace game::stage {

namespace object {
using game::object::obj_vv_lavacolumn;
using game::object::obj_vv_vase;
using game::object::obj_vv_vasepiece;
}  // namespace object

struct LavaColumn : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"isHigh"> isHigh{*this};
  Field<"timer"> timer{*this};
  Field<"state"> state{*this};
  Field<"prevState"> prevState{*this};
  Field<"emitter"> emitter{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"sprite_index"> sprite_index{*this};
};

struct Vase : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"sndid"> sndid{*this};
  Field<"emitter"> emitter{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"visible"> visible{*this};
};

struct VasePiece : kwl::View {
  using View::View;
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"stopped"> stopped{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"bbox_left"> bbox_left{*this};
  Field<"bbox_right"> bbox_right{*this};
  Field<"image_angle"> image_angle{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
};

// Message 66: a vase broken on every client, and the breaker's reward on its own.
MatchResult OnVaseBroken(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
// Unreliable message 65, after its flag and id: a lava column's state and height.
void MoveLavaColumn(const kwl::Value& buffer, const kwl::Value& flag);

}  // namespace game::stage
