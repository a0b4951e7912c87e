// NastyParadise's ice blocks: the block as its events and the server's break
// and form message read it.
#pragma once

#include "game/stage/stage.h"

namespace game::stage {

namespace object {
using game::object::obj_nap_iceblock_part;
using game::object::obj_nap_iceblock;
}  // namespace object

struct IceBlock : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"canStuck"> canStuck{*this};
  Field<"emitter"> emitter{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"visible"> visible{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
};

// Message 61: the server breaks a block (type 0) or lets it form again (1).
MatchResult OnIceBlock(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);

}  // namespace game::stage
