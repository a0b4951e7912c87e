// Rings: the spawn points, the rings and red rings the server places on them,
// the pieces of a broken ring and the red-ring overlay, with the in-match
// messages that place, remove, credit and scatter them.
#pragma once

#include "game/net/net_match.h"

namespace game::rings {

namespace object {
constexpr int32_t obj_achivements = 5;
constexpr int32_t obj_camera = 34;
constexpr int32_t obj_ring_spawner = 210;
constexpr int32_t obj_player_puppet = 223;
constexpr int32_t obj_redring_screen = 241;
constexpr int32_t obj_redring = 243;
constexpr int32_t obj_ring = 249;
constexpr int32_t obj_ringpart = 250;
constexpr int32_t obj_tails_projectile = 270;
}  // namespace object

namespace sprite {
constexpr int32_t spr_ring_sparkle = 770;
constexpr int32_t spr_ring_piece_first = 774;  // then 775, 776, 777
constexpr int32_t spr_redring_overlay = 752;
}  // namespace sprite

namespace sound {
constexpr int32_t snd_redring_loop = 33;
constexpr int32_t snd_ring_break = 149;
constexpr int32_t snd_heal = 152;
constexpr int32_t snd_redring_taken = 179;
constexpr int32_t snd_ring = 180;
}  // namespace sound

constexpr int kCollect = 92;
constexpr int kPieces = 93;
constexpr int kHealed = 136;
// The dark grey that Act9 gives its rings.
constexpr double kAct9Tint = 4210752;
constexpr int32_t kRoomAct9 = 0;
constexpr int32_t kRoomFartzone = 6;

struct Ring : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"iid"> iid{*this};
  Field<"used"> used{*this};
  Field<"ringBreak"> ringBreak{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"visible"> visible{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"image_index"> image_index{*this};
};

// What the rings read and change of the local player.
struct Taker : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"hp"> hp{*this};
  Field<"rings"> rings{*this};
  Field<"xspd"> xspd{*this};
  Field<"isDead"> isDead{*this};
  Field<"isAttacking"> isAttacking{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"redRingTimer"> redRingTimer{*this};
};

// The four pieces of a ring broken at (x, y), flying off with the breaker's
// horizontal speed, drawn at `depth`.
void Scatter(kwl::Num x, kwl::Num y, kwl::Num depth, kwl::Num speed);

// Messages: a ring placed or removed (57), the local player's ring taken (58), a
// ring given without a ring object (48), another client's broken ring (93).
MatchResult OnRingUpdate(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnRingCollected(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnRingGranted(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnRingPieces(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);

}  // namespace game::rings
