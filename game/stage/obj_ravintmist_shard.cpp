// obj_ravintmist_shard: a shard of RavineMist's hunt. A resting shard hovers
// about its height; a falling one slides off walls and falls until it lands,
// reports where (message 100) and hovers from then on. The local player who
// may collect it asks the server for it once (message 99); only the server's
// answer removes it.
// obj_ravinemist_controller: the shard counter in the GUI pass.
#include "game/stage/shard.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::object::obj_floor_parent;
using game::sprite::spr_shard_counter;
constexpr int kPickup = 99, kLanded = 100;
constexpr double kTopFallSpeed = 6;

struct Collector : View {
  using View::View;
  // These three fields are read from the local player and never written here.
  Field<"hp"> hp{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"depth"> depth{*this};
};

bool Ground(const Num& x, const Num& y) {
  return instance_exists(Call(kFn<"collision_point">, x, y, ObjectRef(obj_floor_parent), true, true));
}
bool GroundIn(const Num& x1, const Num& y1, const Num& x2, const Num& y2) {
  return instance_exists(
      Call(kFn<"collision_rectangle">, x1, y1, x2, y2, ObjectRef(obj_floor_parent), true, true));
}

// A cY of -1 means no height has been captured yet. The first call stores the current y, which
// after a fall is the landing height; swinging 3 px around that fixed value, not around y itself,
// keeps the shard from wandering.
void Hover(const Shard& self) {
  if (self.cY == -1) self.cY = self.y.value();
  self.y = self.cY + 3 * Call(kFn<"sin">, builtin.current_time / 200).num();
}

// The existence test comes first because the player's fields are read right after it. Character 0
// and anyone revived twice or more are refused, and `coll` blocks a second request.
bool MayCollect(const Value& p, const Shard& self) {
  if (!instance_exists(p) || global.character == 0) return false;
  const Collector player(Place::Of(p));
  return player.hp > 0 && player.revivalTimes < 2 && place_meeting(self.x, self.y, p) && !self.coll;
}

// Runs once per step until landing. The two loops push the shard sideways, 1 px at a time, while
// ground covers a point 7 px to its left or right and 7 px below its origin.
void Fall(const Shard& self) {
  while (Ground(self.x - 7, self.y + 7)) self.x += 1;
  while (Ground(self.x + 7, self.y + 7)) self.x -= 1;
  if (GroundIn(self.x - 7, self.y + 14, self.x + 7, self.y + 21)) {
    // Lifts the shard by up to 7 px until its lower edge, 21 px below the origin, clears the
    // ground. With a floor starting 17 px down, it rises about 5 px.
    for (int i = 0; i <= 6; ++i) {
      if (GroundIn(self.x - 7, self.y + 20 - i, self.x + 7, self.y + 21)) self.y -= 1;
    }
    // Sent after the lift, so the server gets the resting position. Setting `ground` then stops
    // further calls, which keeps the report to one per landing.
    const Value b = cpacket_tcp(kLanded, true);
    BufferWrite(b, buf::kU16, self.gid.value());
    BufferWrite(b, buf::kU16, self.x.value());
    BufferWrite(b, buf::kU16, self.y.value());
    send_server_tcp(b);
    self.ground = true;
    return;
  }
  // Speed grows by 0.16 while below 6, so it peaks at about 6.08. That is less than the 7 px depth
  // of the landing band, so a step cannot carry the shard past a floor unnoticed.
  if (self.yspd < kTopFallSpeed) self.yspd += 0.16;
  self.y += self.yspd;
}

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_ravintmist_shard_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Shard self(selfInstance);
  self.gid = 0;
  self.grv = false;
  self.ground = false;
  self.yspd = 0;
  self.coll = false;
  self.cY = -1;
  const Value p = global.player.value();
  if (instance_exists(p)) self.depth = Collector(Place::Of(p)).depth + 5;
}

void kwl_Object_obj_ravintmist_shard_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Shard self(selfInstance);
  // Create leaves `ground` and `grv` false, and such a shard neither hovers nor falls. Hovering is
  // checked before Fall, so it starts on the step after landing.
  if (self.ground) Hover(self);
  const Value p = global.player.value();
  if (MayCollect(p, self)) {
    const Value b = cpacket_tcp(kPickup);
    BufferWrite(b, buf::kU16, self.gid.value());
    send_server_tcp(b);
    self.coll = true;
  }
  if (self.grv && !self.ground) Fall(self);
}

void kwl_Object_obj_ravinemist_controller_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const ShardCounter self(selfInstance);
  self.depth = -200;
  self.shardCount = 0;
  self.prevShardCount = 0;
}

void kwl_Object_obj_ravinemist_controller_Draw_64(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"draw_sprite">, SpriteRef(spr_shard_counter), ShardCounter(selfInstance).shardCount.value(), 154, 231);
}
