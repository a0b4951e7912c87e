// obj_ringpart: a piece of a broken ring. It flies off, turns, bounces out of
// the ground, slides to a stop and fades in its last second.
#include "game/level/rings.h"

using namespace kwl;
using namespace game::rings;

namespace {

using game::object::obj_floor_parent;
// Both are speed changes per step. Friction works only on the ground, where a piece sliding at 1
// stops after 20 steps.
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

// Tests a single point, not the piece's mask, so each caller picks the spot that matters.
bool Ground(Num x, Num y) { return position_meeting(x, y, ObjectRef(obj_floor_parent)); }

// One piece at (x, y), its fall speed a whole number from `low` to `high`.
void MakePiece(Num x, Num y, Num depth, Num xspd, int low, int high, int32_t sprite) {
  const Piece piece(Place::Of(instance_create_depth(x, y, depth, ObjectRef(object::obj_ringpart))));
  piece.xspd = xspd;
  // Both ends are included. Negative speeds rise, since y grows downward.
  piece.yspd = Call(kFn<"irandom_range">, low, high);
  piece.sprite_index = SpriteRef(sprite);
}

}  // namespace

namespace game::rings {

// The pieces start inside the ring's 16-pixel square and keep its breaker's speed: at 3, the
// right-hand ones leave at 4 and the left-hand ones at 2.
void Scatter(Num x, Num y, Num depth, Num speed) {
  // Two pieces up and two down, each side's pair moving apart.
  MakePiece(x + (16 - 4), y + 4, depth, speed + 1, -4, -2, sprite::spr_ring_piece_first);
  // The four piece sprites must keep consecutive numbers.
  MakePiece(x, y + (16 - 4), depth, speed - 1, 1, 2, sprite::spr_ring_piece_first + 1);
  MakePiece(x + 4, y + 4, depth, speed - 1, -4, -2, sprite::spr_ring_piece_first + 2);
  MakePiece(x + (16 - 4), y + (16 - 4), depth, speed + 1, 1, 2, sprite::spr_ring_piece_first + 3);
}

}  // namespace game::rings

void kwl_Object_obj_ringpart_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Piece self(selfInstance);
  // Create runs inside instance_create_depth, so MakePiece sets the real speeds afterwards.
  self.xspd = 0;
  self.yspd = 0;
  // Gives 420, 480 or 540 steps.
  self.alarm[0] = Value(Call(kFn<"irandom_range">, 7, 9).num() * 60);
  if (builtin.room == room_act9) self.image_blend = kAct9Tint;
}

void kwl_Object_obj_ringpart_Alarm_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"instance_destroy">);
}

void kwl_Object_obj_ringpart_Step_2(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Piece self(selfInstance);
  const Num left = Value(self.alarm[0].value()).num();
  // With 30 steps left the piece is half transparent.
  if (left < 60) self.image_alpha = left / 60;
  self.x += self.xspd;
  self.y += self.yspd;
  self.image_angle += self.xspd;
  self.image_index += (self.yspd + self.xspd) * 0.1;
  // Looks one step ahead, just above y, so a wall stops the piece before it enters.
  if (Ground(self.bbox_right + self.xspd, self.y - 1)) self.xspd = 0;
  if (Ground(self.bbox_left + self.xspd, self.y - 1)) self.xspd = 0;
  // Lifts the piece a pixel at a time until the point 4 below is free. With the floor's top at
  // 100, a piece at 98 ends at 95, and the test at y + 5 then finds it resting.
  while (Ground(self.x, self.y + 4)) {
    self.yspd = 0;
    self.y -= 1;
  }
  if (Ground(self.x, self.y + 5)) {
    // Taking the smaller amount ends the slide at exactly zero: a speed of 0.03 loses 0.03 instead
    // of turning back.
    self.xspd -= Call(kFn<"min">, Call(kFn<"abs">, self.xspd.value()), kFriction).num() *
                 Call(kFn<"sign">, self.xspd.value()).num();
  } else {
    self.yspd += kGravity;
  }
}
