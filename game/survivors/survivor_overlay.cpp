// The survivors' remaining shared events: the GUI overlay over the head
// (health gauge, slow marker, the local ring count), the animation end (idle
// repeating its last frames, an emote replaying while its key is held) and
// the end of a slow (alarm 4: the character's own speeds back).
#include "game/net/net.h"
#include "game/survivors/survivor.h"

using namespace kwl;

namespace game::survivor {

namespace {

using game::sprite::spr_health_marker, game::sprite::spr_health_marker_redring, game::sprite::spr_slowed;
constexpr double kWhite = 16777215, kDarkGrey = 4210752;

const Script scr_number_spr("kwl_Script_scr_number_spr");

struct Shown : Survivor {
  using Survivor::Survivor;
  Field<"image_number"> image_number{*this};
};

struct Camera : View {
  Camera() : View(Place::Target(object::obj_camera)) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};
const Camera obj_camera;

double HeadOffset(Kind kind) {
  switch (kind) {
    case Kind::Egg: return 36;
    case Kind::Cream:
    case Kind::Tails: return 20;
    default: return 25;
  }
}

int GaugeFrame(const Num& hp) {
  if (hp >= 100) return 5;
  if (hp >= 75) return 4;
  if (hp >= 50) return 3;
  if (hp >= 25) return 2;
  return 1;
}

// The frames an animation end puts a survivor at: idle, then the three emotes
// (a negative value counts back from the sprite's frame count).
struct Frames {
  double idle, emote[3];
  bool fromEnd[4];
};
Frames FramesOf(Kind kind) {
  switch (kind) {
    case Kind::Amy: return {4, {0, 0, 10}, {true, false, false, true}};
    case Kind::Cream: return {24, {1, 0, 0}, {true, false, false, false}};
    case Kind::Egg: return {11, {0, 0, 0}, {true, false, false, false}};
    case Kind::Knux: return {4, {2, 0, 2}, {true, false, false, false}};
    case Kind::Sally: return {14, {2, 0, 0}, {true, false, false, false}};
    case Kind::Tails: return {70, {0, 0, 8}, {false, false, false, true}};
  }
  return {};
}

Num FrameOf(const Shown& self, double value, bool fromEnd) {
  return fromEnd ? self.image_number - value : Num(value);
}

}  // namespace

void DrawGui(CInstance* selfInstance, Kind kind) {
  const Shown self(selfInstance);
  const double head = HeadOffset(kind);
  if (!(self.hp > 0)) return;
  // Without a camera there is no screen place for the overlay.
  if (!instance_exists(ObjectRef(object::obj_camera))) return;
  const int gauge = GaugeFrame(self.hp);
  const double colour = builtin.room == room::room_act9 ? kDarkGrey : kWhite;
  const Num sx = ceil(self.x - obj_camera.x), sy = ceil(self.y - obj_camera.y);
  const int32_t sprite = self.redRingTimer > 0 ? spr_health_marker_redring : spr_health_marker;
  Call(kFn<"draw_sprite_ext">, SpriteRef(sprite), self.revivalTimes == 2 ? 0 : gauge, sx, sy - head, 1, 1, 0, colour,
       1);
  if (self.isSlow) Call(kFn<"draw_sprite">, SpriteRef(spr_slowed), 0, sx, sy - head);
  if (!(obj_netclient.exeId == obj_netclient.nid.num()) && self.revivalTimes < 2) {
    const Player local(Place::Of(global.player.value()));
    scr_number_spr(sx - 2, sy - head - 12, Call(kFn<"string">, local.rings), colour, Value());
  }
}

void AnimationEnd(CInstance* selfInstance, Kind kind) {
  const Shown self(selfInstance);
  const Num keys[3] = {global.KeyEm1, global.KeyEm2, global.KeyEm3};
  const Frames frames = FramesOf(kind);
  const Num state = self.state;
  if (state == 0 || (kind == Kind::Knux && state == 13)) {
    self.image_index = FrameOf(self, frames.idle, frames.fromEnd[0]);
    return;
  }
  for (int e = 0; e < 3; ++e) {
    if (!(state == 9 + e)) continue;
    if (keyboard_check(keys[e])) {
      self.image_index = FrameOf(self, frames.emote[e], frames.fromEnd[e + 1]);
      return;
    }
    self.image_index = 0;
    self.state = 0;
    self.emotion = false;
    return;
  }
}

void SlowEnd(CInstance* selfInstance, Kind kind) {
  const Survivor self(selfInstance);
  switch (kind) {
    case Kind::Egg:
      self.maxHSpeed = 9;
      self.acc = 0.045835;
      break;
    case Kind::Knux:
      self.maxHSpeed = 11;
      self.acc = 0.046835;
      break;
    default:
      self.maxHSpeed = 11;
      self.acc = 0.046875;
      break;
  }
  self.isSlow = false;
}

}  // namespace game::survivor
