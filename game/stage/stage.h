// Stage objects that every map may hold (black rings and their markers, egg
// tracks, the egg statue) and the in-match messages that make and remove them;
// the object indices the maps' own objects share.
#pragma once

#include "game/net/net_match.h"
#include "runtime/value/instance.h"

namespace game::stage {

namespace object {
using game::object::obj_achivements;
using game::object::obj_blackring_spawner;
using game::object::obj_blackring;
using game::object::obj_camera;
using game::object::obj_darktower_ball;
using game::object::obj_deserttown_i;
using game::object::obj_deserttown_interior;  // the building areas
using game::object::obj_eggtrack;
using game::object::obj_eggstatue;
using game::object::obj_exetior_stompballs;
using game::object::obj_fart_ass;
using game::object::obj_fart_controller;
using game::object::obj_fart_dummy;
using game::object::obj_fart_text;
using game::object::obj_level;
using game::object::obj_player_puppet;
using game::object::obj_surv_indicator;
using game::object::obj_tails_projectile;
using game::object::obj_tile;  // a level piece
}  // namespace object

namespace room {
using game::room::room_act9;
using game::room::room_fartzone;
using game::room::room_majongforest;
}  // namespace room

// The dark grey that Act9 gives its stage objects.
constexpr double kAct9Tint = 4210752;

// Act9's walls placed where the server has closed them in (59, unreliable).
void MoveAct9Wall(const kwl::Value& buffer, const kwl::Value& flag);

struct BlackRing : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"used"> used{*this};
  Field<"emitter"> emitter{*this};
  Field<"tar"> tar{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"visible"> visible{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"image_index"> image_index{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"sprite_width"> sprite_width{*this};
};

struct EggTrack : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"activated"> activated{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
  Field<"sprite_index"> sprite_index{*this};
};

// What the stage objects read of the local player.
struct LocalPlayer : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"hp"> hp{*this};
  Field<"rings"> rings{*this};
  Field<"isDead"> isDead{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"isSlow"> isSlow{*this};
  Field<"acc"> acc{*this};
  Field<"maxHSpeed"> maxHSpeed{*this};
  Field<"alarm"> alarm{*this};
};

// A remote player's puppet, as the stage objects read it.
struct StagePuppet : kwl::View {
  using View::View;
  Field<"master_id"> master_id{*this};
  Field<"character"> character{*this};
  Field<"palleteName"> palleteName{*this};
  Field<"isDemonized"> isDemonized{*this};
};

// The palette name of the killer as a black ring judges it, and the killer's
// puppet (none when the local player is the killer or no puppet is the
// killer). False when the local player is a survivor and no puppet exists:
// the message's handling ends there.
bool KillerPalette(kwl::Value* palette, kwl::Value* puppet);

// In-match messages of these objects (the dispatcher's handlers).
MatchResult OnBlackRingSpawn(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnBlackRing(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnBlackRingHit(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnEggTrack(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
// Unreliable message 71: every dark tower ball placed by the shared phase
// (ignored when the flag byte is set).
void SwingBalls(const kwl::Value& buffer, const kwl::Value& flag);

}  // namespace game::stage
