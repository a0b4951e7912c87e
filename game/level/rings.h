// Rings: the spawn points, the rings and red rings the server places on them,
// the pieces of a broken ring and the red-ring overlay, with the in-match
// messages that place, remove, credit and scatter them.
#pragma once

#include "game/net/net_match.h"

namespace game::rings {

namespace object {
using game::object::obj_achivements;
using game::object::obj_camera;
using game::object::obj_ring_spawner;
using game::object::obj_player_puppet;
using game::object::obj_redring_screen;
using game::object::obj_redring;
using game::object::obj_ring;
using game::object::obj_ringpart;
using game::object::obj_tails_projectile;
}  // namespace object

namespace sprite {
using game::sprite::spr_ring_sparkle;
using game::sprite::spr_ring_piece_first;  // then 775, 776, 777
using game::sprite::spr_redring_overlay;
}  // namespace sprite

namespace sound {
using game::sound::snd_redring_loop;
using game::sound::snd_ring_break;
using game::sound::snd_heal;
using game::sound::snd_redring_taken;
using game::sound::snd_ring;
}  // namespace sound

constexpr int kCollect = 92;
constexpr int kPieces = 93;
constexpr int kHealed = 136;
// The dark grey that Act9 gives its rings.
constexpr double kAct9Tint = 4210752;
using game::room::room_act9;
using game::room::room_fartzone;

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
