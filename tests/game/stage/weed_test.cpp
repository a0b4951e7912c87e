// The Weed zone's controller on the real data file: the fog's fade over the
// fog-free areas and its place at the view, the survivor's haze (its timer,
// start, rise, hold and fall, and what ends it), never for the killer, and
// the ghosts it sends across the view.
#include <cmath>
#include <set>

#include "../draw_recorder.h"
#include "stage_fixture.h"

// Checks the controller by calling its alarm, step and draw handlers directly, so each call stands
// for one frame or one alarm going off. Alarm 0 sets the weed flag, Draw 64 then moves weed_anim
// and weed_progress up or down by that flag, and Step 0 clears it when the local player is dead.
// Step 0 also moves the fog's fade by what lies under the middle of the view, Draw 72 places the
// fog layer, and Alarm 1 makes the ghosts. The tests set the player, the character number and the
// camera first, as the handlers read them.
void kwl_Object_obj_weed_Alarm_0(CInstance* self, CInstance* other);
void kwl_Object_obj_weed_Alarm_1(CInstance* self, CInstance* other);
void kwl_Object_obj_weed_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_weed_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_weed_Draw_72(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int32_t kWeedController = 294, obj_weed_fogfree = 293, kWeedGhost = 284, kWeedGhost2 = 285;
constexpr int32_t spr_haze_anim = 873, spr_haze_overlay = 889;
// The local player is this object whatever character a test asks for; the killer is told apart by
// game::global.character alone.
constexpr int32_t kWeedLocalPlayer = 272;  // obj_tails

struct Weed : kwl::View {
  using View::View;
  Field<"fade"> fade{*this};
  Field<"weed"> weed{*this};
  Field<"weed_anim"> weed_anim{*this};
  Field<"weed_progress"> weed_progress{*this};
  Field<"scroll"> scroll{*this};
  Field<"depth"> depth{*this};
  Field<"alarm"> alarm{*this};
};

struct Ghost : kwl::View {
  using View::View;
  Field<"dir"> dir{*this};
  Field<"xx"> xx{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"layer"> layer{*this};
};

struct Someone : kwl::View {
  using View::View;
  Field<"hp"> hp{*this};
  Field<"isDead"> isDead{*this};
  Field<"revivalTimes"> revivalTimes{*this};
};

struct Corner : kwl::View {
  Corner() : View(kwl::Place::Target(obj::obj_camera)) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

// Two overloads let the tests read a plain field and an array element, such as alarm[0].value(),
// in the same way.
double WeedNum(const kwl::Num& n) { return n.real(); }
double WeedNum(const Value& v) { return v.num().real(); }

class WeedTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    // The fog tests write the camera's corner, so a camera has to exist before any of them runs.
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
  }
  // The controller made for a local player of character c.
  CInstance* Controller(int c) {
    // The player and both globals come before the controller, because making the controller
    // already sets the haze alarm by character.
    CInstance* p = Make(kWeedLocalPlayer, 300, 300);
    game::global.player = Value(double(p->i_id));
    game::global.character = c;
    m_local = p;
    return Make(kWeedController, 0, 0);
  }
  // Set by Controller, null before it; the tests use it to change the player's health or death
  // after the controller is made.
  CInstance* m_local = nullptr;
};

TEST_F(WeedTest, TheHazeTimerIsSetForASurvivorOnlyAndTheGhostTimerForEveryone) {
  for (int c : {0, 1, 4}) {
    SCOPED_TRACE(c);
    // Clearing the scene can take the camera from SetUp with it, so the next line looks again and
    // makes one if needed.
    ClearScene();
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
    CInstance* w = Controller(c);
    kwl::Frame frame("test", nullptr, nullptr);
    const Weed weed(w);
    EXPECT_EQ(WeedNum(weed.depth), -400);
    EXPECT_EQ(WeedNum(weed.weed_anim), -1);
    const double haze = WeedNum(weed.alarm[0].value()), ghost = WeedNum(weed.alarm[1].value());
    if (c == 0) {
      // An alarm at 0 or below is not running, so the killer's controller never reaches Alarm 0 on
      // its own.
      EXPECT_LE(haze, 0) << "the killer's haze never starts";
    } else {
      EXPECT_GE(haze, 1260);
      EXPECT_LE(haze, 1320);
    }
    EXPECT_TRUE(ghost == 300 || ghost == 360 || ghost == 420) << ghost;
  }
}

TEST_F(WeedTest, TheHazeStartsOnlyForALivingSurvivor) {
  struct Case {
    const char* what;
    int character;
    double hp, revivals;
    bool present, starts;
  };
  const Case cases[] = {
      {"a survivor", 1, 100, 0, true, true},
      {"the killer", 0, 100, 0, true, false},
      {"a survivor without health", 1, 0, 0, true, false},
      {"a demon", 1, 100, 2, true, false},
      {"no local player", 1, 100, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
    CInstance* w = Controller(c.character);
    CInstance* other = Make(kWeedController, 0, 0);  // every controller hears it
    kwl::Frame frame("test", nullptr, nullptr);
    Someone(m_local).hp = c.hp;
    Someone(m_local).revivalTimes = c.revivals;
    // game::global.player is not reset here and still holds the destroyed player's id, so the
    // alarm has to cope with an id that leads nowhere.
    if (!c.present) Instance_Destroy(m_local);
    kwl_Object_obj_weed_Alarm_0(w, w);
    EXPECT_EQ(Weed(w).weed.value().truthy(), c.starts);
    // The alarm ran on the first controller only, so a flag here shows that it is set on the
    // others too.
    EXPECT_EQ(Weed(other).weed.value().truthy(), c.starts);
    EXPECT_EQ(kwl::audio_is_playing(kwl::SoundRef(213)), c.starts);
    // A sound left playing would make the next case's check of audio_is_playing true whatever its
    // alarm did.
    kwl::Call(kwl::kFn<"audio_stop_sound">, kwl::SoundRef(213));
  }
}

TEST_F(WeedTest, TheHazeRisesHoldsAndFallsPerDrawnFrame) {
  CInstance* w = Controller(1);
  kwl::Frame frame("test", nullptr, nullptr);
  const Weed weed(w);
  // The index of the animation's last frame, where the rise stops and the hold begins.
  const double last = WeedNum(kwl::Call(kwl::kFn<"sprite_get_number">, kwl::SpriteRef(spr_haze_anim))) - 1;
  DrawRecorder recorder;
  kwl_Object_obj_weed_Draw_64(w, w);
  EXPECT_TRUE(DrawRecorder::Drawn().empty()) << "off: nothing drawn";
  weed.weed = true;
  // Rising: a quarter frame per drawn frame, circling about (-10, -10).
  const int rise = int(std::lround((last + 1) * 4));
  for (int k = 0; k < rise; ++k) kwl_Object_obj_weed_Draw_64(w, w);
  EXPECT_EQ(WeedNum(weed.weed_anim), last);
  // The overlay waits for the animation: even the call that reaches the last frame leaves the
  // progress at 0.
  EXPECT_EQ(WeedNum(weed.weed_progress), 0);
  for (const auto& d : DrawRecorder::Of(spr_haze_anim)) {
    // The bound allows a circle of radius 8 plus up to 2 pixels of offset on each axis, whose
    // diagonal is 2 * sqrt(2).
    EXPECT_LE(std::hypot(d.x + 10, d.y + 10), 8 + 2 * std::sqrt(2.0) + 1e-9);
  }
  EXPECT_TRUE(DrawRecorder::Of(spr_haze_overlay).empty());
  // Holding: the overlay grows by 0.016 / 30 a frame.
  kwl_Object_obj_weed_Draw_64(w, w);
  EXPECT_NEAR(WeedNum(weed.weed_progress), 0.016 / 30, 1e-12);
  // With the call above this makes 1875, and 1875 * 0.016 / 30 is 1. The three calls after it show
  // that the progress is held at exactly 1.
  for (int k = 0; k < 1874; ++k) kwl_Object_obj_weed_Draw_64(w, w);
  EXPECT_NEAR(WeedNum(weed.weed_progress), 1, 1e-9) << "1875 frames from 0";
  for (int k = 0; k < 3; ++k) kwl_Object_obj_weed_Draw_64(w, w);
  EXPECT_EQ(WeedNum(weed.weed_progress), 1);
  const auto overlay = DrawRecorder::Of(spr_haze_overlay);
  ASSERT_FALSE(overlay.empty());
  EXPECT_EQ(overlay.back().alpha, 1);
  EXPECT_EQ(overlay.back().x, 0);
  // The player dying ends it: falling, back to off.
  Someone(m_local).isDead = true;
  kwl_Object_obj_weed_Step_0(w, w);
  EXPECT_FALSE(weed.weed.value().truthy());
  kwl_Object_obj_weed_Draw_64(w, w);
  // Both values fall together from the first frame: the animation by 0.25, and the progress by
  // 0.016, from 1 to 0.984. That is thirty times faster than it grew.
  EXPECT_EQ(WeedNum(weed.weed_anim), last - 0.25);
  EXPECT_NEAR(WeedNum(weed.weed_progress), 0.984, 1e-9);
  for (int k = 0; k < 200; ++k) kwl_Object_obj_weed_Draw_64(w, w);
  EXPECT_EQ(WeedNum(weed.weed_anim), -1);
  EXPECT_EQ(WeedNum(weed.weed_progress), 0);
  // The recorder still holds the draws of the rise, hold and fall, so they are dropped to see that
  // a haze back at -1 draws nothing.
  DrawRecorder::Drawn().clear();
  kwl_Object_obj_weed_Draw_64(w, w);
  EXPECT_TRUE(DrawRecorder::Drawn().empty());
}

TEST_F(WeedTest, TheKillerNeverSeesTheHaze) {
  CInstance* w = Controller(0);
  kwl::Frame frame("test", nullptr, nullptr);
  // The flag is forced on, past the alarm that would refuse it, so that the draw handler's own
  // check for the killer is what gets tested.
  Weed(w).weed = true;
  DrawRecorder recorder;
  for (int k = 0; k < 50; ++k) kwl_Object_obj_weed_Draw_64(w, w);
  EXPECT_TRUE(DrawRecorder::Drawn().empty());
  EXPECT_EQ(WeedNum(Weed(w).weed_anim), -1);
}

TEST_F(WeedTest, TheFogFadesOutOverAFogFreeAreaAndBackElsewhere) {
  CInstance* w = Controller(1);
  CInstance* free = Make(obj_weed_fogfree, 2000, 1000);
  free->SetImageXScale(10);
  free->SetImageYScale(10);
  kwl::Frame frame("test", nullptr, nullptr);
  const Weed weed(w);
  const Corner camera;
  camera.x = 0;
  camera.y = 0;
  // The fade gains 0.016 a step: 62 steps give 0.992, the 63rd gives 1.008, and the 64th adds
  // nothing as the value is no longer below 1.
  for (int k = 0; k < 62; ++k) kwl_Object_obj_weed_Step_0(w, w);
  EXPECT_NEAR(WeedNum(weed.fade), 0.992, 1e-9);
  kwl_Object_obj_weed_Step_0(w, w);
  kwl_Object_obj_weed_Step_0(w, w);
  EXPECT_NEAR(WeedNum(weed.fade), 1.008, 1e-9) << "it may end past 1, and stays";
  // The view's middle over the fog-free area.
  camera.x = 2000 + 50 - 240;
  camera.y = 1000 + 50 - 135;
  for (int k = 0; k < 70; ++k) kwl_Object_obj_weed_Step_0(w, w);
  EXPECT_LT(WeedNum(weed.fade), 1e-5);
  // Falling from 1.008 takes 63 steps, but rounding can leave a tiny remainder above 0, and one
  // more step then takes it just short of -0.016. Hence a range and not an exact 0.
  EXPECT_GT(WeedNum(weed.fade), -0.016);
  // Without a camera nothing moves.
  const double before = WeedNum(weed.fade);
  for (CInstance* c : All(obj::obj_camera)) Instance_Destroy(c);
  kwl_Object_obj_weed_Step_0(w, w);
  EXPECT_EQ(WeedNum(weed.fade), before);
}

TEST_F(WeedTest, TheFogLayerFollowsTheViewAndDriftsTwoPixelsAFrame) {
  CInstance* w = Controller(1);
  kwl::Frame frame("test", nullptr, nullptr);
  const Value fog = kwl::Call(kwl::kFn<"layer_create">, -900, "Foguis");
  struct Views : kwl::View {
    Views() : View(kwl::Place::Builtins()) {}
    Field<"view_camera"> view_camera{*this};
  } views;
  const Value view = views.view_camera[0].value();
  kwl::Call(kwl::kFn<"camera_set_view_pos">, view, 700, 300);
  for (int k = 0; k < 3; ++k) kwl_Object_obj_weed_Draw_72(w, w);
  // The layer is placed with the scroll from before the call's own increment: the third call uses
  // 4 and leaves 6 behind. Only x drifts.
  EXPECT_EQ(WeedNum(kwl::Call(kwl::kFn<"layer_get_x">, fog)), 700 + 4);
  EXPECT_EQ(WeedNum(kwl::Call(kwl::kFn<"layer_get_y">, fog)), 300);
  EXPECT_EQ(WeedNum(Weed(w).scroll), 6);
}

TEST_F(WeedTest, GhostsCrossTheViewFromEitherSideOnTheirLayers) {
  CInstance* w = Controller(1);
  kwl::Frame frame("test", nullptr, nullptr);
  // The map's two ghost layers.
  kwl::Call(kwl::kFn<"layer_create">, -100, "Ghost1");
  kwl::Call(kwl::kFn<"layer_create">, -110, "Ghost2");
  int none = 0;
  std::set<double> sides;
  for (int k = 0; k < 60; ++k) {
    const size_t before = All(kWeedGhost).size() + All(kWeedGhost2).size();
    kwl_Object_obj_weed_Alarm_1(w, w);
    const double again = WeedNum(Weed(w).alarm[1].value());
    EXPECT_TRUE(again == 300 || again == 360 || again == 420) << again;
    // No game step runs between the calls, so the ghosts pile up and an unchanged count means that
    // this call made none.
    const size_t after = All(kWeedGhost).size() + All(kWeedGhost2).size();
    if (after == before) ++none;
  }
  EXPECT_GT(none, 0) << "one time in five, no ghost";
  // About 12 of the 60 calls should make no ghost; the wide bounds keep random runs from failing.
  EXPECT_LT(none, 30);
  for (int32_t object : {kWeedGhost, kWeedGhost2}) {
    const std::string layer = object == kWeedGhost ? "Ghost1" : "Ghost2";
    for (CInstance* i : All(object)) {
      const Ghost g(i);
      const double dir = WeedNum(g.dir), xx = WeedNum(g.xx);
      EXPECT_EQ(WeedNum(g.x), 0);
      EXPECT_TRUE(WeedNum(g.y) >= 0 && WeedNum(g.y) <= 200);
      // The sign of dir matches the side: a ghost starts 64 pixels left of the view and moves
      // right, or at 544, which is 480 + 64, and moves left.
      EXPECT_TRUE((xx == -64 && dir >= 0.5 && dir <= 1) || (xx == 544 && dir <= -0.5 && dir >= -1)) << xx << " " << dir;
      sides.insert(xx);
      EXPECT_EQ(WeedNum(g.layer), WeedNum(kwl::Call(kwl::kFn<"layer_get_id">, layer.c_str())));
    }
  }
  EXPECT_EQ(sides.size(), 2u);
}

}  // namespace
