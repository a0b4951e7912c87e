// NastyParadise's snowballs and snow: the objects' views and indices, and the
// server's messages that start, move and break a snowball.
#pragma once

#include "game/stage/stage.h"

namespace game::stage {

namespace object {
using game::object::obj_nap_controller;
using game::object::obj_nap_snow;
using game::object::obj_nap_snowball_part;
using game::object::obj_nap_snowball_waypoint;
using game::object::obj_nap_snowball;
using game::object::obj_nap_snowfree;
}  // namespace object

struct Snowball : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"timer"> timer{*this};
  Field<"doDestroy"> doDestroy{*this};
  Field<"sndid"> sndid{*this};
  Field<"emitter"> emitter{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"visible"> visible{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_xscale"> image_xscale{*this};
};

struct SnowballPiece : kwl::View {
  using View::View;
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"doDestroy"> doDestroy{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"alarm"> alarm{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_angle"> image_angle{*this};
};

struct Waypoint : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"wid"> wid{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

// Message 60 on the reliable channel: a snowball starts (type 0) or breaks (2).
MatchResult OnSnowball(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
// Message 60 on the unreliable channel, after its flag and id: a snowball's
// place between two markers of its track (type 1).
void MoveSnowball(const kwl::Value& buffer, const kwl::Value& flag);

}  // namespace game::stage
