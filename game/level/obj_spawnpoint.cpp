// obj_spawnpoint: where a survivor enters the match. The first spawn point of
// a map room that finds the local survivor missing picks one of the room's
// spawn points at random and makes there the player, the camera, the level
// controller, the survivor's indicators and the pet.
#include "game/level/level.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game::level {

namespace {

using game::object::obj_camera;
using game::object::obj_spawnpoint;
using game::object::obj_surv_indicator;
using game::object::obj_surv_ringindicator;
using game::room::room_ravinemist;
// The pet table's last slot is the secret pet, whose variant is the pet
// number past it.
constexpr int kSecretPet = 7;
constexpr double kPlayerAbove = 18;

struct Owned : View {
  Owned() : View(Place::Target(game::object::obj_unlockables)) {}
  Field<"pet"> pet{*this};
};

struct Point : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Pet : View {
  using View::View;
  Field<"secret"> secret{*this};
};

// The local player's pet number; -1 (none) while the unlockables have not made
// their record yet.
Num ChosenPet() {
  if (!instance_exists(ObjectRef(game::object::obj_unlockables))) return -1;
  const Value owner = Call(kFn<"instance_find">, ObjectRef(game::object::obj_unlockables), 0);
  if (!Call(kFn<"variable_instance_exists">, owner, "pet").truthy()) return -1;
  // A file without a pet (or with one that is no number) leaves the variable
  // so: the Create event's -1, no pet.
  const Value pet = Owned().pet.value();
  if (!Call(kFn<"is_numeric">, pet).truthy()) return -1;
  return pet.num();
}

void MakePet(Num sx, Num sy) {
  const Num pet = ChosenPet();
  if (pet == -1) return;
  if (!Call(kFn<"variable_global_exists">, "pets").truthy()) {
    static bool said = false;
    if (!said) Call(kFn<"show_debug_message">, "obj_spawnpoint: there is no pet table yet; the pet stays at home");
    said = true;
    return;
  }
  const Value pets = Call(kFn<"variable_global_get">, "pets");
  const Value object = array_get(pets, Real_ToInt32(clamp(pet, 0, kSecretPet).real()));
  const Value made = instance_create_depth(sx, sy, 0, object);
  Pet(Place::Of(made)).secret = pet - kSecretPet;
}

}  // namespace

}  // namespace game::level

void kwl_Object_obj_spawnpoint_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::level;
  Frame frame(__func__, selfInstance, other);
  const Value player = global.player.value();
  if (IsNoone(player)) return;
  if (instance_exists(player) || global.character == 0) return;
  const Num n = Call(kFn<"instance_number">, ObjectRef(obj_spawnpoint)).num();
  const Value chosen = Call(kFn<"instance_find">, ObjectRef(obj_spawnpoint), Call(kFn<"irandom">, n - 1));
  const Point at{Place::Of(chosen)};
  const Num sx = at.x.num(), sy = at.y.num();
  instance_create_depth(sx, sy - kPlayerAbove, 0, player);
  instance_create_depth(sx, sy, 0, ObjectRef(obj_camera));
  instance_create_depth(sx, sy, 0, ObjectRef(game::level::object::obj_level));
  instance_create_depth(sx, sy - kPlayerAbove, 0, ObjectRef(obj_surv_indicator));
  if (builtin.room == room_ravinemist) instance_create_depth(sx, sy, 0, ObjectRef(obj_surv_ringindicator));
  MakePet(sx, sy);
}
