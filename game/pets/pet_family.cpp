// The pet family's shared behaviour (see pets.h).
#include "game/globals/globals.h"
#include "game/pets/pets.h"
#include "game/unlockables/unlockables.h"

using namespace kwl;

namespace game::pets {

namespace {

// Beyond this bounding-box distance the pet jumps to its owner instead of
// trailing across the map.
constexpr double kSnapDistance = 200;
// The horizontal offsets are multiplied by image_xscale, so the pet changes sides when the owner
// turns: at x 500 and scale 1 it rests at 468, or at 484 while the owner hides.
constexpr double kBehind = 32, kBehindHiding = 16, kAbove = 10;

const Script scr_palette_swap("kwl_Script_scr_palette_swap");

struct Clock : View {
  Clock() : View(Place::Builtins()) {}
  Field<"current_time"> current_time{*this};
};
const Clock gameClock;

}  // namespace

// A view on the target instance itself, so callers that may outlive their owner test
// instance_exists first.
Owner OwnerOf(const Pet& pet) { return Owner(Place::Of(pet.target.value())); }

bool OwnedLocally(const Pet& pet) { return Equal(pet.target.value(), global.player.value()); }

Num Now() { return gameClock.current_time.num(); }

void Create(const Pet& pet) {
  pet.target = global.player.value();
  if (builtin.room == room::room_act9) pet.image_blend = 0;
}

bool Step(const Pet& pet) {
  if (!instance_exists(pet.target.value())) {
    Call(kFn<"instance_destroy">);
    // instance_destroy does not end the running event, so the result tells the caller to stop.
    return false;
  }
  pet.visible = OwnerOf(pet).visible.value();
  return true;
}

bool PreDrawFace(const Pet& pet) {
  if (!instance_exists(pet.target.value())) {
    Call(kFn<"instance_destroy">);
    return false;
  }
  // Must precede PreDrawFollow, which takes the side to trail on from the pet's own image_xscale.
  pet.image_xscale = OwnerOf(pet).image_xscale.value();
  return true;
}

void PreDrawAlpha(const Pet& pet) {
  const bool hiding = OwnerOf(pet).isHiding.value().truthy();
  if (OwnedLocally(pet))
    pet.image_alpha = hiding ? 0.5 : 1;
  else
    pet.image_alpha = hiding ? 0 : 1;
}

void PreDrawFollow(const Pet& pet, const Follow& follow) {
  const Owner owner = OwnerOf(pet);
  // The jump does not end the call: the easing below still runs from the new position.
  if (Call(kFn<"distance_to_object">, pet.target.value()).num() > kSnapDistance) {
    pet.x = owner.x - pet.image_xscale * kBehind;
    pet.y = owner.y - kAbove;
  }
  const double behind = owner.isHiding.value().truthy() ? kBehindHiding : kBehind;
  const Num goalX = owner.x - pet.image_xscale * behind;
  // Covers a fixed share of the remaining gap per call: with xLerp 0.25, a gap of 100 shrinks to
  // 75, then 56.25.
  pet.x = pet.x + (goalX - pet.x) * follow.xLerp;
  // With amplitude 4 the goal swings between 6 and 14 pixels above the owner's y; pets with equal
  // divisors bob in step, as they share one clock.
  const Num goalY = owner.y - kAbove + sin(Now() / follow.bobDivisor) * follow.bobAmplitude;
  pet.y = pet.y + (goalY - pet.y) * follow.yLerp;
}

// Leaves the shader set, so the caller draws next and then calls shader_reset.
void SwapToOwnersColours(const Pet& pet, int key) {
  if (!OwnedLocally(pet)) {
    const Owner owner = OwnerOf(pet);
    scr_palette_swap(owner.petFromPallete.value(), owner.petToPallete.value());
    return;
  }
  const game::unlockables::Unlockables record(Place::Target(game::unlockables::obj_unlockables));
  // Looked up once per member, as the pets' own code reads it.
  const Value from = Call(kFn<"ds_map_find_value">, record.petPallettes.value(), key);
  const Value to = Call(kFn<"ds_map_find_value">, record.petPallettes.value(), key);
  scr_palette_swap(game::unlockables::PaletteEntry(Place::Of(from)).from.value(),
                   game::unlockables::PaletteEntry(Place::Of(to)).to.value());
}

}  // namespace game::pets
