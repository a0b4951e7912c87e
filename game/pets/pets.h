// Pets: the companions that follow a player's character through a match, drawn
// in the colours the player chose in the pet shop. The registry (scr_pets)
// names the pet objects by pet number and each shop pet's own colours; the
// family below is the behaviour every pet object shares.
#pragma once

#include "game/kwl/kwl.h"

namespace game::pets {

// Pet numbers: -1 none, 0 to 6 the shop pets, 7 and above the secret pet's
// variants (pet number - 7).
constexpr int kShopPets = 7;
constexpr int kSecretPet = 7;
// Entries of the palette table: the shop pets, then one per secret variant.
constexpr int kPaletteEntries = 54;

using game::object::obj_pet_chao;
using game::object::obj_pet_dadol;
using game::object::obj_pet_egg;
using game::object::obj_pet_flicky;
using game::object::obj_pet_majin;
using game::object::obj_pet_metal;
using game::object::obj_pet_mknux;
using game::object::obj_pet_secret;

// A pet instance.
struct Pet : kwl::View {
  using View::View;
  Field<"target"> target{*this};
  Field<"secret"> secret{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"visible"> visible{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"sprite_index"> sprite_index{*this};
};

// What a pet reads of its owner: the local character or a remote puppet.
struct Owner : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"visible"> visible{*this};
  Field<"isHiding"> isHiding{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"character"> character{*this};
  Field<"petFromPallete"> petFromPallete{*this};
  Field<"petToPallete"> petToPallete{*this};
};

// How a member trails its owner: lerp factors per frame, the bob's period
// divisor (ms) and amplitude (pixels).
struct Follow {
  double xLerp, yLerp, bobDivisor, bobAmplitude;
};

Owner OwnerOf(const Pet& pet);
// The owner is the local player's character (not a remote puppet).
bool OwnedLocally(const Pet& pet);

// Create: owned by the local character; a black silhouette in Act9.
void Create(const Pet& pet);
// Step: the owner's visibility, or gone with the owner. False when gone.
bool Step(const Pet& pet);
// Pre-draw, first part: gone with the owner (false), else facing the owner's way.
bool PreDrawFace(const Pet& pet);
// Pre-draw: half seen by the local player while hiding, unseen by the others.
void PreDrawAlpha(const Pet& pet);
// Pre-draw, last part: snaps beside a far owner, then trails and bobs.
void PreDrawFollow(const Pet& pet, const Follow& follow);
// Sets the palette swap to the owner's pet colours: the shop entry under `key`
// for the local player, the puppet's received colours for a remote one.
void SwapToOwnersColours(const Pet& pet, int key);
// The milliseconds since the game started.
kwl::Num Now();

}  // namespace game::pets
