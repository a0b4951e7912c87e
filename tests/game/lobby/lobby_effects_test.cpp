// The lobby's effects: the flash drawn in front of everything and gone in its
// tenth step, the blood splash gone at its last frame, the fire half seen.
#include <string>

#include "../game_session.h"
#include "game/kwl/kwl.h"
#include "runtime/run/instance_create.h"

void kwl_Object_obj_lobby_blood_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_lobby_white_Step_0(CInstance* self, CInstance* other);

namespace {

constexpr int32_t kFire = 118, kBlood = 131, kFlash = 137;

struct Effect : kwl::View {
  using View::View;
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"depth"> depth{*this};
};

class LobbyEffectsTest : public gametest::GameTest {};

bool Exists(double id) { return kwl::instance_exists(kwl::Value(id)); }

TEST_F(LobbyEffectsTest, TheFlashFadesInTenStepsInFrontOfEverything) {
  kwl::Frame frame("test", nullptr, nullptr);
  for (double depth : {-100.0, 0.0}) {
    CInstance* flash = Instance_CreateDepth(kFlash, depth, nullptr, nullptr, 0, 0);
    const double id = flash->i_id;
    EXPECT_EQ(Effect(flash).depth.num().real(), -999999);
    for (int s = 1; s <= 9; ++s) {
      kwl_Object_obj_lobby_white_Step_0(flash, flash);
      ASSERT_TRUE(Exists(id)) << s;
      EXPECT_NEAR(Effect(flash).image_alpha.num().real(), 1 - 0.1 * s, 1e-6);
    }
    kwl_Object_obj_lobby_white_Step_0(flash, flash);
    EXPECT_FALSE(Exists(id));
  }
}

TEST_F(LobbyEffectsTest, BloodGoesAtItsLastFrameAndTheFireIsHalfSeen) {
  kwl::Frame frame("test", nullptr, nullptr);
  // The splash plays its frames; it goes once at its last, or within the
  // runtime's tolerance below it.
  struct Case {
    double index;
    bool kept;
  };
  for (const Case& c : {Case{0, true}, Case{18.5, true}, Case{18.99999, false}, Case{19, false}}) {
    SCOPED_TRACE(c.index);
    CInstance* blood = Instance_CreateDepth(kBlood, -999, nullptr, nullptr, 40, 58);
    const double id = blood->i_id;
    EXPECT_EQ(Effect(blood).image_number.num().real(), 20);
    Effect(blood).image_index = c.index;
    kwl_Object_obj_lobby_blood_Step_0(blood, blood);
    EXPECT_EQ(Exists(id), c.kept);
    if (Exists(id)) Instance_Destroy(blood);
  }
  CInstance* fire = Instance_CreateDepth(kFire, 0, nullptr, nullptr, 0, 0);
  EXPECT_EQ(Effect(fire).image_alpha.num().real(), 0.5);
}

// The lobby room's campfire stands in front of the gathering screen (a smaller
// depth is drawn later), on a scenery layer the vote's start hides, so it is
// seen only while the players gather and never through the backdrop the vote
// and the character select fade in.
TEST_F(LobbyEffectsTest, TheRoomsFireBurnsOverTheGatheringOnALayerTheVoteHides) {
  constexpr int32_t kController = 138;  // obj_lobby
  Room_Goto(game::room::room_lobby);
  Run_ApplyRoomChange();
  ASSERT_EQ(g_CurrentRoomIndex, game::room::room_lobby);
  CInstance* fire = Instance_Resolve(kFire);
  CInstance* controller = Instance_Resolve(kController);
  ASSERT_NE(fire, nullptr);
  ASSERT_NE(controller, nullptr);
  EXPECT_LT(fire->i_depth, controller->i_depth);
  kwl::Frame frame("test", nullptr, nullptr);
  const std::string layer = kwl::Value(kwl::Call(kwl::kFn<"layer_get_name">, fire->i_layerid)).str->text;
  EXPECT_TRUE(layer == "Pelcoin1" || layer == "Pelcoin2") << layer;
}

}  // namespace
