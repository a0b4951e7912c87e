// The local player's pet in a match: the survivor's spawn point makes the pet
// chosen in the shop beside the new player (none for -1, the secret pet for 7
// and above), owned by the player's character.
#include "game/globals/globals.h"
#include "game/level/level_fixture.h"
#include "game/pets/pets.h"
#include "runtime/run/frame.h"

namespace {

using gametest::LevelTest;
namespace pets = game::pets;

constexpr int32_t kSpawnPoint = 259, kTailsObject = 272;

struct Unlockables : kwl::View {
  Unlockables() : View(kwl::Place::Target(game::object::obj_unlockables)) {}
  Field<"pet"> pet{*this};
};

class PetSpawn : public LevelTest {
 protected:
  void SpawnWithPet(double pet) {
    game::global.player = kwl::Noone();
    Make(kSpawnPoint, 200, 80);
    Unlockables().pet = pet;
    game::global.player = kwl::ObjectRef(kTailsObject);
    game::global.character = 1;
    CInstance* point = CInstance_Find(
        int32_t(kwl::Call(kwl::kFn<"instance_find">, kwl::ObjectRef(kSpawnPoint), 0).num().real()));
    ASSERT_NE(point, nullptr);
    Instance_PerformEvent(point, point, 0, 0);
  }
};

TEST_F(PetSpawn, TheChosenPetComesIntoTheMatchBesideThePlayer) {
  const struct {
    double pet;
    int32_t object;  // -1: none
    double secret;
  } cases[] = {{-1, -1, 0},
               {0, pets::obj_pet_flicky, -7},
               {3, pets::obj_pet_dadol, -4},
               {6, pets::obj_pet_egg, -1},
               {7, pets::obj_pet_secret, 0},
               {28, pets::obj_pet_secret, 21}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pet);
    kwl::Frame frame("pet test", nullptr, nullptr);
    // Each case in a room of its own making: no pet or player left over.
    for (int32_t object : {pets::obj_pet_flicky, pets::obj_pet_chao, pets::obj_pet_metal, pets::obj_pet_dadol,
                           pets::obj_pet_majin, pets::obj_pet_mknux, pets::obj_pet_egg, pets::obj_pet_secret,
                           kTailsObject, kSpawnPoint})
      kwl::With(kwl::ObjectRef(object), [](CInstance* i) {
        Instance_Destroy(i);
        return true;
      });
    Run_ProcessDeferred();
    SpawnWithPet(c.pet);
    double made = 0;
    for (int32_t object : {pets::obj_pet_flicky, pets::obj_pet_dadol, pets::obj_pet_egg, pets::obj_pet_secret})
      made += Count(object);
    if (c.object == -1) {
      EXPECT_EQ(made, 0);
      continue;
    }
    EXPECT_EQ(made, 1);
    ASSERT_EQ(Count(c.object), 1);
    const pets::Pet pet(kwl::Place::Target(c.object));
    EXPECT_EQ(pet.secret.num().real(), c.secret);
    EXPECT_TRUE(kwl::Equal(pet.target.value(), kwl::ObjectRef(kTailsObject)));
    EXPECT_EQ(pet.x.num().real(), 200);
    EXPECT_EQ(pet.y.num().real(), 80);
  }
}

}  // namespace
