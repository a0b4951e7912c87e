// Stage objects that every map may hold (black rings and their markers, egg
// tracks, the egg statue) and the in-match messages that make and remove them;
// the object indices the maps' own objects share.
#pragma once

#include "game/net/net_match.h"
#include "runtime/value/instance.h"

namespace game::stage {

namespace object {
constexpr int32_t obj_achivements = 5;
constexpr int32_t obj_blackring_spawner = 28;
constexpr int32_t obj_blackring = 29;
constexpr int32_t obj_camera = 34;
constexpr int32_t obj_darktower_ball = 49;
constexpr int32_t obj_deserttown_i = 62;
constexpr int32_t obj_deserttown_interior = 65;  // the building areas
constexpr int32_t obj_eggtrack = 74;
constexpr int32_t obj_eggstatue = 75;
constexpr int32_t obj_exetior_stompballs = 86;
constexpr int32_t obj_fart_ass = 88;
constexpr int32_t obj_fart_controller = 89;
constexpr int32_t obj_fart_dummy = 90;
constexpr int32_t obj_fart_text = 92;
constexpr int32_t obj_level = 123;
constexpr int32_t obj_player_puppet = 223;
constexpr int32_t obj_surv_indicator = 267;
constexpr int32_t obj_tails_projectile = 270;
constexpr int32_t obj_tile = 273;  // a level piece
}  // namespace object

namespace room {
constexpr int32_t room_act9 = 0;
constexpr int32_t room_fartzone = 6;
constexpr int32_t room_majongforest = 14;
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
