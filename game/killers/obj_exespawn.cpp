// obj_exespawn: the killer's spawn point. When the local player is the killer
// and its object has no instance yet, it starts the killer at a random start
// position (an instance of this same object), with the camera, the level
// controller, the survivor indicator and the player's pet.
#include <cmath>

#include "game/killers/killer.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace {

struct Unlockables : View {
  Unlockables() : View(Place::Target(game::killer::obj_unlockables)) {}
  Field<"pet"> pet{*this};
};
const Unlockables unlockables;

struct Pets : View {
  Pets() : View(Place::Global()) {}
  Field<"pets"> pets{*this};
};
const Pets pets;

struct Pet : View {
  using View::View;
  Field<"secret"> secret{*this};
};

struct Position : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

}  // namespace

void kwl_Object_obj_exespawn_Create_0(CInstance* self, CInstance* other) {
  using namespace game;
  Frame frame(__func__, self, other);
  const Value player = global.player.value();
  // No character object chosen: nothing to start (as the survivors' spawn point).
  if (IsNoone(player) || player.kindOf() == VALUE_UNDEFINED) return;
  if (instance_exists(player) || global.character != 0) return;
  const Num n = Call(kFn<"instance_number">, ObjectRef(killer::obj_exespawn)).num();
  const Value i = Call(kFn<"irandom">, n - 1);
  const Value start = Call(kFn<"instance_find">, ObjectRef(killer::obj_exespawn), i);
  const Position at(Place::Of(start));
  const Num x = at.x, y = at.y;
  instance_create_depth(x, y - 18, 0, player);
  instance_create_depth(x, y, 0, ObjectRef(killer::obj_camera));
  instance_create_depth(x, y, 0, ObjectRef(object::obj_level));
  instance_create_depth(x, y - 18, 0, ObjectRef(killer::obj_surv_indicator));
  // The pet is cosmetic: no owned-items record, a pet choice that is not a
  // number (a damaged save) or a pet table not built leaves the killer
  // without one.
  if (!instance_exists(ObjectRef(killer::obj_unlockables))) return;
  const Value record = Call(kFn<"instance_find">, ObjectRef(killer::obj_unlockables), 0);
  if (!Call(kFn<"variable_instance_exists">, record, "pet").truthy()) return;
  if (!Call(kFn<"variable_global_exists">, "pets").truthy()) return;
  const Value chosen = unlockables.pet.value();
  if (chosen.kindOf() != VALUE_REAL && chosen.kindOf() != VALUE_INT32 && chosen.kindOf() != VALUE_INT64) return;
  const Num pet = chosen.num();
  if (!std::isfinite(pet.real()) || pet == -1) return;
  const Value table = pets.pets.value();
  const int32_t index = Real_ToInt32(clamp(pet, 0, 7).real());
  if (table.kindOf() != VALUE_ARRAY || array_length(table) <= index) return;
  const Pet made(Place::Of(instance_create_depth(x, y, 0, array_get(table, index))));
  made.secret = pet - 7;
}
