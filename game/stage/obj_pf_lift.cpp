// obj_pf_lift: a lift of PricelessFreedom. It fades in, asks the server for a
// ride once when the local player first touches it, and while the server
// names the local player its rider holds that player 16 px above it in every
// begin step, step and end step, posed riding. The ride's end fades it out.
#include "game/hud/sound.h"
#include "game/stage/lift.h"

using namespace kwl;

namespace game::stage {

namespace {

constexpr double kSilentAt = 700;
constexpr double kFade = 0.016;
constexpr int kAskForRide = 97;
constexpr int kRidingState = 5;

// The rider as the lift moves and poses it.
struct Rider : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"state"> state{*this};
  Field<"hp"> hp{*this};
  Field<"isHurt"> isHurt{*this};
  Field<"isFlying"> isFlying{*this};
  Field<"isSpinning"> isSpinning{*this};
  Field<"isJumping"> isJumping{*this};
  Field<"isGrounded"> isGrounded{*this};
  Field<"isStomping"> isStomping{*this};
  Field<"isAttacking"> isAttacking{*this};
  Field<"canMove"> canMove{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"invisTimer"> invisTimer{*this};
  Field<"slimeTimer"> slimeTimer{*this};
  Field<"revivalTimes"> revivalTimes{*this};
};

// The local player when it exists and the server named it this lift's rider.
bool LocalRides(const Lift& self) {
  if (!instance_exists(global.player.value())) return false;
  const NetClient client(Place::Target(game::object::obj_netclient));
  return client.nid == self.pid;
}

// Where the lift holds its rider; the flags are cleared in the order each
// event clears them.
enum class AttackFlag { kFirst, kLast };
void Pin(const Lift& self, const Rider& p, AttackFlag attack) {
  p.x = self.x.value();
  p.y = self.y - 16;
  p.xspd = 0;
  p.yspd = 0;
  p.state = kRidingState;
  if (attack == AttackFlag::kFirst) p.isAttacking = false;
  p.isHurt = false;
  p.isFlying = false;
  p.isSpinning = false;
  p.isJumping = false;
  p.isGrounded = false;
  p.isStomping = false;
  if (attack == AttackFlag::kLast) p.isAttacking = false;
}

Rider ThePlayer() { return Rider(Place::Of(global.player.value())); }

// The riding pose of the local character; -1 where its row gives none. A
// survivor revived twice or more rides in the first pose of its pair.
int32_t RidingPose(const Rider& p) {
  const Num c = global.character;
  if (c == 0) {
    const Num kind = global.exeCharacter;
    if (kind == 0) return p.invisTimer > 0 ? 360 : 355;
    if (kind == 1) return p.slimeTimer > 0 ? 163 : 153;
    if (kind == 2) return 409;
    if (kind == 3) return 389;
    return -1;
  }
  const bool demon = p.revivalTimes >= 2;
  if (c == 1) return demon ? 337 : 843;
  if (c == 2) return demon ? 302 : 502;
  if (c == 3) return demon ? 267 : 283;
  if (c == 4) return demon ? 236 : 115;
  if (c == 5) return demon ? 251 : 194;
  if (c == 6) return demon ? 320 : 787;
  return -1;
}

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_pf_lift_PreCreate_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"event_inherited">);
  Lift(selfInstance).nid = 0;
}

void kwl_Object_obj_pf_lift_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Lift self(selfInstance);
  self.activated = false;
  self.shouldFade = false;
  self.pid = 0;
  self.image_alpha = 0;
  self.depth = -2;
  self.emitter = game::sound::MakeStageEmitter();
}

void kwl_Object_obj_pf_lift_Step_1(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Lift self(selfInstance);
  if (!LocalRides(self)) return;
  const Rider p = ThePlayer();
  Pin(self, p, AttackFlag::kFirst);
  p.canMove = true;
}

void kwl_Object_obj_pf_lift_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Lift self(selfInstance);
  const Value p = global.player.value();
  sound::HearAtCamera(self.emitter.value(), self.x, self.y, kSilentAt);
  if (!self.shouldFade && self.image_alpha < 1) self.image_alpha += kFade;
  if (self.shouldFade && self.image_alpha > 0) self.image_alpha -= kFade;
  if (self.image_alpha < 1) return;
  if (!instance_exists(p)) return;
  const Rider player(Place::Of(p));
  if (player.hp <= 0) return;
  if (place_meeting(self.x, self.y, p) && !self.activated) {
    const Value b = cpacket_tcp(kAskForRide, false);
    BufferWrite(b, buf::kU8, self.nid.value());
    send_server_tcp(b);
    self.activated = true;
  }
  if (LocalRides(self)) {
    Pin(self, player, AttackFlag::kLast);
    player.canMove = true;
  }
}

void kwl_Object_obj_pf_lift_Step_2(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Lift self(selfInstance);
  if (LocalRides(self)) Pin(self, ThePlayer(), AttackFlag::kLast);
}

void kwl_Object_obj_pf_lift_Draw_76(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Lift self(selfInstance);
  if (!LocalRides(self)) return;
  const Rider p = ThePlayer();
  p.state = kRidingState;
  p.isHurt = false;
}

void kwl_Object_obj_pf_lift_Draw_72(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Lift self(selfInstance);
  if (!LocalRides(self)) return;
  const Rider p = ThePlayer();
  p.state = kRidingState;
  p.isHurt = false;
  const int32_t pose = RidingPose(p);
  if (pose >= 0) p.sprite_index = SpriteRef(pose);
  p.image_speed = 0.5;
}

void kwl_Object_obj_pf_lift_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"audio_emitter_free">, Lift(selfInstance).emitter.value());
}
