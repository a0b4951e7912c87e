// YouCantRun's smoke: the areas the server switches on and the puffs that
// fill them, as their events and the server's messages read them.
#pragma once

#include "game/stage/stage.h"

namespace game::stage {

namespace object {
using game::object::obj_ycr_smoke;
using game::object::obj_ycr_smokearea;
}  // namespace object

struct SmokeArea : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"timer"> timer{*this};
  Field<"overlaps"> overlaps{*this};
  Field<"activated"> activated{*this};
  Field<"emitter"> emitter{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"sprite_width"> sprite_width{*this};
  Field<"sprite_height"> sprite_height{*this};
  Field<"bbox_left"> bbox_left{*this};
  Field<"bbox_top"> bbox_top{*this};
};

struct SmokePuff : kwl::View {
  using View::View;
  Field<"mDestroy"> mDestroy{*this};
  Field<"xP"> xP{*this};
  Field<"xOff"> xOff{*this};
  Field<"area"> area{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
};

// Message 54: smoke on in one area, or off everywhere.
MatchResult OnSmoke(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
// Message 55: an area is marked active.
MatchResult OnSmokeArea(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);

}  // namespace game::stage
