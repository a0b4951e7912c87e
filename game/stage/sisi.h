// The dark tower's sisi: a hazard the server places and moves. It fades in,
// drips, hurts the local player once moving, and shatters into fragments on
// the floor (reported to the server) or on the server's order.
#pragma once

#include "game/stage/stage.h"

namespace game::stage {

namespace object {
using game::object::obj_darktower_kapla;
using game::object::obj_darktower_sisipart;
using game::object::obj_darktower_sisi;
using game::object::obj_floor_parent;
}  // namespace object

namespace sisi {
using game::sound::snd_creak;    // the server's cue
using game::sound::snd_shatter;  // the break sound the snowball shares
constexpr int kFloorReport = 101;
}  // namespace sisi

struct Sisi : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"damage"> damage{*this};
  Field<"dying"> dying{*this};
  Field<"emitter"> emitter{*this};
  Field<"_destroy"> destroy{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"visible"> visible{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"alarm"> alarm{*this};
};

struct SisiPart : kwl::View {
  using View::View;
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"dir"> dir{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
};

// Message 72 on the reliable channel: a sisi placed (kind 0), shattered (1)
// or heard creaking (any other kind).
MatchResult OnSisi(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
// Message 72 on the unreliable channel, after its flag and id: a sisi moved,
// and dangerous from then on.
void MoveSisi(const kwl::Value& buffer, const kwl::Value& flag);

}  // namespace game::stage

RValue* kwl_Script_anon_40_163_40_kwl_Object_obj_darktower_sisi_Create_0(CInstance* self, CInstance* other,
                                                                         RValue* result, int argc, RValue** args);
