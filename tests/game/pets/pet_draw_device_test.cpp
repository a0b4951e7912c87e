// A pet drawn on the live device and read back: the local player's pet in the
// colours the record holds for it; a remote player's pet, before its colours
// have arrived, in its sprite's own colours.
#include "../game_device.h"
#include "../scene.h"
#include "game/pets/pets.h"
#include "game/unlockables/unlockables.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/run/event.h"
#include "runtime/run/instance_create.h"
#include "runtime/value/object_event.h"

namespace {

using namespace gametest;
namespace pets = game::pets;

constexpr int32_t kPuppet = 223;
// The middle of the flicky's sprite, frame 0: its second own colour, 0xA54242.
constexpr int kRed = 0x42, kGreen = 0x42, kBlue = 0xA5;

class PetDrawDeviceTest : public SceneTest {
 protected:
  void SetUp() override {
    if (!EnsureGameDevice()) GTEST_SKIP() << "no X display";
    SceneTest::SetUp();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    SceneTest::TearDown();
  }
  static uint32_t DrawnAt100(CInstance* pet) {
    ResetGameDevice();
    GR_D3D_SetView(0, 0, kDeviceWidth, kDeviceHeight, 0);
    Instance_PerformEvent(pet, pet, EVENT_DRAW, 0);
    return DevicePixel(100, 100);
  }
};

TEST_F(PetDrawDeviceTest, TheOwnersChosenColoursReplaceThePetsOwn) {
  kwl::Frame frame("pet test", nullptr, nullptr);
  StandOnFloor(kTails, 300);
  // Every own colour of the flicky replaced by pure green.
  const game::unlockables::Unlockables record(kwl::Place::Target(game::unlockables::obj_unlockables));
  const kwl::Value entry = kwl::Call(kwl::kFn<"ds_map_find_value">, record.petPallettes.value(), 0);
  kwl::Value green = kwl::Call(kwl::kFn<"array_create">, 12, 0);
  for (int k = 0; k < 3; ++k) {
    kwl::array_set(green, 4 * k + 1, 1.0);
    kwl::array_set(green, 4 * k + 3, 1.0);
  }
  game::unlockables::PaletteEntry(kwl::Place::Of(entry)).to = green;

  CInstance* local = Instance_CreateDepth(pets::obj_pet_flicky, 0, nullptr, nullptr, 100, 100);
  const uint32_t mine = DrawnAt100(local);
  EXPECT_LT(ChannelOf(mine, 0), 8);
  EXPECT_GT(ChannelOf(mine, 1), 247);
  EXPECT_LT(ChannelOf(mine, 2), 8);
  Instance_Destroy(local);

  const kwl::Value puppet = kwl::instance_create_depth(300, 300, 0, kwl::ObjectRef(kPuppet));
  CInstance* remote = Instance_CreateDepth(pets::obj_pet_flicky, 0, nullptr, nullptr, 100, 100);
  pets::Pet(remote).target = puppet;
  const uint32_t theirs = DrawnAt100(remote);
  EXPECT_NEAR(ChannelOf(theirs, 0), kRed, 2);
  EXPECT_NEAR(ChannelOf(theirs, 1), kGreen, 2);
  EXPECT_NEAR(ChannelOf(theirs, 2), kBlue, 2);
}

}  // namespace
