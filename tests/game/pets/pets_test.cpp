// The pets in a match, on the real data file: the registry of pet objects and
// their own colours; each pet trailing its owner at its own pace, snapping to a
// far owner, fading while the owner hides and gone with it; chao's second
// look; the secret pet's variants; the doll's pieces.
#include <cmath>

#include "game/globals/globals.h"
#include "game/pets/pets.h"
#include "runtime/run/event.h"
#include "runtime/run/instance_create.h"
#include "runtime/value/object_event.h"

#include "../scene.h"

namespace gametest {
namespace {

namespace pets = game::pets;
constexpr int32_t kPuppet = 223;
// An instance's place is held in single precision.
constexpr double kPixel = 1e-4;

struct Registry : kwl::View {
  Registry() : View(kwl::Place::Global()) {}
  Field<"pets"> pets{*this};
  Field<"petPallettes"> petPallettes{*this};
};

struct Body : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"isHiding"> isHiding{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"character"> character{*this};
  Field<"visible"> visible{*this};
};

struct Doll : pets::Pet {
  using Pet::Pet;
  Field<"bodyX"> bodyX{*this};
  Field<"bodyY"> bodyY{*this};
  Field<"armsX"> armsX{*this};
  Field<"legsX"> legsX{*this};
  Field<"tailX"> tailX{*this};
};

class PetTest : public SceneTest {
 protected:
  // A pet of `object` made at (x, y) as the spawn code makes it: Create runs at once.
  CInstance* MakePet(int32_t object, double x, double y) {
    return Instance_CreateDepth(object, 0, nullptr, nullptr, float(x), float(y));
  }
  static void PreDraw(CInstance* pet) { Instance_PerformEvent(pet, pet, EVENT_DRAW, 76); }
  static bool Alive(CInstance* pet) {
    kwl::Frame frame("pet test", nullptr, nullptr);
    return kwl::Call(kwl::kFn<"instance_exists">, double(pet->i_id)).truthy();
  }
  // The owner standing still at (100, 100) facing right, not hiding.
  CInstance* OwnerAt100() {
    CInstance* owner = StandOnFloor(kTails, 100);
    const Body b(owner);
    b.x = 100;
    b.y = 100;
    b.image_xscale = 1;
    b.isHiding = false;
    return owner;
  }
};

TEST_F(PetTest, TheRegistryNamesEachPetNumbersObjectAndItsOwnColours) {
  kwl::Frame frame("pet test", nullptr, nullptr);
  const Registry r;
  const int32_t objects[] = {pets::obj_pet_flicky, pets::obj_pet_chao,  pets::obj_pet_metal, pets::obj_pet_dadol,
                             pets::obj_pet_majin,  pets::obj_pet_mknux, pets::obj_pet_egg,   pets::obj_pet_secret};
  ASSERT_EQ(kwl::array_length(r.pets.value()).real(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(kwl::array_get(r.pets.value(), i).num().real(), objects[i]) << i;
  const kwl::Value palettes = r.petPallettes.value();
  ASSERT_EQ(kwl::array_length(palettes).real(), 54);
  const struct {
    int entry;
    double components;
  } lengths[] = {{0, 12}, {1, 24}, {2, 8}, {4, 16}, {5, 12}, {6, 8}, {7, 4}, {53, 4}};
  for (const auto& c : lengths)
    EXPECT_EQ(kwl::array_length(kwl::array_get(palettes, c.entry)).real(), c.components) << c.entry;
  // Flicky's first colour 0xE78484: red 0x84, green 0x84, blue 0xE7, opaque.
  const kwl::Value flicky = kwl::array_get(palettes, 0);
  const double first[] = {0x84 / 255.0, 0x84 / 255.0, 0xE7 / 255.0, 1};
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(kwl::array_get(flicky, k).num().real(), first[k]) << k;
  // A secret variant: one black, opaque colour.
  const kwl::Value secret = kwl::array_get(palettes, 7);
  const double black[] = {0, 0, 0, 1};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(kwl::array_get(secret, k).num().real(), black[k]) << k;
}

// One pre-draw from the owner's own position: the pet closes its member's
// share of the 32 pixels to its resting point behind the owner.
TEST_F(PetTest, EachPetTrailsItsOwnerAtItsOwnPace) {
  kwl::Frame frame("pet test", nullptr, nullptr);
  const struct {
    int32_t object;
    double xLerp, yLerp, amplitude;
  } cases[] = {
      {pets::obj_pet_chao, 0.22, 0.22, 4},    {pets::obj_pet_egg, 0.2, 0.2, 4},
      {pets::obj_pet_flicky, 0.21, 0.21, 5},  {pets::obj_pet_majin, 0.24, 0.24, 4},
      {pets::obj_pet_metal, 0.23, 0.23, 3.5}, {pets::obj_pet_mknux, 0.21, 0.22, 3.5},
      {pets::obj_pet_dadol, 0.25, 0.25, 4},   {pets::obj_pet_secret, 0.22, 0.22, 4},
  };
  OwnerAt100();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object);
    CInstance* pet = MakePet(c.object, 100, 100);
    const pets::Pet p(pet);
    EXPECT_TRUE(kwl::Equal(p.target.value(), game::global.player.value()));
    PreDraw(pet);
    EXPECT_NEAR(p.x.num().real(), 100 - 32 * c.xLerp, kPixel);
    // Toward 90 plus the bob.
    const double y = p.y.num().real();
    EXPECT_GE(y, 100 + (90 - c.amplitude - 100) * c.yLerp - kPixel);
    EXPECT_LE(y, 100 + (90 + c.amplitude - 100) * c.yLerp + kPixel);
    EXPECT_EQ(p.image_alpha.num().real(), 1);
    Instance_Destroy(pet);
  }
}

TEST_F(PetTest, FacingHidingAndAFarOwnerMoveTheRestingPoint) {
  kwl::Frame frame("pet test", nullptr, nullptr);
  const struct {
    const char* what;
    double facing;
    bool hiding;
    double petX, petY;
    double x, alpha;
  } cases[] = {
      {"facing right", 1, false, 100, 100, 100 + (68 - 100) * 0.22, 1},
      {"facing left", -1, false, 100, 100, 100 + (132 - 100) * 0.22, 1},
      {"hiding: closer, half seen by its own player", 1, true, 100, 100, 100 + (84 - 100) * 0.22, 0.5},
      {"300 pixels away: snaps beside the owner first", 1, false, 400, 100, 68, 1},
  };
  CInstance* owner = OwnerAt100();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Body b(owner);
    b.image_xscale = c.facing;
    b.isHiding = c.hiding;
    CInstance* pet = MakePet(pets::obj_pet_chao, c.petX, c.petY);
    PreDraw(pet);
    const pets::Pet p(pet);
    EXPECT_NEAR(p.x.num().real(), c.x, kPixel);
    EXPECT_EQ(p.image_xscale.num().real(), c.facing);
    EXPECT_EQ(p.image_alpha.num().real(), c.alpha);
    Instance_Destroy(pet);
  }
}

// A remote player's pet follows the puppet and vanishes while it hides.
TEST_F(PetTest, ARemotePetFollowsItsPuppetAndVanishesWhileItHides) {
  kwl::Frame frame("pet test", nullptr, nullptr);
  OwnerAt100();
  const kwl::Value puppet = kwl::instance_create_depth(500, 300, 0, kwl::ObjectRef(kPuppet));
  const Body b(kwl::Place::Of(puppet));
  b.image_xscale = -1;
  b.isHiding = true;
  CInstance* pet = MakePet(pets::obj_pet_metal, 500, 300);
  const pets::Pet p(pet);
  p.target = puppet;
  PreDraw(pet);
  EXPECT_EQ(p.image_alpha.num().real(), 0);
  EXPECT_NEAR(p.x.num().real(), 500 + 16 * 0.23, kPixel);
  b.isHiding = false;
  PreDraw(pet);
  EXPECT_EQ(p.image_alpha.num().real(), 1);
}

TEST_F(PetTest, ChaoShowsItsSecondLookForAKillerOrAnOwnerRevivedTwice) {
  kwl::Frame frame("pet test", nullptr, nullptr);
  const struct {
    const char* what;
    double character, revivals, frame;
  } cases[] = {
      {"a survivor", 1, 0, 0}, {"revived once", 1, 1, 0}, {"revived twice", 1, 2, 1}, {"the killer", 0, 0, 1}};
  CInstance* owner = OwnerAt100();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    game::global.character = c.character;
    Body(owner).revivalTimes = c.revivals;
    CInstance* pet = MakePet(pets::obj_pet_chao, 100, 100);
    PreDraw(pet);
    EXPECT_EQ(pets::Pet(pet).image_index.num().real(), c.frame);
    Instance_Destroy(pet);
  }
}

// Stepped as in a match: the pet copies the owner's visibility, stays close
// while the owner runs, and is gone in the step after the owner.
TEST_F(PetTest, APetKeepsUpWithItsOwnerAndGoesWithIt) {
  kwl::Frame frame("pet test", nullptr, nullptr);
  CInstance* owner = StandOnFloor(kTails, 300);
  const Body b(owner);
  CInstance* pet = MakePet(pets::obj_pet_egg, b.x.num().real(), b.y.num().real());
  const pets::Pet p(pet);
  Hold(kKeyRight);
  for (int f = 0; f < 90; ++f) {
    Step();
    PreDraw(pet);
  }
  Release(kKeyRight);
  EXPECT_GT(b.x.num().real(), 400);
  // Behind the owner, within the snap distance.
  EXPECT_LT(p.x.num().real(), b.x.num().real());
  EXPECT_LT(std::abs(p.x.num().real() - b.x.num().real()), 200);
  b.visible = false;
  Step();
  EXPECT_FALSE(p.visible.value().truthy());
  Instance_Destroy(owner);
  Step();
  EXPECT_FALSE(Alive(pet));
}

TEST_F(PetTest, TheSecretPetShowsItsVariantsSprite) {
  kwl::Frame frame("pet test", nullptr, nullptr);
  const struct {
    double secret;
    double sprite;
  } cases[] = {{0, 103}, {1, 145}, {21, 225}, {22, 103}, {-3, 103}};
  OwnerAt100();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.secret);
    CInstance* pet = MakePet(pets::obj_pet_secret, 100, 100);
    const pets::Pet p(pet);
    EXPECT_EQ(p.secret.num().real(), 0);
    p.secret = c.secret;
    PreDraw(pet);
    EXPECT_EQ(p.sprite_index.num().real(), c.sprite);
    Instance_Destroy(pet);
  }
}

TEST_F(PetTest, TheDollsPiecesTrailBehindItInProportionToItsLag) {
  kwl::Frame frame("pet test", nullptr, nullptr);
  OwnerAt100();
  // The resting point (68, 90) lies 20 to the left of the pet: dx = -20, dy = 10.
  CInstance* pet = MakePet(pets::obj_pet_dadol, 88, 90);
  const Doll d(pet);
  EXPECT_EQ(d.bodyX.num().real(), 88);
  Instance_PerformEvent(pet, pet, EVENT_DRAW, 0);
  EXPECT_NEAR(d.bodyX.num().real(), 88 + 20 * 0.15, 1e-9);
  EXPECT_NEAR(d.bodyY.num().real(), 90 - 10 * 0.15, 1e-9);
  EXPECT_NEAR(d.armsX.num().real(), 88 + 20 * 0.26, 1e-9);
  EXPECT_EQ(d.armsX.num().real(), d.legsX.num().real());
  EXPECT_NEAR(d.tailX.num().real(), 88 + 20 * 0.25, 1e-9);
}

}  // namespace
}  // namespace gametest
