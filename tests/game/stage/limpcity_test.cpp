// LimpCity's chains and circuits on the real data file: a link circles its
// anchor at its range and tilts with it (the standing kind turned over), a
// hanging link takes its anchor from the lower end of the link it names, and
// the server's message 51 switches every circuit, which then flickers and
// hurts the local player on contact, and sounds the switch at the map's
// circuit emitters.
#include "game/stage/limpcity.h"
#include "game/hud/sound.h"
#include "stage_fixture.h"
#include "support/held_clock.h"

#include <utility>

void kwl_Object_obj_limpcity_eyechain_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_limpcity_eyechain2_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_limpcity_eyechain_Step_2(CInstance* self, CInstance* other);
void kwl_Object_obj_limpcity_echain1_Step_0(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
using game::stage::ChainLink;
using game::stage::Circuit;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int kCircuits = 51;
constexpr int32_t kOn = 94, kOff = 93;
inline constexpr char kHurt[] = "hurt";
constexpr double kPi = 3.14159265358979323846;

double LimpcityNum(const kwl::Num& n) { return n.real(); }

class LimpCityTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_player_hurt", &RecordCall<kHurt>));
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
  }
};

TEST_F(LimpCityTest, ALinkCirclesItsAnchorAtItsRangeAndTiltsWithIt) {
  struct Case {
    int32_t kind;
    void (*step)(CInstance*, CInstance*);
    double turned;
  };
  for (const Case& c : {Case{obj::obj_limpcity_eyechain, &kwl_Object_obj_limpcity_eyechain_Step_0, 0},
                        Case{obj::obj_limpcity_eyechain2, &kwl_Object_obj_limpcity_eyechain2_Step_0, 180}}) {
    SCOPED_TRACE(c.turned);
    CInstance* link = Make(c.kind, 500, 200);
    kwl::Frame frame("test", link, link);
    const ChainLink l(link);
    EXPECT_EQ(LimpcityNum(l.depth), 101) << "before the room's code gives the range";
    l.range = 1.5;
    l.tid = 3;  // the standing kind never hangs
    testsupport::HeldClock clock;
    for (double t : {0.0, 157.0, 314.0, 471.0, 90000.0}) {
      SCOPED_TRACE(t);
      clock.SetMilliseconds(t);
      const double s = t / 200;
      c.step(link, link);
      EXPECT_NEAR(link->i_x, 500 + 1.5 * std::sin(s), 1e-3);
      EXPECT_NEAR(link->i_y, 200 + 1.5 * std::cos(s), 1e-3);
      EXPECT_NEAR(std::hypot(link->i_x - 500, link->i_y - 200), 1.5, 1e-4);
      const double angle = LimpcityNum(l.image_angle);
      EXPECT_NEAR(angle, c.turned + 12 * std::sin(s), 1e-3);
      EXPECT_LE(std::abs(angle - c.turned), 12 + 1e-6);
    }
  }
}

TEST_F(LimpCityTest, AHangingLinkTakesItsAnchorFromTheLowerEndOfTheLinkItNames) {
  CInstance* upper = Make(obj::obj_limpcity_eyechain, 500, 200);
  CInstance* lower = Make(obj::obj_limpcity_eyechain, 700, 300);
  CInstance* lost = Make(obj::obj_limpcity_eyechain, 900, 300);
  kwl::Frame frame("test", nullptr, nullptr);
  ChainLink(upper).sid = 1;
  ChainLink(upper).image_angle = 10;
  ChainLink(lower).tid = 1;
  ChainLink(lost).tid = 7;  // no such link
  kwl_Object_obj_limpcity_eyechain_Step_2(lower, lower);
  kwl_Object_obj_limpcity_eyechain_Step_2(lost, lost);
  // The link is 6 x 20: its lower end, turned by 10 degrees.
  const double a = 10 * kPi / 180;
  EXPECT_NEAR(LimpcityNum(ChainLink(lower).oX), 500 + 20 * std::sin(a) - 3 - 2, 1e-4);
  EXPECT_NEAR(LimpcityNum(ChainLink(lower).oY), 200 + 20 * std::cos(a) - 2, 1e-4);
  EXPECT_EQ(LimpcityNum(ChainLink(lost).oX), 900);
  EXPECT_EQ(LimpcityNum(ChainLink(lost).oY), 300);
  EXPECT_EQ(LimpcityNum(ChainLink(upper).oX), 500) << "the top link keeps its own anchor";
}

TEST_F(LimpCityTest, TheServerSwitchesEveryCircuitWhichThenFlickersAndHurtsOnContact) {
  Block(0, kFloor, 4096, 64);
  CInstance* p = Spawn(kTails, 1100, kStanding);
  Step(1);
  CInstance* touched = Make(obj::obj_limpcity_echain1, 1080, kStanding - 8);
  CInstance* far = Make(obj::obj_limpcity_echain1, 3000, kStanding - 8);
  CInstance* emitter = Make(game::sound::obj_soundemitter, 1200, 300);
  kwl::Frame frame("test", emitter, emitter);
  const game::sound::SoundEmitter e(emitter);
  e.stype = 1;
  e.emitter = kwl::Call(kwl::kFn<"audio_emitter_create">);
  struct Case {
    std::vector<int> message;
    bool active;
    int32_t sound;  // -1: none
  };
  const Case cases[] = {{{1, kCircuits, 1}, false, -1},
                        {{0, kCircuits, 1}, true, kOn},
                        {{0, kCircuits, 0}, false, kOff},
                        {{0, kCircuits, 1}, true, kOn},
                        {{0, kCircuits, 2}, false, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message[0] * 100 + c.message[2]);
    kwl::audio_stop_sound(kwl::SoundRef(kOn));
    kwl::audio_stop_sound(kwl::SoundRef(kOff));
    Deliver(c.message);
    for (CInstance* i : {touched, far}) EXPECT_EQ(Circuit(i).active.value().truthy(), c.active);
    EXPECT_EQ(kwl::audio_is_playing(kwl::SoundRef(kOn)), c.sound == kOn);
    EXPECT_EQ(kwl::audio_is_playing(kwl::SoundRef(kOff)), c.sound == kOff);
    Recorded().calls.clear();
    testsupport::HeldClock clock;
    clock.SetMilliseconds(1050);
    kwl_Object_obj_limpcity_echain1_Step_0(touched, touched);
    kwl_Object_obj_limpcity_echain1_Step_0(far, far);
    if (c.active) {
      EXPECT_EQ(LimpcityNum(Circuit(touched).image_index), 1);
      // A frame every 50 ms of the clock, two frames in turn.
      const std::pair<double, double> frames[] = {{1099, 1}, {1100, 0}, {1149, 0}, {1150, 1}, {1200, 0}};
      for (const auto& [t, shown] : frames) {
        SCOPED_TRACE(t);
        clock.SetMilliseconds(t);
        Circuit(far).active = true;
        kwl_Object_obj_limpcity_echain1_Step_0(far, far);
        EXPECT_EQ(LimpcityNum(Circuit(far).image_index), shown);
      }
    } else {
      EXPECT_EQ(LimpcityNum(Circuit(touched).image_index), 0);
    }
    EXPECT_EQ(Calls("hurt 20 -4 undefined undefined undefined undefined"), c.active ? 1 : 0)
        << "only the touched circuit, only while on";
  }
  (void)p;
}

// Emitters of the circuits' kind on another map answer that map's own hazard:
// without a circuit in the room the message sounds nothing.
TEST_F(LimpCityTest, WithoutACircuitTheSwitchIsNotHeard) {
  CInstance* emitter = Make(game::sound::obj_soundemitter, 1200, 300);
  kwl::Frame frame("test", emitter, emitter);
  const game::sound::SoundEmitter e(emitter);
  e.stype = 1;
  e.emitter = kwl::Call(kwl::kFn<"audio_emitter_create">);
  for (int state : {1, 0}) {
    SCOPED_TRACE(state);
    Deliver({0, kCircuits, state});
    EXPECT_FALSE(kwl::audio_is_playing(kwl::SoundRef(kOn)));
    EXPECT_FALSE(kwl::audio_is_playing(kwl::SoundRef(kOff)));
  }
}

}  // namespace
