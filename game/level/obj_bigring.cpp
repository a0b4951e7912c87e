// obj_bigring, the exit ring: fades in behind the local player and, while it
// is open, asks the server for the escape of a local survivor who may leave
// (alive, not demonized, not under the red ring) on every step it is touched.
// obj_bigring_teleport: the flash of an escape, gone after its last frame.
#include "game/level/level.h"

using namespace kwl;

namespace game::level {

namespace {

using game::sprite::spr_bigring_open;
constexpr int kMessageEscape = 121;

struct Ring : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
  Field<"sprite_index"> sprite_index{*this};
};

struct Leaver : View {
  using View::View;
  Field<"depth"> depth{*this};
  Field<"isDead"> isDead{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"redRingTimer"> redRingTimer{*this};
};

// Whether the local player, touching the open ring, may leave through it.
bool MayLeave(const Leaver& local) {
  if (local.isDead) return false;
  if (global.character == 0) return false;
  if (local.revivalTimes >= 2) return false;
  return !(local.redRingTimer > 0);
}

}  // namespace

}  // namespace game::level

using namespace game;
using namespace game::level;

void kwl_Object_obj_bigring_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Ring self(selfInstance);
  self.image_alpha = 0;
  if (builtin.room == room::room_act9) self.image_blend = 0;
  const Value player = global.player.value();
  if (instance_exists(player)) self.depth = Leaver(Place::Of(player)).depth + 5;
}

void kwl_Object_obj_bigring_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Ring self(selfInstance);
  const Value player = global.player.value();
  if (instance_exists(player) && place_meeting(self.x, self.y, player) &&
      self.sprite_index == SpriteRef(spr_bigring_open)) {
    if (!MayLeave(Leaver(Place::Of(player)))) return;
    send_server_tcp(cpacket_tcp(kMessageEscape));
  }
  if (self.image_alpha < 1) self.image_alpha += 0.01;
}

void kwl_Object_obj_bigring_teleport_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Ring(selfInstance).image_speed = 2;
}

void kwl_Object_obj_bigring_teleport_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Ring self(selfInstance);
  if (self.image_index >= self.image_number - 1) Call(kFn<"instance_destroy">);
}
