// LimpCity's chain links. Both kinds circle their anchor at the distance
// `range` and tilt with it, all in phase with the clock; obj_limpcity_eyechain
// hangs from the link whose `sid` is its `tid` (its anchor follows that link's
// lower end a step behind), obj_limpcity_eyechain2 stands up from its own.
#include "game/stage/limpcity.h"

using namespace kwl;

namespace game::stage {

namespace {

void Create(const ChainLink& self) {
  self.oX = self.x.value();
  self.oY = self.y.value();
  self.sid = -1;
  self.tid = -1;
  self.range = 1;
  self.delay = 0;
  // Before the room's instance code gives the range: every link at 101.
  self.depth = 100 + self.range;
}

void Swing(const ChainLink& self, double turned) {
  const Num s = builtin.current_time / 200 + self.delay;
  self.image_angle = 8 * self.range * sin(s) + turned;
  self.x = self.oX + self.range * sin(s);
  self.y = self.oY + self.range * cos(s);
}

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_limpcity_eyechain_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Create(ChainLink(selfInstance));
}

void kwl_Object_obj_limpcity_eyechain2_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Create(ChainLink(selfInstance));
}

void kwl_Object_obj_limpcity_eyechain_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Swing(ChainLink(selfInstance), 0);
}

void kwl_Object_obj_limpcity_eyechain2_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Swing(ChainLink(selfInstance), 180);
}

void kwl_Object_obj_limpcity_eyechain_Step_2(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const ChainLink self(selfInstance);
  if (self.tid == -1) return;
  const Value tid = self.tid.value();
  With(ObjectRef(game::stage::object::obj_limpcity_eyechain), [&](CInstance* i) {
    const ChainLink upper(i);
    if (!Equal(upper.sid.value(), tid)) return true;
    const Num h = upper.sprite_height, angle = upper.image_angle;
    const Num dx = Call(kFn<"lengthdir_x">, h, angle).num(), dy = Call(kFn<"lengthdir_y">, h, angle).num();
    // Written on this link: the with loop's self is the upper one.
    ChainLink(selfInstance).oX = upper.x - dy - upper.sprite_width / 2 - 2;
    ChainLink(selfInstance).oY = upper.y + dx - 2;
    return true;
  });
}
