// The wall pushers of the turning map: armed by the map's turn, each one shoves
// the local player out of its box, to its left (obj_leftvitalkivatel, 20 pixels
// off) or right (obj_rightvitalkivatel, 14 pixels off) side, stopping it, and
// walks every killer clone out a pixel at a time. It acts in its Begin Step,
// Step and End Step, and the first End Step that finds the local player disarms
// it.
#include "game/globals/globals.h"
#include "runtime/value/instance.h"

using namespace kwl;

namespace {

using game::object::obj_exeller_clone;

struct Pusher : View {
  using View::View;
  Field<"active"> active{*this};
  Field<"bbox_left"> bbox_left{*this};
  Field<"bbox_right"> bbox_right{*this};
};

struct Pushed : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
};

bool Overlaps(Num left, Num top, Num right, Num bottom, const Value& pusher) {
  return !IsNoone(Call(kFn<"collision_rectangle">, left, top, right, bottom, pusher, false, false));
}

// side -1: out to the left; 1: out to the right.
void Push(CInstance* selfInstance, CInstance* other, const char* event, int side, bool endStep) {
  Frame frame(event, selfInstance, other);
  const Pusher self(selfInstance);
  if (!self.active) return;
  const Value player = game::global.player.value();
  if (!instance_exists(player)) return;
  if (endStep) self.active = false;
  const Value me(double(selfInstance->i_id));
  const Pushed p(Place::Of(player));
  const Num px = p.x, py = p.y;
  if (Overlaps(px - 6, py - 20, px + 6, py + 18, me)) {
    p.x = side < 0 ? self.bbox_left - 20 : self.bbox_right + 14;
    p.xspd = 0;
    p.yspd = 0;
  }
  if (!instance_exists(ObjectRef(obj_exeller_clone))) return;
  With(ObjectRef(obj_exeller_clone), [&](CInstance* instance) {
    const Pushed clone(instance);
    while (Overlaps(clone.x - 22, clone.y - 22, clone.x + 22, clone.y + 22, me)) clone.x += side;
    return true;
  });
}

}  // namespace

void kwl_Object_obj_leftvitalkivatel_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Pusher(self).active = false;
}
void kwl_Object_obj_leftvitalkivatel_Step_1(CInstance* self, CInstance* other) { Push(self, other, __func__, -1, false); }
void kwl_Object_obj_leftvitalkivatel_Step_0(CInstance* self, CInstance* other) { Push(self, other, __func__, -1, false); }
void kwl_Object_obj_leftvitalkivatel_Step_2(CInstance* self, CInstance* other) { Push(self, other, __func__, -1, true); }

void kwl_Object_obj_rightvitalkivatel_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Pusher(self).active = false;
}
void kwl_Object_obj_rightvitalkivatel_Step_1(CInstance* self, CInstance* other) { Push(self, other, __func__, 1, false); }
void kwl_Object_obj_rightvitalkivatel_Step_0(CInstance* self, CInstance* other) { Push(self, other, __func__, 1, false); }
void kwl_Object_obj_rightvitalkivatel_Step_2(CInstance* self, CInstance* other) { Push(self, other, __func__, 1, true); }
