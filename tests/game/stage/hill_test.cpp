// Hill on the real data file: the water's splashes in and out, its slow, its
// hurt while the server's lightning electrifies it and the end of it, the
// exit splash of a water the feet are not in, the rain around the view and its
// drops' fall, the background's drift and the waves' bob.
#include "game/stage/hill.h"
#include "../draw_recorder.h"
#include "stage_fixture.h"
#include "support/held_clock.h"

// Checks the hill stage's objects from outside, by running whole scene steps or by calling a
// single event function. Water tests go through Step, so the water and player interact as in a
// frame, and their results are read from the shared call and message logs. Those logs add up until
// Forget clears them, so a count covers everything since the last clearing. Rain, background and
// wave tests call one event directly, so exactly one update lies between the set-up and the check.
// Instance variables are read through typed views, with a kwl::Frame open on an instance.
void kwl_Object_obj_ghz_controller_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_ghz_controller_Draw_72(CInstance* self, CInstance* other);
void kwl_Object_obj_ghz_rain_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_ghz_wave_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_ghz_water_Draw_0(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
using game::stage::Bather;
using game::stage::GhzController;
using game::stage::GhzRain;
using game::stage::GhzWater;
using game::stage::GhzWave;
namespace obj = game::stage::object;
using kwl::Value;

// These are message numbers: the first is delivered as if from the server, the other two are
// looked for among the messages sent.
constexpr int kLightning = 67, kNetSound = 108, kHillQuickEffect = 125;
constexpr int32_t kHillFlash = 94, kAmbience = 177;
// A named array and not a literal, because it is a template argument of RecordCall and C++ does
// not accept a string literal there.
inline constexpr char kHillHurt[] = "hurt";

double HillNum(const kwl::Num& n) { return n.real(); }

struct HillCamera : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

class HillTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    // Puts a recorder in place of the hurt script, so a hit is logged as text with its arguments
    // and can be counted.
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_player_hurt", &RecordCall<kHillHurt>));
    // Takes the scene's camera if there is one, so that View moves that camera and does not add a
    // second.
    m_camera = All(obj::obj_camera).empty() ? Make(obj::obj_camera, 0, 0) : All(obj::obj_camera)[0];
  }
  // The view's top-left corner.
  void View(double x, double y) {
    kwl::Frame frame("test", m_camera, m_camera);
    HillCamera(m_camera).x = x;
    HillCamera(m_camera).y = y;
  }
  // A survivor standing at x = 1100, and water whose box starts at (x, 368):
  // 320 x 48, so at x = 1000 the survivor's feet are in it.
  CInstance* StandingSurvivor() {
    Block(0, kFloor, 4096, 64);
    CInstance* p = Spawn(kTails, 1100, kStanding);
    Step(1);
    return p;
  }
  // The top lies 32 px above the floor and the box is 48 px high, so it reaches 16 px below the
  // floor's top and holds the feet of a standing player.
  static CInstance* Water(double x) { return Make(obj::obj_ghz_water, x, kFloor - 32); }
  static void Forget() {
    Recorded().calls.clear();
    Recorded().messages.clear();
  }
  // Sound and effect are sent as a pair, so the sounds alone give the count once both totals
  // agree.
  static int Splashes() {
    EXPECT_EQ(Sent(kNetSound).size(), Sent(kHillQuickEffect).size()) << "a splash sends its sound and its effect";
    return int(Sent(kNetSound).size());
  }
  static bool InWater(CInstance* p) {
    kwl::Frame frame("test", p, p);
    return Bather(p).inWater.value().truthy();
  }
  static bool Electro(CInstance* w) {
    kwl::Frame frame("test", w, w);
    return GhzWater(w).electro.value().truthy();
  }
  CInstance* m_camera = nullptr;
};

TEST_F(HillTest, TheWaterSplashesOnceInAndOnceOutAndSlowsWhileTheFeetAreInIt) {
  CInstance* p = StandingSurvivor();
  CInstance* water = Water(1000);
  Forget();
  Step(1);
  EXPECT_TRUE(InWater(p));
  EXPECT_EQ(Splashes(), 1);
  EXPECT_EQ(Calls("effect 1100 368 872 1 false 0 0"), 1) << "on the surface above the player, once";
  EXPECT_EQ(Calls("slow 0.5"), 1);
  Step(5);
  EXPECT_EQ(Splashes(), 1) << "staying in makes no splash";
  EXPECT_EQ(Calls("slow 0.5"), 6) << "the slow is renewed every step in the water";
  EXPECT_EQ(Calls("hurt"), 0) << "calm water never hurts";
  // Moving the water and not the player keeps the player at x = 1100, and keeping the water's y
  // leaves the surface at 368. The exit effect therefore has the same text as the entry's, and its
  // count goes from 1 to 2.
  water->SetPosition(3000, water->i_y);  // the feet are out
  Step(1);
  EXPECT_FALSE(InWater(p));
  EXPECT_EQ(Splashes(), 2);
  EXPECT_EQ(Calls("effect 1100 368 872 1 false 0 0"), 2) << "the exit splash at the same water's surface";
  Step(3);
  EXPECT_EQ(Splashes(), 2);
  EXPECT_EQ(Calls("slow 0.5"), 6);
}

TEST_F(HillTest, LightningElectrifiesEveryWaterUntilTheServerCallsItOff) {
  CInstance* p = StandingSurvivor();
  CInstance* under = Water(1000);
  // This step takes the entry splash, which Forget then drops, so a later splash would be a new
  // one.
  Step(1);
  Forget();
  struct Case {
    std::vector<int> message;
    bool electro;
    int flashes;
  };
  // A leading 1 or a last value of 2 must change nothing. Below, a last value of 0 switches the
  // current on and 1 switches it off.
  const Case ignored[] = {{{1, kLightning, 0}, false, 0}, {{0, kLightning, 2}, false, 0}};
  for (const Case& c : ignored) {
    Deliver(c.message);
    EXPECT_EQ(Electro(under), c.electro);
    EXPECT_EQ(All(kHillFlash).size(), size_t(c.flashes));
  }
  Step(1);
  EXPECT_EQ(Calls("hurt"), 0);

  // Stands away from the player, to show that the message reaches water nobody touches.
  CInstance* far = Water(3000);
  Deliver({0, kLightning, 0});
  EXPECT_TRUE(Electro(under));
  EXPECT_TRUE(Electro(far));
  EXPECT_EQ(All(kHillFlash).size(), 1u) << "the screen flashes";
  // The far water would splash the player out and in every step (see below).
  kwl::Call(kwl::kFn<"instance_destroy">, Value(double(far->i_id)));
  // Only the messages are cleared. The hurt calls keep adding up: 1 after this step, 3 after two
  // more, 4 after the player turns.
  Recorded().messages.clear();
  Step(1);
  EXPECT_EQ(Calls("hurt 20 -4 undefined undefined undefined undefined"), 1)
      << "pushed against the way it faces (right)";
  EXPECT_EQ(Splashes(), 0) << "already in: no new splash";
  Step(2);
  EXPECT_EQ(Calls("hurt"), 3) << "every step in electrified water";
  {
    kwl::Frame frame("test", p, p);
    p->SetImageXScale(-1);
  }
  Step(1);
  // The space after the 4 ends the number, so a longer one such as 40 would not match.
  EXPECT_EQ(Calls("hurt 20 4 "), 1) << "facing left, pushed right";

  Deliver({0, kLightning, 1});
  EXPECT_FALSE(Electro(under));
  Step(3);
  EXPECT_EQ(Calls("hurt"), 4) << "over at the next step";
}

// Both waters work on the one inWater flag of the player. In a step the far water clears it with a
// splash and the near one sets it with another, so two steps give 2 x 2 = 4 splashes, but only the
// near water's 2 slows.
TEST_F(HillTest, AWaterTheFeetAreNotInSplashesThemOutEvenWhileTheyAreInAnother) {
  CInstance* p = StandingSurvivor();
  Water(1000);
  Water(3000);
  Step(1);
  Forget();
  Step(2);
  EXPECT_EQ(Splashes(), 4) << "each step: out by the other water, in again by this one";
  EXPECT_EQ(Calls("slow 0.5"), 2);
  (void)p;
}

TEST_F(HillTest, WithoutALocalPlayerTheWaterDoesNothingAndOutOfItNoSplash) {
  CInstance* water = Water(1000);
  Deliver({0, kLightning, 0});
  // Comes after the lightning message, so that anything its handling logged is not blamed on the
  // steps.
  Forget();
  Step(3);
  EXPECT_TRUE(Recorded().calls.empty());
  EXPECT_TRUE(Recorded().messages.empty());
  ClearScene();
  water = Water(3000);
  (void)water;
  CInstance* p = StandingSurvivor();
  Forget();
  Step(2);
  {
    kwl::Frame frame("test", p, p);
    // Tells a flag that exists and is false from one that was never set on the player.
    EXPECT_TRUE(kwl::Call(kwl::kFn<"variable_instance_exists">, Value(double(p->i_id)), "inWater").truthy());
  }
  EXPECT_FALSE(InWater(p));
  EXPECT_EQ(Splashes(), 0);
  EXPECT_EQ(Calls("slow"), 0);
}

TEST_F(HillTest, CalmWaterIsInvisibleAndElectrifiedWaterIsStripsFromTheRoomsLeftEdge) {
  CInstance* water = Water(1000);  // 320 px wide: 320 / 97 + 1 strips, rounded up
  kwl::Frame frame("test", water, water);
  const DrawRecorder drawn;
  kwl_Object_obj_ghz_water_Draw_0(water, water);
  // Nothing is recorded for the calm draw, so the recorder needs no clearing before the second
  // one.
  EXPECT_TRUE(DrawRecorder::Drawn().empty());
  GhzWater(water).electro = true;
  // Holds the time still, so the expected frame is exact: 123456 / 45 is about 2743.47, not
  // wrapped to the sprite's length.
  testsupport::HeldClock clock;
  clock.SetMilliseconds(123456);
  kwl_Object_obj_ghz_water_Draw_0(water, water);
  const auto strips = DrawRecorder::Of(428);
  ASSERT_EQ(strips.size(), 5u);
  for (size_t i = 0; i < strips.size(); ++i) {
    // The strips start at 0, 97, 194, 291 and 388, although the water itself stands at x = 1000.
    EXPECT_EQ(strips[i].x, 97.0 * double(i));
    EXPECT_EQ(strips[i].y, kFloor - 32);
    EXPECT_NEAR(strips[i].frame, 123456.0 / 45, 1e-3) << "a frame every 45 ms of the clock";
  }
}

TEST_F(HillTest, TheControllerRainsTenDropsAStepAroundTheViewAndFourWhenOptimized) {
  kwl::Frame frame("test", nullptr, nullptr);
  // Silenced first, so that the check below can only pass if creating the controller starts the
  // loop.
  kwl::audio_stop_sound(kwl::SoundRef(kAmbience));
  View(500, 200);
  CInstance* c = Make(obj::obj_ghz_controller, 0, 0);
  EXPECT_TRUE(kwl::audio_is_playing(kwl::SoundRef(kAmbience))) << "the ambient loop starts with the controller";
  struct Case {
    double optimize;
    int top, side;
  };
  for (const Case& k : {Case{0, 6, 4}, Case{1, 2, 2}}) {
    SCOPED_TRACE(k.optimize);
    // Removes the drops of the case before, so the counts belong to one step of this one: 6 + 4 =
    // 10, then 2 + 2 = 4.
    kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(obj::obj_ghz_rain));
    {
      kwl::Frame self("test", c, c);
      GhzController(c).optimize = k.optimize;
    }
    // Called directly and not through Step, so the drops are still where they were created when
    // they are measured.
    kwl_Object_obj_ghz_controller_Step_0(c, c);
    int top = 0, side = 0;
    for (CInstance* drop : All(obj::obj_ghz_rain)) {
      const double x = drop->i_x, y = drop->i_y;
      EXPECT_EQ(drop->i_depth, -200);
      // Drops from above start one pixel over the view's top, 200 - 1. The others start 481 px
      // right of its left edge, at 981.
      if (y == 199) {
        ++top;
        EXPECT_GE(x, 500 - 120);
        EXPECT_LE(x, 500 + 560);
      } else {
        ++side;
        EXPECT_EQ(x, 981);
        EXPECT_GE(y, 200 - 120);
        EXPECT_LE(y, 200 + 350);
      }
    }
    EXPECT_EQ(top, k.top);
    EXPECT_EQ(side, k.side);
  }
}

TEST_F(HillTest, TheBackgroundStaysWithTheViewAndSlidesLeftAPixelAFrame) {
  kwl::Frame frame("test", nullptr, nullptr);
  View(300, 120);
  CInstance* c = Make(obj::obj_ghz_controller, 0, 0);
  const Value lay = kwl::Call(kwl::kFn<"layer_get_id">, "Background");
  ASSERT_GE(HillNum(lay.num()), 0) << "the map has the layer";
  {
    kwl::Frame self("test", c, c);
    EXPECT_TRUE(Equal(GhzController(c).lay.value(), lay));
  }
  kwl_Object_obj_ghz_controller_Draw_72(c, c);
  kwl_Object_obj_ghz_controller_Draw_72(c, c);
  // Two draws have slid the layer two pixels: 300 - 2 = 298. The slide survives the view's move
  // below, where the third draw gives 400 - 3 = 397, while y simply follows the view.
  EXPECT_EQ(HillNum(kwl::Call(kwl::kFn<"layer_get_x">, lay).num()), 298);
  EXPECT_EQ(HillNum(kwl::Call(kwl::kFn<"layer_get_y">, lay).num()), 120);
  View(400, 50);
  kwl_Object_obj_ghz_controller_Draw_72(c, c);
  EXPECT_EQ(HillNum(kwl::Call(kwl::kFn<"layer_get_x">, lay).num()), 397);
  EXPECT_EQ(HillNum(kwl::Call(kwl::kFn<"layer_get_y">, lay).num()), 50);
}

TEST_F(HillTest, ADropFallsDownAndLeftAndGoes310PixelsBelowTheViewsTop) {
  kwl::Frame frame("test", nullptr, nullptr);
  View(0, 100);
  // The speed differs from drop to drop, so twenty are made and each is checked against the range.
  for (int k = 0; k < 20; ++k) {
    CInstance* drop = Make(obj::obj_ghz_rain, 200, 150);
    kwl::Frame self("test", drop, drop);
    const GhzRain rain(drop);
    EXPECT_GE(HillNum(rain.spd), -1);
    EXPECT_LE(HillNum(rain.spd), 0);
    EXPECT_EQ(HillNum(rain.alarm[0].value().num()), 90);
  }
  kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(obj::obj_ghz_rain));
  // A drop moves 5 + spd down and 3 + spd left in a step, and is gone once its new y reaches viewY
  // + 310. From y = 406 at spd -1 it comes to 410, which is the limit for a view at 100 but not
  // for one at 300.
  struct Case {
    double viewY, y, spd;
    double x2, y2;
    bool lives;
  };
  const Case cases[] = {
      {100, 150, -0.5, 197.5, 154.5, true},  // 4.5 down, 2.5 left
      {100, 150, 0, 197, 155, true},         // the fastest: 5 down, 3 left
      {100, 150, -1, 198, 154, true},        // the slowest: 4 down, 2 left
      {100, 405, -0.5, 197.5, 409.5, true},  // just above 310 below the view's top
      {100, 406, -1, 198, 410, false},       // at it: gone
      {300, 406, -1, 198, 410, true},        // the view went down with it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    View(0, c.viewY);
    CInstance* drop = Make(obj::obj_ghz_rain, 200, c.y);
    kwl::Frame self("test", drop, drop);
    // Replaces the speed the drop was created with, which would make the expected position
    // unknown.
    GhzRain(drop).spd = c.spd;
    kwl_Object_obj_ghz_rain_Step_0(drop, drop);
    EXPECT_EQ(kwl::instance_exists(Value(double(drop->i_id))), c.lives);
    // The position is read only if the drop is expected to survive the step.
    if (c.lives) {
      EXPECT_DOUBLE_EQ(drop->i_x, c.x2);
      EXPECT_DOUBLE_EQ(drop->i_y, c.y2);
    }
  }
}

TEST_F(HillTest, AWaveBobsTwoPixelsAboutWhereItWasPlacedInPhaseWithTheClock) {
  kwl::Frame frame("test", nullptr, nullptr);
  CInstance* wave = Make(obj::obj_ghz_wave, 640, 300);
  kwl::Frame self("test", wave, wave);
  EXPECT_EQ(HillNum(GhzWave(wave).sY), 300);
  testsupport::HeldClock clock;
  // The height comes from the clock and does not build up from step to step, so the times may
  // jump. At 392 the sine is near its peak and y is about 302; at 785 it is near zero and y is
  // back at about 300.
  for (double t : {0.0, 100.0, 392.0, 785.0, 60001.0}) {
    SCOPED_TRACE(t);
    clock.SetMilliseconds(t);
    kwl_Object_obj_ghz_wave_Step_0(wave, wave);
    EXPECT_NEAR(wave->i_y, 300 + 2 * std::sin(t / 250), 1e-4);
    EXPECT_LE(std::abs(wave->i_y - 300), 2 + 1e-4);
  }
}

}  // namespace
