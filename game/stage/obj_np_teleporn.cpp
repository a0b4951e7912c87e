// obj_np_teleporn: a zone keeper of NotPerfect, one per quadrant; its box is
// the zone. The keeper of the active quadrant puts the local player, and every
// clone of the exeller, back on its spawn point whenever they leave the zone.
#include "game/stage/stage.h"

using namespace kwl;

namespace {

using game::object::obj_exeller_clone, game::object::obj_np_controller;

struct Keeper : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"tid"> tid{*this};
  Field<"pX"> pX{*this};
  Field<"pY"> pY{*this};
};

// The holder of the active quadrant; a room without one is the script's error.
struct Active : View {
  Active() : View(Place::Target(obj_np_controller)) {}
  Field<"tid"> tid{*this};
};

void PutBack(const Keeper& self, const Value& who) {
  if (place_meeting(self.x, self.y, who)) return;
  const Keeper moved(Place::Of(who));
  moved.x = self.pX.value();
  moved.y = self.pY.value();
}

}  // namespace

void kwl_Object_obj_np_teleporn_PreCreate_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"event_inherited">);
  const Keeper self(selfInstance);
  self.tid = 0;
  self.pX = 0;
  self.pY = 0;
}

void kwl_Object_obj_np_teleporn_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Keeper self(selfInstance);
  const Value p = game::global.player.value();
  if (!instance_exists(p)) return;
  if (!Equal(Active().tid.value(), self.tid.value())) return;
  PutBack(self, p);
  for (int32_t i = 0; i < int32_t(Call(kFn<"instance_number">, ObjectRef(obj_exeller_clone)).num().real()); ++i) {
    PutBack(self, Call(kFn<"instance_find">, ObjectRef(obj_exeller_clone), i));
  }
}
