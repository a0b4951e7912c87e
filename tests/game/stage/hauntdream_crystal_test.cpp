// HauntDream's crystal switches and special springs on the real data file:
// the toggle request sent by a player looking up or down who presses up or
// down at a crystal (usable or not), the prompt, the frame that shows the
// passages, the usability message, the bob, and a spring's recharge after a
// bounce and its visibility from the view.
#include "game/stage/hauntdream.h"
#include "../draw_recorder.h"
#include "stage_fixture.h"
#include "support/held_clock.h"

// The tests call the events' functions directly, mixed with whole game steps where input, falling
// or timers matter. The crystal's draw event carries most of its behaviour: it reads the looking
// flags and the tapped key, sends the request, draws the prompt and picks the frame, while its
// step event only has the bob to show here. Server messages are handed in through Deliver, and
// their effect on the crystal's frame is visible only after the next draw.
void kwl_Object_obj_hd_crystal_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_hd_crystal_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_hd_spring_Step_1(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
using game::stage::HdCrystal;
using game::stage::HdSpring;
namespace obj = game::stage::object;
using kwl::Value;

// In the messages delivered here, the byte after 73 picks the meaning: 0 sets the passages, 1 sets
// the crystals' usability. The last byte is the new value.
constexpr int kCrystalPassages = 73, kToggleRequest = 102;
constexpr int32_t kUsable = 165;
// Blend colours: 0xFFFFFF for a spring that is ready and 0x808080 for one that is recharging.
constexpr double kWhite = 16777215, kGrey = 8421504;

double HauntdreamCrystalNum(const kwl::Num& n) { return n.real(); }

struct Looker : kwl::View {
  using View::View;
  Field<"isLookingUp"> isLookingUp{*this};
  Field<"isLookingDown"> isLookingDown{*this};
  Field<"yspd"> yspd{*this};
};

struct CrystalCamera : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

class HauntCrystalTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    // Reuses the stage's camera if there is one, so that a second is not added. The tests that
    // call ClearScene do not use m_camera afterwards, since the instance may be gone by then.
    m_camera = All(obj::obj_camera).empty() ? Make(obj::obj_camera, 0, 0) : All(obj::obj_camera)[0];
  }
  CInstance* m_camera = nullptr;
};

TEST_F(HauntCrystalTest, LookingUpOrDownAndPressingUpOrDownAtACrystalAsksForTheToggle) {
  enum Look { kNone, kUp, kDown };
  struct Case {
    const char* what;
    Look look;
    int key;  // tapped this step; 0: none
    bool usable, atCrystal;
    int sent;
  };
  // Looking and pressing need not agree in direction: looking up while pressing down still counts.
  // Either one alone is not enough, and jump is no substitute for up or down.
  const Case cases[] = {
      {"pressing up, not looking", kNone, kKeyUp, true, true, 0},
      {"looking up, pressing down", kUp, kKeyDown, true, true, 1},
      {"looking down, pressing up", kDown, kKeyUp, true, true, 1},
      {"looking up, no key pressed", kUp, 0, true, true, 0},
      {"looking up, pressing jump", kUp, kKeyJump, true, true, 0},
      {"an unusable crystal", kUp, kKeyUp, false, true, 1},
      {"away from the crystal", kUp, kKeyUp, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    Block(0, kFloor, 4096, 64);
    CInstance* p = Spawn(kTails, 1100, kStanding);
    Step(1);
    CInstance* crystal = Make(obj::obj_hd_crystal, c.atCrystal ? 1100 : 1400, kStanding);
    kwl::Frame frame("test", crystal, crystal);
    HdCrystal(crystal).canUse = c.usable;
    if (c.key != 0) Tap(c.key);
    // Takes in the tap. The looking flags are written after the step and right before the draw, so
    // that nothing the player's own step does to them can reach the check.
    Step(1);
    Looker(p).isLookingUp = c.look == kUp;
    Looker(p).isLookingDown = c.look == kDown;
    Recorded().messages.clear();
    kwl_Object_obj_hd_crystal_Draw_0(crystal, crystal);
    ASSERT_EQ(Sent(kToggleRequest).size(), size_t(c.sent));
    if (c.sent > 0) { EXPECT_EQ(Sent(kToggleRequest)[0][0], 0) << "no flag"; }
    // Held on: the press was in the last step only.
    Step(1);
    Looker(p).isLookingUp = c.look == kUp;
    Looker(p).isLookingDown = c.look == kDown;
    kwl_Object_obj_hd_crystal_Draw_0(crystal, crystal);
    // The messages were not cleared in between, so an unchanged total means that the second draw
    // sent nothing.
    EXPECT_EQ(Sent(kToggleRequest).size(), size_t(c.sent));
  }
}

TEST_F(HauntCrystalTest, TheLocalPlayerAtAUsableCrystalSeesItsPrompt) {
  struct Case {
    const char* what;
    bool player, at, usable;
  };
  // An unusable crystal shows no prompt although, as the test above has it, it still sends the
  // request.
  const Case cases[] = {{"at a usable crystal", true, true, true},
                        {"at an unusable crystal", true, true, false},
                        {"away from it", true, false, true},
                        {"no local player", false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    Block(0, kFloor, 4096, 64);
    if (c.player) Spawn(kTails, 1100, kStanding);
    else game::global.player = kwl::Noone();
    Step(1);
    CInstance* crystal = Make(obj::obj_hd_crystal, c.at ? 1100 : 1400, kStanding);
    kwl::Frame frame("test", crystal, crystal);
    HdCrystal(crystal).canUse = c.usable;
    const DrawRecorder drawn;
    kwl_Object_obj_hd_crystal_Draw_0(crystal, crystal);
    const auto prompts = DrawRecorder::Of(516);
    ASSERT_EQ(prompts.size(), c.player && c.at && c.usable ? 1u : 0u);
    if (!prompts.empty()) {
      EXPECT_EQ(prompts[0].x, 1100);
      EXPECT_EQ(prompts[0].y, kStanding);
    }
  }
}

TEST_F(HauntCrystalTest, ACrystalShowsThePassagesAsItsFrameAndBobsWithTheClock) {
  Make(obj::obj_hd_door, 600, 200);
  Make(obj::obj_hd_door2, 800, 200);
  // The crystal has to exist before the toggle arrives: without one in the room the message does
  // not open the doors.
  CInstance* crystal = Make(obj::obj_hd_crystal, 1000, 300);
  kwl::Frame frame("test", crystal, crystal);
  const HdCrystal self(crystal);
  EXPECT_EQ(HauntdreamCrystalNum(self.depth), 10);
  EXPECT_TRUE(self.canUse.value().truthy());
  kwl_Object_obj_hd_crystal_Draw_0(crystal, crystal);
  EXPECT_EQ(HauntdreamCrystalNum(self.image_index), 0) << "closed";
  Deliver({0, kCrystalPassages, 0, 1});
  kwl_Object_obj_hd_crystal_Draw_0(crystal, crystal);
  EXPECT_EQ(HauntdreamCrystalNum(self.image_index), 1) << "open";
  testsupport::HeldClock clock;
  // The height depends on the clock alone, not on how often the event ran: at 0 ms it is 300, at
  // 628 ms about 302 (628 / 400 is close to a quarter turn) and at 1885 ms about 298. The last
  // value jumps far ahead to show that nothing adds up between calls.
  for (double t : {0.0, 628.0, 1885.0, 77777.0}) {
    SCOPED_TRACE(t);
    clock.SetMilliseconds(t);
    kwl_Object_obj_hd_crystal_Step_0(crystal, crystal);
    EXPECT_NEAR(crystal->i_y, 300 + 2 * std::sin(t / 400), 1e-4);
  }
}

TEST_F(HauntCrystalTest, TheUsabilityMessageSoundsOnlyOnCrystalsThatWereUsable) {
  CInstance* crystal = Make(obj::obj_hd_crystal, 1000, 300);
  kwl::Frame frame("test", crystal, crystal);
  // Silences the sound first, so that hearing it below can only come from the message.
  kwl::audio_stop_sound(kwl::SoundRef(kUsable));
  Deliver({0, kCrystalPassages, 1, 0});
  EXPECT_FALSE(HdCrystal(crystal).canUse.value().truthy());
  EXPECT_TRUE(kwl::audio_is_playing(kwl::SoundRef(kUsable)));
  kwl::audio_stop_sound(kwl::SoundRef(kUsable));
  Deliver({0, kCrystalPassages, 1, 0});
  EXPECT_FALSE(kwl::audio_is_playing(kwl::SoundRef(kUsable))) << "already unusable";
  // Becoming usable again is silent; the sound belongs to the change from usable to unusable.
  Deliver({0, kCrystalPassages, 1, 1});
  EXPECT_TRUE(HdCrystal(crystal).canUse.value().truthy());
  EXPECT_FALSE(kwl::audio_is_playing(kwl::SoundRef(kUsable)));
}

TEST_F(HauntCrystalTest, ABouncedSpringShowsFrameZeroAfter30StepsAndIsUsableAgainAfter240) {
  Block(0, kFloor, 4096, 64);
  CInstance* spring = Make(obj::obj_hd_spring, 1100, kFloor);
  CInstance* p = Spawn(kTails, 1100, kFloor - 60);
  kwl::Frame frame("test", spring, spring);
  const HdSpring s(spring);
  // A known starting colour, because the loop below recognises the bounce by the change to grey.
  s.image_blend = kWhite;
  int bounced = -1;
  // The number of steps the fall takes is left open, with 60 as the limit; bounced stays -1 if the
  // player never meets the spring.
  for (int k = 0; k < 60 && bounced < 0; ++k) {
    Step(1);
    if (HauntdreamCrystalNum(s.image_blend) == kGrey) bounced = k;
  }
  ASSERT_GE(bounced, 0) << "the falling player met the spring";
  EXPECT_EQ(HauntdreamCrystalNum(Looker(p).yspd), -10) << "no key held";
  EXPECT_EQ(HauntdreamCrystalNum(s.image_index), 1);
  // The checks bracket the two limits with a few steps to spare: 28 and 31 steps after the bounce
  // around 30, then 236 and 242 around 240.
  Step(28);
  EXPECT_EQ(HauntdreamCrystalNum(s.image_index), 1);
  Step(3);
  EXPECT_EQ(HauntdreamCrystalNum(s.image_index), 0);
  EXPECT_EQ(HauntdreamCrystalNum(s.image_blend), kGrey);
  Step(205);
  EXPECT_EQ(HauntdreamCrystalNum(s.image_blend), kGrey);
  Step(6);
  EXPECT_EQ(HauntdreamCrystalNum(s.image_blend), kWhite);
}

TEST_F(HauntCrystalTest, ASpringIsSeenWithin480PixelsOfTheViewsCentre) {
  kwl::Frame frame("test", nullptr, nullptr);
  {
    kwl::Frame cam("test", m_camera, m_camera);
    // With the view's corner at 0, its centre is at x = 240, the base of the distances in the
    // cases below.
    CrystalCamera(m_camera).x = 0;
    CrystalCamera(m_camera).y = 0;
  }
  // The spring's box: 32 x 16 above its origin at the middle of its bottom.
  struct Case {
    double left;
    bool visible;
  };
  // The distance runs to the near edge of the box, not to the origin, and the limit is exclusive:
  // a left edge 479 pixels from the centre is seen, one at 480 is not.
  for (const Case& c : {Case{240 + 479, true}, Case{240 + 480, false}, Case{100, true}}) {
    SCOPED_TRACE(c.left);
    // The origin is in the middle of a 32 pixel wide box, so 16 is added to put the left edge at
    // c.left.
    CInstance* spring = Make(obj::obj_hd_spring, c.left + 16, 151);
    kwl_Object_obj_hd_spring_Step_1(spring, spring);
    kwl::Frame self("test", spring, spring);
    EXPECT_EQ(HdSpring(spring).visible.value().truthy(), c.visible);
  }
}

}  // namespace
