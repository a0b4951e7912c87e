// Ziplines on the real data file: the grab in the air (not on the ground, not
// in an ability state, not without both markers), the ride that speeds up and
// ends at the far marker with the speed of travel, jumping off from a tenth of
// the way, letting go of a dead rider, and the handle's drop and return.
#include "stage_fixture.h"

void kwl_Object_obj_aiz_zipline_Step_2(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int32_t kHandle = 9, kEnd = 10, kStart = 11;

double ZiplineNum(const kwl::Num& n) { return n.real(); }

struct ZiplineThing : kwl::View {
  using View::View;
  Field<"gid"> gid{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"progress"> progress{*this};
  Field<"zspeed"> zspeed{*this};
  Field<"hasPlayer"> hasPlayer{*this};
  Field<"timeout"> timeout{*this};
  Field<"isGrounded"> isGrounded{*this};
  Field<"isZipline"> isZipline{*this};
  Field<"isDead"> isDead{*this};
  Field<"hp"> hp{*this};
  Field<"state"> state{*this};
  Field<"xspd"> xspd{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"sprite_height"> sprite_height{*this};
};

class ZiplineTest : public StageTest {
 protected:
  // A line of group 3 from (sx, 200) to (ex, 300), its handle at (hx, hy).
  CInstance* Line(double sx, double ex, double hx, double hy, bool withEnd = true) {
    ZiplineThing(Make(kStart, sx, 200)).gid = 3;
    if (withEnd) ZiplineThing(Make(kEnd, ex, 300)).gid = 3;
    CInstance* handle = Make(kHandle, hx, hy);
    ZiplineThing(handle).gid = 3;
    return handle;
  }
  // The local player in the air at the handle.
  CInstance* Airborne(Character who, CInstance* handle) {
    CInstance* p = Spawn(who, ZiplineNum(ZiplineThing(handle).x), ZiplineNum(ZiplineThing(handle).y));
    ZiplineThing(p).isGrounded = false;
    return p;
  }
  static void EndStep(CInstance* handle) { kwl_Object_obj_aiz_zipline_Step_2(handle, handle); }
};

TEST_F(ZiplineTest, AGrabNeedsBothMarkersTheAirAndNoAbilityState) {
  struct Case {
    const char* what;
    Character who;
    bool withEnd, grounded;
    double state;
    bool grabbed;
  };
  const Case cases[] = {
      {"tails in the air", kTails, true, false, 0, true},
      {"no end marker", kTails, false, false, 0, false},
      {"on the ground", kTails, true, true, 0, false},
      {"tails flying", kTails, true, false, 16, false},
      {"knuckles gliding", kKnux, true, false, 17, false},
      {"egg in its state 15", kEgg, true, false, 15, false},
      {"chaos in its state 20", kChaos, true, false, 20, false},
      {"chaos in state 19 (another killer's)", kChaos, true, false, 19, true},
      {"exe in its state 19", kExe, true, false, 19, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    CInstance* handle = Line(100, 500, 300, 150, c.withEnd);
    const ZiplineThing player(Airborne(c.who, handle));
    player.isGrounded = c.grounded;
    player.state = c.state;
    Recorded().messages.clear();
    EndStep(handle);
    EXPECT_EQ(ZiplineThing(handle).hasPlayer.value().truthy(), c.grabbed);
    EXPECT_EQ(Sent(108).size(), c.grabbed ? 1u : 0u);  // the grab, for the others
    if (!c.grabbed) continue;
    // The handle goes to the start marker; the player hangs under it.
    EXPECT_EQ(ZiplineNum(ZiplineThing(handle).x), 100);
    EXPECT_EQ(ZiplineNum(ZiplineThing(handle).y), 200);
    EXPECT_EQ(ZiplineNum(player.x), 112);
    EXPECT_TRUE(player.isZipline.value().truthy());
    EXPECT_EQ(ZiplineNum(player.image_xscale), 1);
    EXPECT_FALSE(game::global.playerControls.value().truthy());
    EXPECT_TRUE(kwl::audio_is_playing(kwl::SoundRef(110)));
  }
}

TEST_F(ZiplineTest, TheHangingHeightIsTheCharactersOwn) {
  struct Case {
    Character who;
    double offset;
  };
  const Case cases[] = {{kExe, 22}, {kTails, 11}, {kKnux, 22}, {kEgg, 25}, {kAmy, 21}, {kCream, 8}, {kSally, 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.who));
    ClearScene();
    CInstance* handle = Line(100, 500, 300, 150);
    const ZiplineThing player(Airborne(c.who, handle));
    EndStep(handle);
    ASSERT_TRUE(ZiplineThing(handle).hasPlayer.value().truthy());
    EXPECT_EQ(ZiplineNum(player.y), 200 + c.offset + ZiplineNum(ZiplineThing(handle).sprite_height));
  }
}

TEST_F(ZiplineTest, ARideToTheEndTakes132StepsAndLeavesWithTheSpeedOfTravel) {
  for (const bool leftward : {false, true}) {
    SCOPED_TRACE(leftward ? "leftward" : "rightward");
    ClearScene();
    CInstance* handle = leftward ? Line(900, 100, 300, 150) : Line(100, 900, 300, 150);
    const ZiplineThing player(Airborne(kTails, handle));
    const ZiplineThing camera(Make(obj::obj_camera, 0, 0));
    int steps = 0;
    do {
      EndStep(handle);
      ++steps;
    } while (ZiplineThing(handle).progress < 1 && steps < 1000);
    EXPECT_EQ(steps, 132);
    const double direction = leftward ? -1 : 1;
    EXPECT_EQ(ZiplineNum(player.image_xscale), direction);
    EXPECT_NEAR(ZiplineNum(player.xspd), direction * ZiplineNum(ZiplineThing(handle).zspeed) * 150, 1e-9);
    EXPECT_NEAR(ZiplineNum(player.xspd), direction * 2.13, 0.01);
    EXPECT_FALSE(ZiplineThing(handle).hasPlayer.value().truthy());
    EXPECT_TRUE(game::global.playerControls.value().truthy());
    // The handle drops until it is 480 below the camera, then waits at the
    // start, 180 steps before it can be grabbed again.
    camera.y = 0;
    int drop = 0;
    while (ZiplineNum(ZiplineThing(handle).progress) >= 1 && drop < 1000) {
      EndStep(handle);
      ++drop;
    }
    EXPECT_EQ(ZiplineNum(ZiplineThing(handle).x), leftward ? 900 : 100);
    EXPECT_EQ(ZiplineNum(ZiplineThing(handle).y), 200);
    EXPECT_EQ(ZiplineNum(ZiplineThing(handle).timeout), 180);
    player.x = ZiplineNum(ZiplineThing(handle).x);
    player.y = 200;
    player.isGrounded = false;
    for (int k = 0; k < 179; ++k) EndStep(handle);
    EXPECT_FALSE(ZiplineThing(handle).hasPlayer.value().truthy());
    EndStep(handle);
    EXPECT_TRUE(ZiplineThing(handle).hasPlayer.value().truthy());
  }
}

TEST_F(ZiplineTest, JumpingOffWorksFromATenthOfTheWayAndTheDeadAreLetGo) {
  CInstance* handle = Line(100, 900, 300, 150);
  const ZiplineThing player(Airborne(kTails, handle));
  EndStep(handle);
  ASSERT_TRUE(ZiplineThing(handle).hasPlayer.value().truthy());
  // A jump press early on is ignored.
  Tap(kKeyJump);
  Step(1);
  EndStep(handle);
  EXPECT_TRUE(ZiplineThing(handle).hasPlayer.value().truthy());
  while (ZiplineThing(handle).progress < 0.1) EndStep(handle);
  const double speed = ZiplineNum(ZiplineThing(handle).zspeed);
  Tap(kKeyJump);
  Step(1);  // the press is seen by this step's end step (the handle's)
  EXPECT_FALSE(ZiplineThing(handle).hasPlayer.value().truthy());
  EXPECT_FALSE(player.isZipline.value().truthy());
  EXPECT_NEAR(ZiplineNum(player.xspd), (speed + 0.0001) * 150, 1e-6);
  // A rider who dies is let go at once; with the match over the controls stay off.
  ClearScene();
  handle = Line(100, 900, 300, 150);
  const ZiplineThing rider(Airborne(kTails, handle));
  EndStep(handle);
  EndStep(handle);
  ASSERT_TRUE(ZiplineThing(handle).hasPlayer.value().truthy());
  game::obj_netclient.gameEnds = true;
  rider.hp = 0;
  EndStep(handle);
  EXPECT_FALSE(ZiplineThing(handle).hasPlayer.value().truthy());
  EXPECT_FALSE(game::global.playerControls.value().truthy());
  game::obj_netclient.gameEnds = false;
}

}  // namespace
