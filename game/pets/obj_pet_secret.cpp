// obj_pet_secret: the pet behind every pet number from 7 on, the hidden pets
// that code words give. It follows its owner as the other pets do and shows the
// sprite of its variant (`secret`, the pet number - 7) in the sprite's own
// colours: it has no draw event of its own, so no palette swap.
#include <iterator>

#include "game/pets/pets.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;
using namespace game::pets;

namespace {

constexpr Follow kSecret{0.22, 0.22, 500, 4};
// The variants' sprites, variant 0 first.
constexpr int32_t kVariantSprites[] = {
    game::sprite::spr_pet_secret_0,  game::sprite::spr_pet_secret_1,  game::sprite::spr_pet_secret_2,
    game::sprite::spr_pet_secret_3,  game::sprite::spr_pet_secret_4,  game::sprite::spr_pet_secret_5,
    game::sprite::spr_pet_secret_6,  game::sprite::spr_pet_secret_7,  game::sprite::spr_pet_secret_8,
    game::sprite::spr_pet_secret_9,  game::sprite::spr_pet_secret_10, game::sprite::spr_pet_secret_11,
    game::sprite::spr_pet_secret_12, game::sprite::spr_pet_secret_13, game::sprite::spr_pet_secret_14,
    game::sprite::spr_pet_secret_15, game::sprite::spr_pet_secret_16, game::sprite::spr_pet_secret_17,
    game::sprite::spr_pet_secret_18, game::sprite::spr_pet_secret_19, game::sprite::spr_pet_secret_20,
    game::sprite::spr_pet_secret_21};
constexpr int32_t kVariants = int32_t(std::size(kVariantSprites));

struct Secret : Pet {
  using Pet::Pet;
  Field<"pets"> pets{*this};
};

}  // namespace

void kwl_Object_obj_pet_secret_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Secret self(selfInstance);
  self.secret = 0;
  Value sprites = Call(kFn<"array_create">, kVariants);
  for (int32_t i = 0; i < kVariants; ++i) array_set(sprites, i, SpriteRef(kVariantSprites[i]));
  self.pets = sprites;
  Create(self);
}

void kwl_Object_obj_pet_secret_Step_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Step(Pet(self));
}

void kwl_Object_obj_pet_secret_Draw_76(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Secret self(selfInstance);
  if (!instance_exists(self.target.value())) {
    Call(kFn<"instance_destroy">);
    return;
  }
  // A pet number past the last variant (a hand-edited record, a peer's
  // message) shows the first variant instead of stopping the game on a bad
  // index.
  const Num variant = self.secret.num();
  const bool known = variant >= 0 && variant < kVariants && floor(variant) == variant;
  self.sprite_index = array_get(self.pets.value(), known ? Real_ToInt32(variant.real()) : 0);
  PreDrawFace(self);
  PreDrawAlpha(self);
  PreDrawFollow(self, kSecret);
}
