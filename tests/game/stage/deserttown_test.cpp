// DesertTown's interiors on the real data file: the view point (the player,
// or the camera's view centre for a player out of the match) inside a
// building area fades the inside look in and the fronts out over ten steps,
// reverses from where it stands, and leaves every other piece alone; the
// decoration keeps its frame. And the map itself starts with its controller.
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "stage_fixture.h"

namespace {

using namespace gametest;
namespace obj = game::stage::object;
using kwl::Value;

double DeserttownNum(const kwl::Num& n) { return n.real(); }

struct Interior : kwl::View {
  using View::View;
  Field<"value"> value{*this};
  Field<"coll"> coll{*this};
  Field<"_c"> c{*this};
};
struct DesertTownThing : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"hp"> hp{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_yscale"> image_yscale{*this};
  Field<"image_speed"> image_speed{*this};
};

constexpr int32_t kDecorations[] = {58, 59, 60};  // obj_deserttown, _misc, _tiles

class DesertTownTest : public StageTest {
 protected:
  // A building area covering x 800 .. 1000 and y 200 .. 400 (the floor's top).
  void Building() {
    const DesertTownThing area(Make(obj::obj_deserttown_interior, 800, 200));
    area.image_xscale = 200.0 / 16;
    area.image_yscale = 200.0 / 16;
  }
  CInstance* Piece(double depth) {
    CInstance* i = Instance_CreateDepth(obj::obj_tile, int32_t(depth), nullptr, nullptr, 0, 0);
    DesertTownThing(i).image_alpha = 0.5;
    return i;
  }
  CInstance* Controller() { return Make(obj::obj_deserttown_i, 0, 0); }
  static double Value_(CInstance* c) { return DeserttownNum(Interior(c).value); }
};

TEST_F(DesertTownTest, WalkingInFadesTheInsideInOverTenStepsAndBackFromWhereItStands) {
  Building();
  CInstance* camera = Make(obj::obj_camera, 0, 0);
  CInstance* inside = Piece(-300);
  CInstance* outside = Piece(-400);
  CInstance* ground = Piece(90);
  CInstance* c = Controller();
  const Interior interior(c);
  EXPECT_EQ(Value_(c), 0);
  EXPECT_FALSE(interior.coll.value().truthy());
  CInstance* p = StandOnFloor(kEgg, 900);  // inside the building
  for (int k = 1; k <= 12; ++k) {
    Step(1);
    SCOPED_TRACE(k);
    EXPECT_TRUE(interior.coll.value().truthy());
    EXPECT_NEAR(Value_(c), std::min(k + 1, 10) / 10.0, 1e-9);  // StandOnFloor stepped once already
  }
  EXPECT_NEAR(DeserttownNum(DesertTownThing(inside).image_alpha), 1, 1e-6);
  EXPECT_NEAR(DeserttownNum(DesertTownThing(outside).image_alpha), 0, 1e-6);
  EXPECT_EQ(DeserttownNum(DesertTownThing(ground).image_alpha), 0.5);
  // Out again for four steps, then back in: no jump.
  DesertTownThing(p).x = 300;
  Step(4);
  EXPECT_FALSE(interior.coll.value().truthy());
  EXPECT_NEAR(Value_(c), 0.6, 1e-9);
  EXPECT_NEAR(DeserttownNum(DesertTownThing(outside).image_alpha), 0.4, 1e-6);  // a builtin float
  DesertTownThing(p).x = 900;
  Step(1);
  EXPECT_NEAR(Value_(c), 0.7, 1e-9);
  (void)camera;
}

TEST_F(DesertTownTest, APlayerOutOfTheMatchIsSeenFromTheCamerasViewCentre) {
  struct Case {
    const char* what;
    double hp, revivalTimes;
    bool ended;
    bool cameraInside;
    bool coll;
  };
  // The player stands outside the building; the camera's view centre
  // (x + 240, y + 135) may lie inside it.
  const Case cases[] = {
      {"alive: its own place", 100, 0, false, true, false},
      {"dead: the camera's", 0, 0, false, true, true},
      {"dead, camera outside", 0, 0, false, false, false},
      {"dead demon: its own place", 0, 2, false, true, false},
      {"the match is over: the camera's", 100, 0, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    Building();
    CInstance* p = StandOnFloor(kTails, 300);
    const DesertTownThing player(p);
    player.hp = c.hp;
    player.revivalTimes = c.revivalTimes;
    game::obj_netclient.gameEnds = c.ended;
    const DesertTownThing camera(Make(obj::obj_camera, 0, 0));
    camera.x = c.cameraInside ? 900 - 240 : 100;
    camera.y = 300 - 135;
    CInstance* controller = Controller();
    Step(1);
    EXPECT_EQ(Interior(controller).coll.value().truthy(), c.coll);
  }
  game::obj_netclient.gameEnds = false;
}

TEST_F(DesertTownTest, WithoutACameraNothingChanges) {
  Building();
  CInstance* inside = Piece(-300);
  CInstance* c = Controller();
  Interior(c).value = 0.3;
  StandOnFloor(kTails, 900);
  Step(3);
  EXPECT_FALSE(Interior(c).coll.value().truthy());
  EXPECT_EQ(Value_(c), 0.3);
  EXPECT_EQ(DeserttownNum(DesertTownThing(inside).image_alpha), 0.5);
}

TEST_F(DesertTownTest, TheMapStartsWithItsControllerAndStillDecoration) {
  Room_Goto(4);  // room_deserttown
  Run_ApplyRoomChange();
  ASSERT_EQ(g_CurrentRoomIndex, 4);
  const auto controllers = All(obj::obj_deserttown_i);
  ASSERT_EQ(controllers.size(), 1u);
  const Interior interior(controllers[0]);
  EXPECT_FALSE(interior.coll.value().truthy());
  // The "TilesBalls" background is the one the fronts' alpha is set on.
  const Value layer = kwl::Call(kwl::kFn<"layer_get_id">, "TilesBalls");
  EXPECT_TRUE(kwl::Equal(interior.c.value(), kwl::Call(kwl::kFn<"layer_background_get_id">, layer)));
  EXPECT_GE(DeserttownNum(interior.c), 0);
  for (int32_t object : kDecorations) {
    for (CInstance* i : All(object)) EXPECT_EQ(DeserttownNum(DesertTownThing(i).image_speed), 0) << object;
  }
  Make(obj::obj_camera, 0, 0);
  Step(10);
  // The fronts' background follows the fade, whichever side the view is on.
  EXPECT_NEAR(DeserttownNum(kwl::Call(kwl::kFn<"layer_background_get_alpha">, interior.c.value()).num()),
              1 - Value_(controllers[0]), 1e-6);
}

}  // namespace
