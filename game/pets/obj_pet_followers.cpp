// The six pets that are one sprite each: flicky, chao, metal, majin, m. knux and
// eggor. They trail their owner a little behind and above, bobbing, each at its
// own pace, and are drawn in the owner's pet colours. Chao shows its second
// look for a killer or an owner revived twice; flicky flaps faster the farther
// it trails.
#include "game/globals/globals.h"
#include "game/pets/pets.h"

using namespace kwl;
using namespace game::pets;

namespace {

constexpr Follow kChao{0.22, 0.22, 500, 4};
constexpr Follow kEgg{0.2, 0.2, 400, 4};
constexpr Follow kFlicky{0.21, 0.21, 500, 5};
constexpr Follow kMajin{0.24, 0.24, 500, 4};
constexpr Follow kMetal{0.23, 0.23, 500, 3.5};
constexpr Follow kMknux{0.21, 0.22, 500, 3.5};

// Each member's key in the shop's colour map is its pet number.
constexpr int kFlickyKey = 0, kChaoKey = 1, kMetalKey = 2, kMajinKey = 4, kMknuxKey = 5, kEggKey = 6;

void PreDraw(CInstance* self, const Follow& follow) {
  const Pet pet(self);
  if (!PreDrawFace(pet)) return;
  PreDrawAlpha(pet);
  PreDrawFollow(pet, follow);
}

void Draw(CInstance* self, int key) {
  const Pet pet(self);
  SwapToOwnersColours(pet, key);
  Call(kFn<"draw_self">);
  Call(kFn<"shader_reset">);
}

// Chao's second look: a killer owner (character 0), or one revived twice.
bool ChaoDark(const Pet& pet) {
  const Owner owner = OwnerOf(pet);
  const Value character = OwnedLocally(pet) ? game::global.character.value() : owner.character.value();
  return owner.revivalTimes >= 2 || character == 0;
}

}  // namespace

#define KWL_PET_EVENTS(object, key)                                                \
  void kwl_Object_##object##_Create_0(CInstance* self, CInstance* other) {                 \
    Frame frame(__func__, self, other);                                                    \
    Create(Pet(self));                                                                     \
  }                                                                                        \
  void kwl_Object_##object##_Step_0(CInstance* self, CInstance* other) {                   \
    Frame frame(__func__, self, other);                                                    \
    Step(Pet(self));                                                                       \
  }                                                                                        \
  void kwl_Object_##object##_Draw_0(CInstance* self, CInstance* other) {                   \
    Frame frame(__func__, self, other);                                                    \
    Draw(self, key);                                                                       \
  }

KWL_PET_EVENTS(obj_pet_chao, kChaoKey)
KWL_PET_EVENTS(obj_pet_egg, kEggKey)
KWL_PET_EVENTS(obj_pet_flicky, kFlickyKey)
KWL_PET_EVENTS(obj_pet_majin, kMajinKey)
KWL_PET_EVENTS(obj_pet_metal, kMetalKey)
KWL_PET_EVENTS(obj_pet_mknux, kMknuxKey)

#undef KWL_PET_EVENTS

void kwl_Object_obj_pet_chao_Draw_76(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Pet pet(self);
  if (!PreDrawFace(pet)) return;
  PreDrawAlpha(pet);
  pet.image_index = ChaoDark(pet) ? 1 : 0;
  PreDrawFollow(pet, kChao);
}

void kwl_Object_obj_pet_flicky_Draw_76(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Pet pet(self);
  if (!PreDrawFace(pet)) return;
  // The farther it trails, the faster it flaps.
  pet.image_speed = 0.2 + Call(kFn<"distance_to_object">, pet.target.value()).num() / 150;
  PreDrawAlpha(pet);
  PreDrawFollow(pet, kFlicky);
}

void kwl_Object_obj_pet_egg_Draw_76(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  PreDraw(self, kEgg);
}

void kwl_Object_obj_pet_majin_Draw_76(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  PreDraw(self, kMajin);
}

void kwl_Object_obj_pet_metal_Draw_76(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  PreDraw(self, kMetal);
}

void kwl_Object_obj_pet_mknux_Draw_76(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  PreDraw(self, kMknux);
}
