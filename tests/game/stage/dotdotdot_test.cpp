// DotDotDot's floors and stairs on the real data file: the controller swaps
// the background through a fade for the zone its probe point is in (the
// lowest zone first, one change at a time), crossfades the music, fades the
// darkness overlay and gives the player its pace back each begin step; the
// stairs cap the speed at 7 and slow the running animation.
#include "../draw_recorder.h"
#include "stage_fixture.h"

void kwl_Object_obj_dotdotdot_i_Step_1(CInstance* self, CInstance* other);
void kwl_Object_obj_dotdotdot_i_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_dotdotdot_shitladder_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_dotdotdot_shitladder_Draw_72(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int32_t kController = 61, kStairs = 63, kFloor1 = 69, kFloor2 = 70, kFloor3 = 71;

double DotdotdotNum(const kwl::Num& n) { return n.real(); }

struct DotDotDotThing : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"fade"> fade{*this};
  Field<"fadeB"> fadeB{*this};
  Field<"bgnew"> bgnew{*this};
  Field<"state"> state{*this};
  Field<"BG"> BG{*this};
  Field<"fade2"> fade2{*this};
  Field<"fade3"> fade3{*this};
  Field<"depth"> depth{*this};
  Field<"coll"> coll{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_yscale"> image_yscale{*this};
  Field<"isSlow"> isSlow{*this};
  Field<"maxHSpeed"> maxHSpeed{*this};
  Field<"acc"> acc{*this};
  Field<"xspd"> xspd{*this};
  Field<"gspd"> gspd{*this};
  Field<"image_speed"> image_speed{*this};
};

// Records the music gain changes (sound, gain, milliseconds) for its life.
class GainRecorder {
 public:
  GainRecorder() {
    const char* found = nullptr;
    int32_t argc = 0;
    Function_GetBuiltin(Function_FindBuiltin("audio_sound_gain"), &found, &m_saved, &argc);
    Function_Replace("audio_sound_gain", &Record);
    Calls().clear();
  }
  ~GainRecorder() { Function_Replace("audio_sound_gain", m_saved); }
  static std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
  }

 private:
  static void Record(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    std::string call;
    for (int i = 0; i < argc; ++i) call += (i ? " " : "") + ArgText(&args[i]);
    Calls().push_back(call);
  }
  BuiltinFn m_saved = nullptr;
};

double Gain(int sound) { return DotdotdotNum(kwl::Call(kwl::kFn<"audio_sound_get_gain">, kwl::SoundRef(sound)).num()); }

class DotDotDotTest : public StageTest {
 protected:
  // A zone of that object covering the square of side 64 at (x, y).
  void Zone(int32_t object, double x, double y) {
    const DotDotDotThing zone(Make(object, x, y));
    zone.image_xscale = 4;
    zone.image_yscale = 4;
  }
  double Shown() {
    return DotdotdotNum(kwl::Call(kwl::kFn<"layer_background_get_sprite">, DotDotDotThing(m_controller).BG.value()).num());
  }
  // The camera whose probe point (x + 213.5, y + 120) is at (px, py).
  void Probe(double px, double py) {
    if (m_camera == nullptr) m_camera = Make(obj::obj_camera, 0, 0);
    DotDotDotThing(m_camera).x = px - 213.5;
    DotDotDotThing(m_camera).y = py - 120;
  }
  // The controller, with the "Background" layer its map has (the scene's room
  // has none): a background element showing another map's backdrop.
  CInstance* MakeController() {
    kwl::Frame frame("test", nullptr, nullptr);
    const Value layer = kwl::Call(kwl::kFn<"layer_create">, 1030, "Background");
    kwl::Call(kwl::kFn<"layer_background_create">, layer, kwl::SpriteRef(28));
    return Make(kController, 0, 0);
  }
  CInstance* m_controller = nullptr;
  CInstance* m_camera = nullptr;
};

TEST_F(DotDotDotTest, TheControllerStartsBothLoopsAndFadesTheFirstBackgroundIn) {
  m_controller = MakeController();
  const DotDotDotThing c(m_controller);
  EXPECT_EQ(DotdotdotNum(c.depth), -999);
  EXPECT_EQ(DotdotdotNum(c.bgnew), 19);
  EXPECT_TRUE(c.state.value().truthy());
  EXPECT_TRUE(kwl::audio_is_playing(kwl::SoundRef(10)));
  EXPECT_TRUE(kwl::audio_is_playing(kwl::SoundRef(11)));
  EXPECT_EQ(Gain(10), 1);
  EXPECT_EQ(Gain(11), 0);
  Step(5);  // no camera: nothing moves
  EXPECT_EQ(DotdotdotNum(c.fade), 0);
  Probe(100, 100);  // in no zone
  Step(1);
  EXPECT_EQ(Shown(), 19);
  EXPECT_FALSE(c.state.value().truthy());
  EXPECT_NEAR(DotdotdotNum(c.fade), 0.05, 1e-9);
  EXPECT_EQ(DotdotdotNum(c.x), 100);
  EXPECT_EQ(DotdotdotNum(c.y), 100);
  Step(19);
  EXPECT_NEAR(DotdotdotNum(c.fade), 1, 1e-9);
  EXPECT_TRUE(kwl::Equal(kwl::Call(kwl::kFn<"layer_background_get_alpha">, c.BG.value()), c.fade.value()));
}

TEST_F(DotDotDotTest, AZoneChangesTheBackgroundOnceAndTheLowestZoneWins) {
  m_controller = MakeController();
  const DotDotDotThing c(m_controller);
  Probe(100, 100);
  Step(21);  // the first background is in and settled
  ASSERT_FALSE(c.fadeB.value().truthy());
  GainRecorder gains;
  // The probe in both the middle and the lowest zone: the lowest.
  Zone(kFloor2, 500, 500);
  Zone(kFloor3, 500, 500);
  Probe(510, 510);
  Step(1);
  EXPECT_TRUE(c.fadeB.value().truthy());
  EXPECT_EQ(DotdotdotNum(c.bgnew), 21);
  EXPECT_EQ(GainRecorder::Calls(), (std::vector<std::string>{"11 1 2000", "10 0 2000"}));
  // Fading out (the swap on the 21st step), fading in (20 steps): a zone
  // entered meanwhile waits, and the zone already shown starts nothing.
  Zone(kFloor1, 700, 700);
  Probe(710, 710);
  Step(20);
  EXPECT_EQ(Shown(), 19);
  Step(1);
  EXPECT_EQ(Shown(), 21);
  Step(19);
  EXPECT_NEAR(DotdotdotNum(c.fade), 1, 1e-9);
  EXPECT_EQ(DotdotdotNum(c.bgnew), 21);
  EXPECT_EQ(GainRecorder::Calls().size(), 2u);
  Step(1);  // settled: the waiting zone is taken now
  EXPECT_EQ(DotdotdotNum(c.bgnew), 19);
  EXPECT_EQ(GainRecorder::Calls().size(), 4u);
  EXPECT_EQ(GainRecorder::Calls()[2], "11 0 2000");
  EXPECT_EQ(GainRecorder::Calls()[3], "10 1 2000");
}

TEST_F(DotDotDotTest, TheMiddleZoneLeavesTheMusicAlone) {
  m_controller = MakeController();
  Zone(kFloor2, 500, 500);
  Probe(100, 100);
  Step(21);
  GainRecorder gains;
  Probe(510, 510);
  Step(1);
  EXPECT_EQ(DotdotdotNum(DotDotDotThing(m_controller).bgnew), 20);
  EXPECT_TRUE(GainRecorder::Calls().empty());
}

TEST_F(DotDotDotTest, TheOverlayFollowsTheFloorAtAFortiethAFrame) {
  m_controller = MakeController();
  const DotDotDotThing c(m_controller);
  DrawRecorder recorder;
  c.bgnew = kwl::SpriteRef(20);
  for (int f = 0; f < 40; ++f) kwl_Object_obj_dotdotdot_i_Draw_64(m_controller, m_controller);
  EXPECT_NEAR(DotdotdotNum(c.fade2), 1, 1e-9);
  EXPECT_EQ(DotdotdotNum(c.fade3), 0);
  const auto drawn = DrawRecorder::Of(799);
  ASSERT_EQ(drawn.size(), 80u);
  EXPECT_EQ(drawn[0].frame, 0);
  EXPECT_NEAR(drawn[0].alpha, 0.025, 1e-9);
  EXPECT_EQ(drawn[1].frame, 1);
  EXPECT_EQ(drawn[1].alpha, 0);
  c.bgnew = kwl::SpriteRef(21);
  for (int f = 0; f < 40; ++f) kwl_Object_obj_dotdotdot_i_Draw_64(m_controller, m_controller);
  EXPECT_NEAR(DotdotdotNum(c.fade2), 0, 1e-9);
  EXPECT_NEAR(DotdotdotNum(c.fade3), 1, 1e-9);
}

TEST_F(DotDotDotTest, EachBeginStepGivesThePlayerItsCharactersPaceUnlessSlowed) {
  struct Case {
    Character who;
    double top, acc;
  };
  const Case cases[] = {{kExetior, 12, 0.056875}, {kTails, 11, 0.046875}, {kKnux, 11, 0.046835},
                        {kEgg, 9, 0.045835},      {kAmy, 11, 0.046875},   {kSally, 11, 0.046875}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.who));
    ClearScene();
    m_controller = MakeController();
    const DotDotDotThing p(StandOnFloor(c.who, 300));
    p.isSlow = false;
    p.maxHSpeed = 7;
    p.acc = 0.01;
    kwl_Object_obj_dotdotdot_i_Step_1(m_controller, m_controller);
    EXPECT_EQ(DotdotdotNum(p.maxHSpeed), c.top);
    EXPECT_EQ(DotdotdotNum(p.acc), c.acc);
    p.isSlow = true;
    p.maxHSpeed = 5;
    kwl_Object_obj_dotdotdot_i_Step_1(m_controller, m_controller);
    EXPECT_EQ(DotdotdotNum(p.maxHSpeed), 5);
  }
}

TEST_F(DotDotDotTest, TheStairsCapTheSpeedAndSlowTheRun) {
  struct Case {
    const char* what;
    double xspd, gspd;
    bool slowed;
    double xAfter, gAfter, topAfter;
  };
  const Case cases[] = {
      {"running right", 9, 9, false, 7, 7, 7},
      {"running left", -9, -3, false, -7, -7, 7},
      {"walking", 4, 4, false, 4, 4, 7},
      {"slowed", 9, 9, true, 9, 9, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    const DotDotDotThing p(StandOnFloor(kTails, 600));
    CInstance* stairs = Make(kStairs, 560, 340);
    DotDotDotThing(stairs).image_xscale = 5;
    DotDotDotThing(stairs).image_yscale = 5;
    p.xspd = c.xspd;
    p.gspd = c.gspd;
    p.isSlow = c.slowed;
    p.maxHSpeed = 11;
    kwl_Object_obj_dotdotdot_shitladder_Step_0(stairs, stairs);
    EXPECT_TRUE(DotDotDotThing(stairs).coll.value().truthy());
    EXPECT_EQ(DotdotdotNum(p.xspd), c.xAfter);
    EXPECT_EQ(DotdotdotNum(p.gspd), c.gAfter);
    EXPECT_EQ(DotdotdotNum(p.maxHSpeed), c.topAfter);
    // The run's animation at 1 / 2.5, only while running.
    struct State : kwl::View {
      using View::View;
      Field<"state"> state{*this};
    };
    State(player()).state = 1;
    p.image_speed = 1;
    kwl_Object_obj_dotdotdot_shitladder_Draw_72(stairs, stairs);
    EXPECT_NEAR(DotdotdotNum(p.image_speed), 0.4, 1e-6);  // a builtin float
    State(player()).state = 0;
    p.image_speed = 1;
    kwl_Object_obj_dotdotdot_shitladder_Draw_72(stairs, stairs);
    EXPECT_EQ(DotdotdotNum(p.image_speed), 1);
  }
  // Off the stairs: nothing capped, and the flag drops.
  ClearScene();
  const DotDotDotThing p(StandOnFloor(kTails, 600));
  CInstance* stairs = Make(kStairs, 100, 100);
  DotDotDotThing(stairs).coll = true;
  p.xspd = 9;
  kwl_Object_obj_dotdotdot_shitladder_Step_0(stairs, stairs);
  EXPECT_FALSE(DotDotDotThing(stairs).coll.value().truthy());
  EXPECT_EQ(DotdotdotNum(p.xspd), 9);
}

}  // namespace
