// obj_ringpart: a piece of a broken ring. It flies off, turns, bounces out of
// the ground, slides to a stop and fades in its last second.
#include "game/level/rings.h"

using namespace kwl;
using namespace game::rings;

namespace {

constexpr int32_t obj_floor_parent = 95;
constexpr double kGravity = 0.32, kFriction = 0.0512;

struct Piece : View {
  using View::View;
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"alarm"> alarm{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_angle"> image_angle{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"bbox_left"> bbox_left{*this};
  Field<"bbox_right"> bbox_right{*this};
};

bool Ground(Num x, Num y) { return position_meeting(x, y, ObjectRef(obj_floor_parent)); }

}  // namespace

namespace game::rings {

void Scatter(Num x, Num y, Num depth, Num speed) {
  struct Spot {
    double dx, dy, xspd;
    int low, high;
  };
  // Two pieces up and two down, each side's pair moving apart.
  const Spot spots[] = {{16 - 4, 4, 1, -4, -2}, {0, 16 - 4, -1, 1, 2}, {4, 4, -1, -4, -2}, {16 - 4, 16 - 4, 1, 1, 2}};
  int32_t sprite = sprite::spr_ring_piece_first;
  for (const Spot& s : spots) {
    const Piece piece(Place::Of(instance_create_depth(x + s.dx, y + s.dy, depth, ObjectRef(object::obj_ringpart))));
    piece.xspd = speed + s.xspd;
    piece.yspd = Call(kFn<"irandom_range">, s.low, s.high);
    piece.sprite_index = SpriteRef(sprite++);
  }
}

}  // namespace game::rings

void kwl_Object_obj_ringpart_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Piece self(selfInstance);
  self.xspd = 0;
  self.yspd = 0;
  self.alarm[0] = Value(Call(kFn<"irandom_range">, 7, 9).num() * 60);
  if (builtin.room == kRoomAct9) self.image_blend = kAct9Tint;
}

void kwl_Object_obj_ringpart_Alarm_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"instance_destroy">);
}

void kwl_Object_obj_ringpart_Step_2(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Piece self(selfInstance);
  const Num left = Value(self.alarm[0].value()).num();
  if (left < 60) self.image_alpha = left / 60;
  self.x += self.xspd;
  self.y += self.yspd;
  self.image_angle += self.xspd;
  self.image_index += (self.yspd + self.xspd) * 0.1;
  if (Ground(self.bbox_right + self.xspd, self.y - 1)) self.xspd = 0;
  if (Ground(self.bbox_left + self.xspd, self.y - 1)) self.xspd = 0;
  while (Ground(self.x, self.y + 4)) {
    self.yspd = 0;
    self.y -= 1;
  }
  if (Ground(self.x, self.y + 5)) {
    self.xspd -= Call(kFn<"min">, Call(kFn<"abs">, self.xspd.value()), kFriction).num() *
                 Call(kFn<"sign">, self.xspd.value()).num();
  } else {
    self.yspd += kGravity;
  }
}
