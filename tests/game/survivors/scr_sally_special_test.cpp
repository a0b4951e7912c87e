// sally's special: the air attack, the shield (its 300 calls, the burst of the
// exe form, the cooldown held while it is up) and the slide (its start, the
// deceleration along the ground, the dust, its ends), with the locks and the
// refusals.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../draw_recorder.h"
#include "ability_fixture.h"

namespace {

using namespace gametest;
using SallyCalls = std::vector<std::string>;
using SallyBytes = std::vector<int>;

constexpr const char* kSallySpecial = "kwl_Script_scr_sally_special";
constexpr double kSallyAcc = 0.046875;
// Comes to 0.1171875. Both factors have exact binary forms, so the first call of a slide can be
// compared without a tolerance.
constexpr double kBrake = 2.5 * kSallyAcc;  // the slide's deceleration on flat ground

struct Sally : game::Survivor {
  using Survivor::Survivor;
  Field<"image_speed"> image_speed{*this};
};

// Message 125 as the scene records it: a quick effect at (x, y), its index in
// the networked effect table, its scale and animation speed.
SallyBytes SallyQuickEffect(int x, int y, int effect, bool fullSpeed) {
  SallyBytes bytes = {1, 125};
  for (int v : {x, y}) {
    // Places go low byte first: 501 becomes 245, 1 and 300 becomes 44, 1.
    bytes.push_back(v & 0xFF);
    bytes.push_back((v >> 8) & 0xFF);
  }
  // The last four bytes are a little-endian float, 1 at full speed and 0.5 otherwise. The byte
  // before the effect is 1 for slides to either side, so only x tells a left slide's dust from a
  // right one's.
  const SallyBytes rest = {0, 1, effect, 0, 0, 0, 0, fullSpeed ? 128 : 0, 63};
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

class SallySpecialTest : public AbilityTest {
 protected:
  // sally at (501, 300) in the air after a jump, facing right, every ability
  // ready; x is off the dust's fifth pixels.
  CInstance* Jumping() {
    CInstance* sally = Spawn(kSally, 501, 300);
    const Sally s(sally);
    s.isGrounded = false;
    s.isJumping = true;
    s.image_xscale = 1;
    // Frame 7 and speed 1 are marks: an air attack sets both to 0, while the refused and the other
    // abilities leave the frame at 7.
    s.image_index = 7;
    s.image_speed = 1;
    return sally;
  }
  void Call(const std::vector<int>& pressed = {}, const std::vector<int>& held = {}) {
    Special(kSallySpecial, player(), pressed, held);
  }
};

// Each case is one call from the same jump. The timers count down within the call that starts
// them, so the expected values are one below the starting ones: 900 gives 899, and 240 for the exe
// form gives 239.
TEST_F(SallySpecialTest, EachAbilityStartsOnItsKeyOnlyWhereAndWhenItMay) {
  struct Case {
    const char* what;
    std::function<void(const Sally&)> set;
    std::vector<int> pressed, held;
    bool attacking, sliding;
    double attackTimer, shieldTimer, shieldRechrage, slideSpeed, xspd, xscale, frame;
    SallyCalls calls;
  };
  auto none = [](const Sally&) {};
  // The inner lambda copies xspd, because the outer call is long over when the case runs.
  auto grounded = [](double xspd) {
    return [xspd](const Sally& s) {
      s.isGrounded = true;
      s.isJumping = false;
      s.xspd = xspd;
    };
  };
  const SallyCalls attack = {"play 85", "emit 85"}, shield = {"play 184", "emit 184"}, slide = {"play 186", "emit 186"};
  // A new shield shows 299 while its cooldown stays at the full 1800 or 900, because the cooldown
  // waits for the shield to end. A slide needs a speed of at least 2.5 either way and adds 2 to it
  // before the first braking: 2.5 becomes 4.5 and then 4.3828125. Where no slide starts,
  // slideSpeed keeps the 5 it was spawned with.
  const Case cases[] = {
      {"an air attack", none, {kKeyB}, {}, true, false, 899, 0, 0, 5, 0, 1, 0, attack},
      {"an air attack turned left", none, {kKeyB}, {kKeyLeft}, true, false, 899, 0, 0, 5, 0, -1, 0, attack},
      {"both arrows held: left", none, {kKeyB}, {kKeyRight, kKeyLeft}, true, false, 899, 0, 0, 5, 0, -1, 0, attack},
      {"an air attack turned right", [](auto& s) { s.image_xscale = -1; }, {kKeyB}, {kKeyRight}, true, false, 899, 0,
       0, 5, 0, 1, 0, attack},
      {"the exe form's attack cooldown", [](auto& s) { s.revivalTimes = 2; }, {kKeyB}, {}, true, false, 239, 0, 0, 5,
       0, 1, 0, attack},
      {"no attack on the ground", grounded(0), {kKeyB}, {}, false, false, 0, 0, 0, 5, 0, 1, 7, {}},
      {"no attack while its cooldown runs", [](auto& s) { s.attackTimer = 4; }, {kKeyB}, {}, false, false, 3, 0, 0, 5,
       0, 1, 7, {}},
      {"no attack without controls", [](auto&) { game::global.playerControls = false; }, {kKeyB}, {}, false, false, 0,
       0, 0, 5, 0, 1, 7, {}},
      {"a shield", none, {kKeyC}, {}, false, false, 0, 299, 1800, 5, 0, 1, 7, shield},
      {"the exe form's shield", [](auto& s) { s.revivalTimes = 2; }, {kKeyC}, {}, false, false, 0, 299, 900, 5, 0, 1,
       7, shield},
      {"no shield while one is up", [](auto& s) { s.shieldTimer = 100; s.shieldRechrage = 1800; }, {kKeyC}, {}, false,
       false, 0, 99, 1800, 5, 0, 1, 7, {}},
      {"no shield while its cooldown runs", [](auto& s) { s.shieldRechrage = 5; }, {kKeyC}, {}, false, false, 0, 0, 4,
       5, 0, 1, 7, {}},
      {"no shield without controls", [](auto&) { game::global.playerControls = false; }, {kKeyC}, {}, false, false, 0,
       0, 0, 5, 0, 1, 7, {}},
      {"a slide at 2.5", grounded(2.5), {kKeyDown}, {}, false, true, 0, 0, 0, 4.5 - kBrake, 4.5 - kBrake, 1, 7, slide},
      {"a slide at -2.5", grounded(-2.5), {kKeyDown}, {}, false, true, 0, 0, 0, -4.5 + kBrake, -4.5 + kBrake, 1, 7,
       slide},
      {"no slide at 2.4", grounded(2.4), {kKeyDown}, {}, false, false, 0, 0, 0, 5, 2.4, 1, 7, {}},
      {"no slide in the air", [](auto& s) { s.xspd = 6; }, {kKeyDown}, {}, false, false, 0, 0, 0, 5, 6, 1, 7, {}},
      {"no slide without controls", [](auto& s) {
         // Ground and speed would both allow the slide, so only the missing controls can refuse
         // it.
         s.isGrounded = true;
         s.xspd = 6;
         game::global.playerControls = false;
       }, {kKeyDown}, {}, false, false, 0, 0, 0, 5, 6, 1, 7, {}},
      {"no new slide while sliding", [](auto& s) {
         s.isGrounded = true;
         s.xspd = 6;
         s.isSliding = true;
         // The running slide goes on from 3. A restart would give 6 + 2 less the brake, and play
         // the sound again.
         s.slideSpeed = 3;
       }, {kKeyDown}, {}, false, true, 0, 0, 0, 3 - kBrake, 3 - kBrake, 1, 7, {}},
      {"a slide ends an attack", [](auto& s) {
         // A speed of 3 becomes 5 before braking, and isAttacking has to be false afterwards.
         s.isGrounded = true;
         s.xspd = 3;
         s.isAttacking = true;
       }, {kKeyDown}, {}, false, true, 0, 0, 0, 5 - kBrake, 5 - kBrake, 1, 7, slide},
      {"the red ring refuses the attack and the shield", [](auto& s) {
         // The red ring ends the attack under way and raises both cooldowns to at least 2, which
         // the same call counts down to 1. The next case shows that longer ones are kept: 40 goes
         // on to 39 and 30 to 29.
         s.redRingTimer = 5;
         s.isAttacking = true;
       }, {kKeyB, kKeyC}, {}, false, false, 1, 0, 1, 5, 0, 1, 7, {}},
      {"the red ring keeps longer cooldowns", [](auto& s) {
         s.redRingTimer = 5;
         s.attackTimer = 40;
         s.shieldRechrage = 30;
       }, {}, {}, false, false, 39, 0, 29, 5, 0, 1, 7, {}},
      {"hiding refuses the attack and the shield", [](auto& s) {
         // Hiding works like the red ring with a floor of 120, so both cooldowns read 119 after
         // the call.
         s.isHiding = true;
         s.isAttacking = true;
       }, {kKeyB, kKeyC}, {}, false, false, 119, 0, 119, 5, 0, 1, 7, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The controls are a global that some cases turn off, so each case starts by turning them on
    // again.
    game::global.playerControls = true;
    const Sally s(Jumping());
    k.set(s);
    // Drops the calls noted during the set-up, so the list compared below is this call's alone.
    Take();
    Call(k.pressed, k.held);
    EXPECT_EQ(bool(s.isAttacking), k.attacking);
    EXPECT_EQ(bool(s.isSliding), k.sliding);
    EXPECT_EQ(Num(s.attackTimer), k.attackTimer);
    EXPECT_EQ(Num(s.shieldTimer), k.shieldTimer);
    EXPECT_EQ(Num(s.shieldRechrage), k.shieldRechrage);
    EXPECT_NEAR(Num(s.slideSpeed), k.slideSpeed, 1e-12);
    EXPECT_NEAR(Num(s.xspd), k.xspd, 1e-12);
    EXPECT_EQ(Num(s.image_xscale), k.xscale);
    EXPECT_EQ(Num(s.image_index), k.frame);
    EXPECT_EQ(Take(), k.calls);
    // Only an attack freezes the animation and ends the jump. The frame of 0 is already checked
    // for it in the table.
    if (k.attacking) {
      EXPECT_EQ(Num(s.image_speed), 0);
      EXPECT_FALSE(bool(s.isJumping));
    }
    ClearScene();
  }
}

// The first call raises the shield and leaves 299, the 298 calls of the loop bring it to 1, and
// the 300th ends it. The key is pressed throughout the loop, which also shows that it neither
// renews the shield nor starts the cooldown early.
TEST_F(SallySpecialTest, AShieldLastsThreeHundredCallsAndItsCooldownRunsAfterIt) {
  struct Case {
    double revivalTimes, cooldown;
    // Only the exe form's shield ends with a burst. The ordinary one runs out without a sound or a
    // message.
    SallyCalls ending;
    std::vector<SallyBytes> messages;
  };
  const Case cases[] = {
      {0, 1800, {}, {}},
      {2, 900, {"play 185", "message 125", "emit 185"}, {SallyQuickEffect(501, 300, 12, true)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.revivalTimes);
    const Sally s(Jumping());
    s.revivalTimes = k.revivalTimes;
    Call({kKeyC});
    for (int call = 2; call < 300; ++call) {
      Call({kKeyC});
      // An assertion, so a broken cooldown stops at its first wrong call instead of failing
      // hundreds of times.
      ASSERT_EQ(Num(s.shieldRechrage), k.cooldown) << "call " << call;
    }
    EXPECT_EQ(Num(s.shieldTimer), 1);
    Take();
    Call();
    EXPECT_EQ(Num(s.shieldTimer), 0);
    // Even the call that ends the shield leaves the cooldown whole.
    EXPECT_EQ(Num(s.shieldRechrage), k.cooldown);
    EXPECT_EQ(Recorded().messages, k.messages);
    EXPECT_EQ(Take(), k.ending);
    // Counted from the next call on: ready after as many calls as it is long.
    for (int call = 0; call < k.cooldown; ++call) Call({kKeyC});
    EXPECT_EQ(Num(s.shieldTimer), 0);
    EXPECT_EQ(Num(s.shieldRechrage), 0);
    // The last call of the loop still found a cooldown of 1 and was refused although it counted it
    // to 0. The shield rises only on the call after that.
    Call({kKeyC});
    EXPECT_EQ(Num(s.shieldTimer), 299);
    ClearScene();
  }
}

TEST_F(SallySpecialTest, ASlideSlowsDownAlongTheGroundAndEndsTheCallAfterItStops) {
  const Sally s(Jumping());
  s.isGrounded = true;
  s.xspd = 11;
  Call({kKeyDown});
  // 11 + 2 makes 13, and one braking has already been taken off in the starting call.
  EXPECT_EQ(Num(s.slideSpeed), 13 - kBrake);
  // Starts at 1 because the call that began the slide also moved at its speed. The limit of 200
  // keeps a slide that never stops from hanging the test.
  int moving = 1;
  while (Num(s.xspd) > 0 && moving < 200) {
    s.xspd = 99;  // whatever the movement did, the slide sets the speeds
    Call();
    ++moving;
  }
  // 110 calls at decreasing speed, the 111th stops.
  EXPECT_EQ(moving, 111);
  // 110 brakings take 12.890625 off 13. The 0.109375 left is less than one more, so the 111th call
  // has to stop at 0 and not swing to the other side.
  EXPECT_NEAR(Num(s.slideSpeed), 0, 1e-9);
  EXPECT_EQ(Num(s.gspd), 0);
  EXPECT_EQ(Num(s.yspd), 0);
  EXPECT_TRUE(bool(s.isSliding));
  // The slide flag outlives the stop by one call. That call only clears it and must leave the
  // speed to the movement, hence the 7 that has to survive.
  s.xspd = 7;
  Call();
  EXPECT_FALSE(bool(s.isSliding));
  EXPECT_EQ(Num(s.xspd), 7);
}

// Braking shrinks with the cosine of the ground angle and works against the direction of travel,
// so a slide of -4 is braked towards 0. At 0.5 and a speed of 6, about 0.103 comes off; the
// remaining 5.897 splits into about 5.175 across and -2.827 down the screen.
TEST_F(SallySpecialTest, OnASlopeTheSlideFollowsTheGround) {
  struct Case {
    double angle, slideSpeed;
  };
  const Case cases[] = {{0.5, 6}, {-0.5, 6}, {0.3, -4}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.angle);
    const Sally s(Jumping());
    s.isGrounded = true;
    s.isSliding = true;
    s.slideSpeed = k.slideSpeed;
    s.angle = k.angle;
    Call();
    const double speed = k.slideSpeed - kBrake * (k.slideSpeed > 0 ? 1 : -1) * std::cos(k.angle);
    EXPECT_NEAR(Num(s.slideSpeed), speed, 1e-9);
    EXPECT_NEAR(Num(s.xspd), speed * std::cos(k.angle), 1e-9);
    EXPECT_NEAR(Num(s.yspd), -speed * std::sin(k.angle), 1e-9);
    ClearScene();
  }
}

// The bounds are one pixel inside the room on both sides: x of 1 or less and of 2047 or more end
// the slide, while 2 and 2046 let it run.
TEST_F(SallySpecialTest, ASlideEndsWhenStunnedAirborneAtARoomEdgeOrStopped) {
  struct Case {
    const char* what;
    std::function<void(const Sally&)> set;
    bool sliding;
  };
  const Case cases[] = {
      {"stunned", [](auto& s) { s.shockedTimer = 1; }, false},
      {"in the air", [](auto& s) { s.isGrounded = false; }, false},
      {"at x 1", [](auto& s) { s.x = 1; }, false},
      {"at x 0.5", [](auto& s) { s.x = 0.5; }, false},
      {"one pixel from the right edge", [](auto& s) { s.x = 2047; }, false},
      {"stopped", [](auto& s) { s.slideSpeed = 0; }, false},
      {"at x 2", [](auto& s) { s.x = 2; }, true},
      {"at x 2046", [](auto& s) { s.x = 2046; }, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Sally s(Jumping());
    s.isGrounded = true;
    s.isSliding = true;
    s.slideSpeed = 6;
    // Differs from the slide's 6, so the check on xspd shows whether the slide still drove the
    // speed. A call that ends the slide must leave the 3 alone.
    s.xspd = 3;
    k.set(s);
    Call();
    EXPECT_EQ(bool(s.isSliding), k.sliding);
    EXPECT_EQ(Num(s.xspd), k.sliding ? 6 - kBrake : 3);
    ClearScene();
  }
}

TEST_F(SallySpecialTest, TheDustFallsBehindOnEveryFifthPixelAndIsHeardOnlyHere) {
  struct Case {
    double x, slideSpeed;
    std::vector<SallyBytes> messages;
  };
  const Case cases[] = {
      {500, 6, {SallyQuickEffect(492, 320, 7, false)}},
      {500, -6, {SallyQuickEffect(508, 320, 7, false)}},
      {505.4, 6, {SallyQuickEffect(497, 320, 7, false)}},
      {501, 6, {}},
      {504.9, -6, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.x);
    const Sally s(Jumping());
    s.isGrounded = true;
    s.isSliding = true;
    s.slideSpeed = k.slideSpeed;
    s.x = k.x;
    Take();
    Call();
    EXPECT_EQ(Recorded().messages, k.messages);
    EXPECT_EQ(Take(), k.messages.empty() ? SallyCalls{} : (SallyCalls{"message 125", "play 186"}));
    ClearScene();
  }
}

// One call reaches both effects: the burst of the exe form's shield, whose last count is 1, and
// the dust at x 500. Without a local player both messages drop out, while the sounds, the timer
// and the slide's speed go on as usual.
TEST_F(SallySpecialTest, WithoutTheLocalPlayerTheEffectsAreLeftOutQuietly) {
  const Sally s(Jumping());
  s.isGrounded = true;
  s.isSliding = true;
  s.slideSpeed = 6;
  s.x = 500;
  s.revivalTimes = 2;
  s.shieldTimer = 1;
  game::global.player = kwl::Noone();
  Take();
  Call();
  EXPECT_TRUE(Recorded().messages.empty());
  EXPECT_EQ(Take(), (SallyCalls{"play 185", "emit 185", "play 186"}));
  EXPECT_EQ(Num(s.shieldTimer), 0);
  EXPECT_EQ(Num(s.xspd), 6 - kBrake);
}

// Through the object's own step: the movement script calls the special.
TEST_F(SallySpecialTest, TheStepSlidesARunningSallyAlongTheFloor) {
  const Sally s(StandOnFloor(kSally, 300));
  s.gspd = 8;
  Step(1);
  ASSERT_TRUE(bool(s.isGrounded));
  // Checks the ground for the rest of the test: below 2.5 the slide would not start, and the
  // failure would point at the wrong place.
  ASSERT_GE(Num(s.xspd), 2.5);
  const double x = Num(s.x);
  Tap(kKeyDown);
  Step(1);
  EXPECT_TRUE(bool(s.isSliding));
  EXPECT_EQ(Num(s.state), 15);
  Step(20);
  EXPECT_TRUE(bool(s.isSliding));
  EXPECT_GT(Num(s.x), x + 100);
  // A slide from about 8 + 2 loses some 0.117 a step and is over after roughly 86 steps, so 200
  // more are plenty.
  Step(200);
  EXPECT_FALSE(bool(s.isSliding));
}

// A shield raised in the step is drawn around sally for its 300 steps (her
// Draw event reads the timer the special keeps).
TEST_F(SallySpecialTest, TheShieldRaisedInTheStepIsDrawnUntilItEnds) {
  constexpr int kShieldSprite = 796;
  const Sally s(StandOnFloor(kSally, 300));
  Tap(kKeyC);
  Step(1);
  EXPECT_EQ(Num(s.shieldTimer), 299);
  // Runs the Draw event directly with a fresh recorder for each look, so sprites from an earlier
  // look are not counted again.
  auto shieldsDrawn = [&] {
    DrawRecorder drawn;
    kwl_Object_obj_sally_Draw_0(player(), player());
    return DrawRecorder::Of(kShieldSprite);
  };
  const std::vector<DrawnSprite> up = shieldsDrawn();
  // An assertion, because the next lines read the first entry.
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].x, std::floor(Num(s.x)));
  EXPECT_EQ(up[0].y, std::floor(Num(s.y)));
  // 299 less 298 leaves 1, the last value at which the shield is drawn. One more step brings 0 and
  // no sprite.
  Step(298);
  EXPECT_EQ(shieldsDrawn().size(), 1u);
  Step(1);
  EXPECT_EQ(Num(s.shieldTimer), 0);
  EXPECT_TRUE(shieldsDrawn().empty());
}

}  // namespace
