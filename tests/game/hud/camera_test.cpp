// The match camera: following the local player (dead zone in the air, the look
// offset on the ground), the room edges, a shake and its decay, spectating the
// other players and the switch to spectating after death.
#include <cmath>
#include <vector>

#include "../scene.h"
#include "game/hud/camera.h"
#include "game/puppets/puppet.h"
#include "runtime/run/instance_create.h"
#include "runtime/value/instance.h"

namespace {

using namespace gametest;
using kwl::Value;

struct CameraLocal : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"isGrounded"> isGrounded{*this};
  Field<"isLookingDown"> isLookingDown{*this};
  Field<"isLookingUp"> isLookingUp{*this};
  Field<"hp"> hp{*this};
};

struct Client : kwl::View {
  Client() : View(kwl::Place::Target(205)) {}
  Field<"players"> players{*this};
  Field<"exeId"> exeId{*this};
};

class CameraTest : public SceneTest {
 protected:
  // The local player standing (or not) at (x, y), and a camera made after it.
  CInstance* PlaceAll(double x, double y, bool grounded) {
    m_local = Spawn(kTails, x, y);
    kwl::Frame frame("test", m_local, m_local);
    const CameraLocal p(m_local);
    p.isGrounded = grounded;
    p.isLookingDown = false;
    p.isLookingUp = false;
    m_camera = Instance_CreateDepth(game::camera::obj_camera, 0, nullptr, nullptr, 0, 0);
    return m_camera;
  }
  void PreDraw(int frames = 1) {
    for (int i = 0; i < frames; ++i) kwl_Object_obj_camera_Draw_76(m_camera, m_camera);
  }
  double CamX() const { return Num(game::Camera(m_camera).x); }
  double CamY() const { return Num(game::Camera(m_camera).y); }
  static double RoomWidth() { return Num(kwl::builtin.room_width); }
  static double RoomHeight() { return Num(kwl::builtin.room_height); }

  CInstance* m_local = nullptr;
  CInstance* m_camera = nullptr;
};

TEST_F(CameraTest, ThePlacementFollowsThePlayerInsideTheRoom) {
  struct Case {
    const char* what;
    double x, y;
    bool grounded;
    double dist;  // the offset before the frame
    double camY;  // where the view's top ends (x follows the player's floored x)
    double distAfter;
  };
  const Case cases[] = {
      {"grounded: the offset is added, then eased by 2", 1000.7, 500.5, true, 32, 500 - 135 + 32, 30},
      {"in the air, inside the dead zone: y stays", 1000, 500, false, 0, 0, -18},
      {"in the air, dragged by the player from below", 1000, 700, false, 0, 700 - 135 - 32, -30},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    PlaceAll(k.x, k.y, k.grounded);
    kwl::Frame frame("test", m_camera, m_camera);
    const game::Camera c(m_camera);
    if (!k.grounded) {
      // The view stands where the player was 20 pixels higher (inside the zone)
      // or 200 higher (outside it).
      c.y = k.y > 600 ? k.y - 200 - 135 : k.y - 20 - 135;
    }
    c.dist = k.dist;
    const double before = CamY();
    PreDraw();
    EXPECT_EQ(CamX(), std::floor(k.x) - 240);
    EXPECT_EQ(CamY(), k.camY == 0 ? before : k.camY);
    EXPECT_EQ(Num(c.dist), k.distAfter);
    ClearScene();
  }
  // The room's edges hold the view inside it.
  const struct {
    double x, y, camX, camY;
  } edges[] = {{10, 10, 0, 0}, {RoomWidth() - 5, RoomHeight() - 5, RoomWidth() - 480, RoomHeight() - 270}};
  for (const auto& e : edges) {
    SCOPED_TRACE(e.x);
    PlaceAll(e.x, e.y, true);
    PreDraw();
    EXPECT_EQ(CamX(), e.camX);
    EXPECT_EQ(CamY(), e.camY);
    ClearScene();
  }
}

TEST_F(CameraTest, LookingDownMovesTheViewAfterNinetyStepsUpToAHundredPixels) {
  PlaceAll(1000, 600, true);
  kwl::Frame frame("test", m_camera, m_camera);
  const game::Camera c(m_camera);
  c.dist = 0;
  CameraLocal(m_local).isLookingDown = true;
  PreDraw(90);
  EXPECT_EQ(Num(c.dist), 0);
  EXPECT_EQ(Num(c.look_timer), 90);
  PreDraw(1);
  EXPECT_EQ(Num(c.dist), 2);
  PreDraw(49);
  EXPECT_EQ(Num(c.dist), 100);
  PreDraw(10);
  EXPECT_EQ(Num(c.dist), 100);
  EXPECT_EQ(CamY(), 600 - 135 + 100);
  // Released: the timer drops at once and the offset returns by 2 a frame.
  CameraLocal(m_local).isLookingDown = false;
  PreDraw(1);
  EXPECT_EQ(Num(c.look_timer), 0);
  EXPECT_EQ(Num(c.dist), 98);
  // A fractional offset swaps around 0 and never settles.
  c.dist = 1.5;
  PreDraw(1);
  EXPECT_EQ(Num(c.dist), -0.5);
  PreDraw(1);
  EXPECT_EQ(Num(c.dist), -0.5);
}

TEST_F(CameraTest, AShakeHoldsItsStrengthThenFadesOut) {
  PlaceAll(1000, 800, true);
  kwl::Frame frame("test", m_camera, m_camera);
  const game::Camera c(m_camera);
  // Through the global name its script file binds at start-up, as its callers reach it.
  struct Bound : kwl::View {
    Bound() : View(kwl::Place::Global()) {}
    Field<"scr_camera_shake"> scr_camera_shake{*this};
  };
  kwl::CallMethod(Bound().scr_camera_shake.value(), 10, 3, 0.25);
  std::vector<double> jumps;
  for (int f = 0; f < 22; ++f) {
    PreDraw();
    jumps.push_back(std::abs(CamX() - 760));
  }
  std::vector<double> expected(10, 3);
  for (double m = 2.75; m > 0; m -= 0.25) expected.push_back(m);
  expected.push_back(0);
  EXPECT_EQ(jumps, expected);
  EXPECT_FALSE(bool(c.shake));
}

TEST_F(CameraTest, SpectatingSkipsTheKillerAndTheDemonizedAndSwitchesOnAKey) {
  PlaceAll(1000, 800, true);
  kwl::Frame frame("test", m_camera, m_camera);
  const game::Camera c(m_camera);
  // Three other players; the map's own order decides who comes second.
  const Value map = kwl::Call(kwl::kFn<"ds_map_create">);
  for (int id : {11, 12, 13}) kwl::Call(kwl::kFn<"ds_map_add">, map, id, 0);
  std::vector<double> order;
  for (Value k = kwl::Call(kwl::kFn<"ds_map_find_first">, map); RValue_Kind(&k) != VALUE_UNDEFINED;
       k = kwl::Call(kwl::kFn<"ds_map_find_next">, map, k)) {
    order.push_back(k.num().real());
  }
  ASSERT_EQ(order.size(), 3u);
  const Client client;
  client.players = map;
  client.exeId = order[1];
  std::vector<CInstance*> puppets;
  for (int i = 0; i < 3; ++i) {
    CInstance* p = Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, 1200 + 100 * i, 700);
    const game::Puppet v(p);
    v.master_id = order[i];
    v.character = i == 1 ? 0 : 2;
    v.isDemonized = i == 1;
    puppets.push_back(p);
  }
  game::global.cameraMode = 2;
  c.spectatingInd = 1;
  PreDraw();
  EXPECT_EQ(Num(c.spectatingInd), 2);
  ASSERT_EQ(Num(c.spectatingObj), double(puppets[2]->i_id));
  // The camera glides half-way to the spectated player while far from it.
  const double glide = CamX();
  EXPECT_GT(glide, 760);
  EXPECT_LT(glide, 1400 - 240);
  // Any key moves on to the next player (here: back to the first).
  c.locked = true;
  Hold(kKeyJump);
  Step(1);  // the press is seen by the frame's input update
  PreDraw();
  Release(kKeyJump);
  Step(1);
  EXPECT_EQ(Num(c.spectatingObj), double(puppets[2]->i_id));  // locked: no switch
  c.locked = false;
  Hold(kKeyJump);
  Step(1);
  PreDraw();
  Release(kKeyJump);
  EXPECT_TRUE(kwl::IsNoone(c.spectatingObj.value()));
  EXPECT_EQ(Num(c.spectatingInd), 0);
  Step(1);
  PreDraw();
  EXPECT_EQ(Num(c.spectatingObj), double(puppets[0]->i_id));
  kwl::Call(kwl::kFn<"ds_map_destroy">, map);
}

TEST_F(CameraTest, AfterDeathTheHoldTurnsToSpectatingUnlessThePlayerLives) {
  struct Case {
    const char* what;
    double hp;
    double modeAfter;
  };
  const Case cases[] = {{"the local player is down", 0, 2}, {"the local player lives again", 40, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    PlaceAll(1000, 800, true);
    kwl::Frame frame("test", m_camera, m_camera);
    const game::Camera c(m_camera);
    game::global.cameraMode = 3;
    PreDraw();
    EXPECT_EQ(Value(c.alarm[1].value()).num().real(), 180);
    c.alarm[1] = Value(50);
    PreDraw();  // armed once per entry into the hold
    EXPECT_EQ(Value(c.alarm[1].value()).num().real(), 50);
    CameraLocal(m_local).hp = k.hp;
    c.spectatingInd = 2;
    kwl_Object_obj_camera_Alarm_1(m_camera, m_camera);
    EXPECT_EQ(Num(game::global.cameraMode), k.modeAfter);
    EXPECT_EQ(Num(c.spectatingInd), k.modeAfter == 2 ? 0 : 2);
    ClearScene();
  }
}

}  // namespace
