// Survivor 1's tail: where the survivor's state puts it (edge, standing or
// emoting, jumping or rolling, hidden otherwise), its sprite in either form,
// its angle in the air, its depth behind the survivor, its transparency, its
// end with the survivor, and its drawing in the local player's palette.
#include <functional>
#include <string>
#include <vector>

#include "../game_device.h"
#include "../scene.h"
#include "game/survivors/survivor.h"
#include "runtime/run/instance_create.h"
#include "runtime/script/exception.h"
#include "runtime/value/instance.h"

// Declared outside the unnamed namespace, since inside it these would name different, file-local
// functions. Calling the events directly keeps the survivor's own step from overwriting the state
// that a test has just set.
void kwl_Object_obj_tails_tail_Step_2(CInstance* self, CInstance* other);
void kwl_Object_obj_tails_tail_Draw_72(CInstance* self, CInstance* other);
void kwl_Object_obj_tails_tail_Draw_0(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
using kwl::Value;

constexpr int32_t kTailObject = 271;

struct Tail : kwl::View {
  using View::View;
  Field<"visible"> visible{*this};
  Field<"image_angle"> image_angle{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"depth"> depth{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Owner : game::Survivor {
  using Survivor::Survivor;
  Field<"sprite_index"> sprite_index{*this};
  Field<"depth"> depth{*this};
  Field<"image_alpha"> image_alpha{*this};
};

// Runs one of the tail's events, failing the test on a script error.
void RunEvent(void (*event)(CInstance*, CInstance*), CInstance* tail) {
  // A script error becomes a test failure instead of ending the test, so the checks after the call
  // still run and show how far the event came.
  try {
    event(tail, tail);
  } catch (QkKwLException&) {
    ADD_FAILURE() << "script error in the tail";
  }
}

class TailTest : public SceneTest {
 protected:
  // A survivor at (500, 300) as its own events left it, and its tail.
  void Make() {
    // The tail is looked up by its object index, so the old scene has to go first or the lookup
    // could find the tail of an earlier case.
    ClearScene();
    m_owner = Spawn(kTails, 500, 300);
    m_tail = Instance_Resolve(kTailObject);
    ASSERT_NE(m_tail, nullptr) << "the survivor makes its tail";
    const Owner t(m_owner);
    // A neutral base: standing, facing right, normal form, and a sprite that is not one of the
    // hurt ones (843 and 337). Each case changes what it needs after this, so Make() must run
    // before the case's own settings.
    t.state = 0;
    t.emotion = false;
    t.image_xscale = 1;
    t.edgeDir = 1;
    t.revivalTimes = 0;
    t.sprite_index = kwl::SpriteRef(844);
    t.depth = 10;
  }
  CInstance* m_owner = nullptr;
  CInstance* m_tail = nullptr;
};

TEST_F(TailTest, TheSurvivorsStatePlacesTheTail) {
  struct Case {
    const char* what;
    std::function<void(const Owner&)> set;
    bool visible;
    // Offsets from the survivor at (500, 300). Standing gives 2 * facing and 4, an edge gives 4 *
    // edgeDir and 8, and a jump or roll gives 0 and 6; a hidden tail sits on the survivor.
    double dx, dy, xscale;
    // -1 means that the sprite is not compared, as for the hidden tails.
    int32_t sprite;
    // The angles fit the negated atan2 of vertical over horizontal speed, in degrees. Straight up,
    // (0, -5), gives 90 and left, (-3, 0), gives -180. On the ground gspd replaces xspd: the roll
    // has gspd 0 and yspd 5, so -90, where its xspd of 5 would give -45.
    double angle;
  };
  const Case cases[] = {
      {"standing, facing left", [](auto& t) { t.image_xscale = -1; }, true, -2, 4, -1, 851, 0},
      {"standing, facing right", [](auto&) {}, true, 2, 4, 1, 851, 0},
      {"looking up, exe form", [](auto& t) { t.state = 7; t.revivalTimes = 2; }, true, 2, 4, 1, 345, 0},
      {"looking down", [](auto& t) { t.state = 8; t.image_xscale = -1; }, true, -2, 4, -1, 851, 0},
      {"on an edge, whatever the facing", [](auto& t) { t.state = 13; t.edgeDir = -1; }, true, -4, 8, -1, 850, 0},
      {"on an edge, exe form", [](auto& t) { t.state = 13; t.revivalTimes = 3; }, true, 4, 8, 1, 344, 0},
      {"an edge wins over an emote", [](auto& t) { t.state = 13; t.emotion = true; t.edgeDir = -1; }, true, -4, 8, -1,
       850, 0},
      {"jumping straight up", [](auto& t) { t.state = 3; t.isGrounded = false; t.xspd = 0; t.yspd = -5; }, true, 0, 6,
       1, 850, 90},
      {"moving left in the air", [](auto& t) { t.state = 3; t.isGrounded = false; t.xspd = -3; t.yspd = 0; }, true, 0, 6,
       1, 850, -180},
      {"rolling uses the ground speed",
       [](auto& t) { t.state = 12; t.isGrounded = true; t.gspd = 0; t.xspd = 5; t.yspd = 5; t.revivalTimes = 2; }, true,
       0, 6, 1, 344, -90},
      {"an emote while falling", [](auto& t) { t.state = 4; t.emotion = true; t.image_xscale = -1; }, true, -2, 4, -1,
       851, 0},
      {"hurt", [](auto& t) { t.state = 5; t.emotion = true; t.sprite_index = kwl::SpriteRef(843); }, false, 0, 0, 1,
       -1, 0},
      {"hurt, exe form", [](auto& t) { t.state = 0; t.sprite_index = kwl::SpriteRef(337); }, false, 0, 0, 1, -1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Make();
    const Owner t(m_owner);
    k.set(t);
    const Tail tail(m_tail);
    // Gives the tail a known facing, since the rows in the air and the hidden ones expect 1
    // whatever it had before.
    tail.image_xscale = 1;
    RunEvent(kwl_Object_obj_tails_tail_Step_2, m_tail);
    EXPECT_EQ(bool(tail.visible), k.visible);
    EXPECT_EQ(Num(tail.x), 500 + k.dx);
    EXPECT_EQ(Num(tail.y), 300 + k.dy);
    // One more than the survivor's depth of 10, which draws the tail behind; this holds for hidden
    // tails too.
    EXPECT_EQ(Num(tail.depth), 11);
    EXPECT_NEAR(Num(tail.image_speed), 0.2, 1e-6);
    EXPECT_EQ(Num(tail.image_xscale), k.xscale);
    EXPECT_NEAR(Num(tail.image_angle), k.angle, 1e-4);
    if (k.sprite >= 0) {
      EXPECT_EQ(tail.sprite_index, kwl::SpriteRef(k.sprite));
    }
  }
}

TEST_F(TailTest, OtherStatesHideTheTail) {
  // State 4 is in this list although the table above shows a tail in it: there an emote was on,
  // and Make() turns the emote off.
  for (int state : {1, 2, 4, 6, 9, 10, 11, 14, 15, 16}) {
    SCOPED_TRACE(state);
    Make();
    const Owner t(m_owner);
    t.state = state;
    t.xspd = 2;
    const Tail tail(m_tail);
    // Both start at the opposite of what is expected, so the event has to change them and cannot
    // pass by leaving them alone.
    tail.visible = true;
    tail.image_angle = 30;
    RunEvent(kwl_Object_obj_tails_tail_Step_2, m_tail);
    EXPECT_FALSE(tail.visible);
    EXPECT_EQ(Num(tail.image_angle), 0);
    EXPECT_EQ(Num(tail.x), 500) << "it follows the survivor while hidden";
  }
}

TEST_F(TailTest, HurtOrHidingMakesItHalfTransparent) {
  struct Case {
    double hurttime;
    bool hiding;
    double alpha;
  };
  // Without hurt time or hiding the survivor's own 0.75 is carried over. Either one puts exactly
  // 0.5 in its place, not half of 0.75.
  const Case cases[] = {{0, false, 0.75}, {20, false, 0.5}, {0, true, 0.5}};
  for (const Case& k : cases) {
    Make();
    const Owner t(m_owner);
    t.image_alpha = 0.75;
    t.hurttime = k.hurttime;
    t.isHiding = k.hiding;
    RunEvent(kwl_Object_obj_tails_tail_Draw_72, m_tail);
    EXPECT_NEAR(Num(Tail(m_tail).image_alpha), k.alpha, 1e-6);
  }
  // A survivor that is not the local player keeps its own alpha.
  Make();
  Owner(m_owner).hurttime = 20;
  // The hurt time is still 20, but with no local player it no longer counts, and the alpha the
  // survivor was spawned with is used.
  game::global.player = kwl::Noone();
  RunEvent(kwl_Object_obj_tails_tail_Draw_72, m_tail);
  EXPECT_NEAR(Num(Tail(m_tail).image_alpha), 1, 1e-6);
}

TEST_F(TailTest, ItFollowsItsSurvivorAndEndsWithIt) {
  ClearScene();
  const Owner t(StandOnFloor(kTails, 500));
  CInstance* tail = Instance_Resolve(kTailObject);
  ASSERT_NE(tail, nullptr);
  Hold(kKeyRight);
  Step(20);
  Release(kKeyRight);
  EXPECT_GT(Num(t.x), 500);
  EXPECT_EQ(Num(Tail(tail).depth), Num(t.depth) + 1);
  // Standing after the run, the tail hangs behind the survivor.
  Step(120);
  EXPECT_EQ(Num(t.state), 0);
  EXPECT_TRUE(Tail(tail).visible);
  EXPECT_EQ(Num(Tail(tail).x), Num(t.x) + 2 * Num(t.image_xscale));
  game::global.player = kwl::Noone();
  Instance_Destroy(player());
  // The tail is not destroyed by hand; it has to notice within this one step that its survivor is
  // gone.
  Step(1);
  kwl::Frame frame("test", nullptr, nullptr);
  EXPECT_EQ(kwl::Call(kwl::kFn<"instance_number">, kwl::ObjectRef(kTailObject)).num().real(), 0);
}

// Drawn on the live device and read back in the local player's palette.
class TailDrawTest : public TailTest {
 protected:
  void SetUp() override {
    // Skips before the base set-up has run. GoogleTest still calls TearDown() after a skip, which
    // is why that one returns early and does not take down a scene that was never built.
    if (!EnsureGameDevice()) GTEST_SKIP() << "no X display";
    TailTest::SetUp();
    ResetGameDevice();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    TailTest::TearDown();
  }
  void UsePalette(int position) {
    struct Registry : kwl::View {
      Registry() : View(kwl::Place::Global()) {}
      Field<"palettes"> palettes{*this};
    };
    struct Entry : kwl::View {
      using View::View;
      Field<"from"> from{*this};
      Field<"to"> to{*this};
    };
    kwl::Frame frame("test", nullptr, nullptr);
    // The registry maps a character to an array of palettes. Key 1 is survivor 1, and position
    // picks the entry whose two colour lists become the global ones used for drawing.
    const Value entries = kwl::Call(kwl::kFn<"ds_map_find_value">, Registry().palettes.value(), 1);
    const Entry e(kwl::Place::Of(kwl::array_get(entries, position)));
    game::global.palleteFrom = e.from.value();
    game::global.palleteTo = e.to.value();
  }
};

TEST_F(TailDrawTest, TheTailIsDrawnInThePlayersPalette) {
  // The standing tails, in survivor 1's pattern colours: 9 px behind their
  // origin and 3 below lies the front tail in the body's colour (0x00A0E0),
  // which the two palettes replace.
  struct Case {
    int position;
    uint32_t bgr;
    double hurttime, alpha;
  };
  // The last row repeats the first palette with hurt time, so each channel is halved: 0xE0 = 224
  // becomes 112 and 0x96 = 150 becomes 75. This counts on black lying under the tail.
  const Case cases[] = {{0, 0x0096E0, 0, 1}, {1, 0x009CF8, 0, 1}, {0, 0x0096E0, 30, 0.5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.position);
    ResetGameDevice();
    UsePalette(k.position);
    Make();
    const Owner t(m_owner);
    t.x = 100;
    t.y = 100;
    t.hurttime = k.hurttime;
    // The order matters: the step places the tail and picks its sprite, the first draw event sets
    // its alpha, and the second draws with both.
    RunEvent(kwl_Object_obj_tails_tail_Step_2, m_tail);
    RunEvent(kwl_Object_obj_tails_tail_Draw_72, m_tail);
    RunEvent(kwl_Object_obj_tails_tail_Draw_0, m_tail);
    // Standing facing right: the tail's origin at (102, 104).
    const uint32_t p = DevicePixel(102 - 9, 104 + 3);
    // The lowest byte of the colour is channel 0, so 0x0096E0 gives 224, 150 and 0. The tolerance
    // of 1 allows for rounding in the blend.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(ChannelOf(p, c), ((k.bgr >> (8 * c)) & 0xFF) * k.alpha, 1) << "channel " << c;
  }
}

}  // namespace
