// amy's abilities: the high jump from a crouch and the hammer swing, their
// cooldowns, the locks of the red ring and of hiding, the hammer effects in
// front of her and the sounds announced to the match.
#include <cmath>
#include <functional>

#include "special_fixture.h"

namespace {

using namespace gametest;
using game::Survivor;

constexpr const char* kAmySpecial = "kwl_Script_scr_amy_special";
constexpr double kAmyX = 500;
constexpr int kSoundHighJump = 157, kSoundHammer = 85;
// Indices of the two hammer sprites in the networked effect table.
constexpr int kEffectHammer = 9, kEffectHammerExe = 10;

class AmyTest : public SpecialTest {
 protected:
  // amy standing still on the floor, facing right, both abilities ready.
  void Fresh() {
    // Leaves playerControls as it is, so a test that turns the controls off has to turn them on
    // again itself.
    ClearScene();
    StandOnFloor(kAmy, kAmyX);
    const Survivor a(player());
    a.xspd = 0;
    a.gspd = 0;
    a.angle = 0;
    a.image_xscale = 1;
    // Drops what was recorded while she was placed, so that later checks see the ability's own
    // messages.
    Forget();
  }
  // One direct call of the ability with these keys and no game step, so a timer changes by what a
  // single call does to it.
  void Amy(std::initializer_list<int> keys = {}) { Call(kAmySpecial, keys); }
};

TEST_F(AmyTest, EachCallStartsWhatItsKeysAndCooldownsAllow) {
  struct Case {
    const char* what;
    std::function<void(const Survivor&)> set;
    std::initializer_list<int> keys;
    // Values after the call, which has already counted once. A swing sets 1200 and leaves 1199, or
    // 300 and 299 in the exe form, and hiding lifts a timer to 120 and leaves 119. A new high jump
    // still reads 540, because its timer waits while she is off the ground and the jump has just
    // lifted her.
    double hjumpTimer, attackTimer;
    bool isHJ, isAttacking, isGrounded;
    std::vector<int> sounds;
  };
  auto crouch = [](const Survivor& a) { a.isLookingDown = true; };
  const Case cases[] = {
      {"jump while crouching: a high jump", crouch, {kKeyA}, 540, 0, true, false, false, {kSoundHighJump}},
      {"jump standing up: nothing", [](auto&) {}, {kKeyA}, 0, 0, false, false, true, {}},
      {"high jump recharging", [&](auto& a) { crouch(a); a.hjumpTimer = 5; }, {kKeyA}, 4, 0, false, false, true, {}},
      {"high jump without controls", [&](auto& a) { crouch(a); game::global.playerControls = false; }, {kKeyA},
       0, 0, false, false, true, {}},
      {"the high jump ignores the hammer's cooldown", [&](auto& a) { crouch(a); a.attackTimer = 50; }, {kKeyA},
       540, 49, true, false, false, {kSoundHighJump}},
      {"attack: a swing", [](auto&) {}, {kKeyB}, 0, 1199, false, true, true, {kSoundHammer}},
      {"attack in the exe form", [](auto& a) { a.revivalTimes = 2; }, {kKeyB}, 0, 299, false, true, true,
       {kSoundHammer}},
      {"attack in the air", [](auto& a) { a.isGrounded = false; }, {kKeyB}, 0, 1199, false, true, false,
       {kSoundHammer}},
      {"attack while crouching", crouch, {kKeyB}, 0, 1199, false, true, true, {kSoundHammer}},
      {"hammer recharging", [](auto& a) { a.attackTimer = 10; }, {kKeyB}, 0, 9, false, false, true, {}},
      {"attack without controls", [](auto&) { game::global.playerControls = false; }, {kKeyB}, 0, 0, false, false,
       true, {}},
      {"both keys crouching: both start", crouch, {kKeyA, kKeyB}, 540, 1199, true, true, false,
       {kSoundHighJump, kSoundHammer}},
      {"hiding holds both at 120", [](auto& a) { a.isHiding = true; }, {kKeyA, kKeyB}, 119, 119, false, false, true,
       {}},
      {"hiding keeps longer cooldowns", [](auto& a) { a.isHiding = true; a.attackTimer = 500; a.hjumpTimer = 300; },
       {}, 299, 499, false, false, true, {}},
      {"hiding cancels a swing", [](auto& a) { a.isHiding = true; a.isAttacking = true; }, {}, 119, 119, false,
       false, true, {}},
      {"a red ring holds both at 2 and cancels a swing",
       [&](auto& a) { a.redRingTimer = 30; a.isAttacking = true; crouch(a); }, {kKeyA, kKeyB}, 1, 1, false, false,
       true, {}},
      {"airborne, the high jump's cooldown waits", [](auto& a) { a.isGrounded = false; a.hjumpTimer = 10; a.attackTimer = 10; },
       {}, 10, 9, false, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    const Survivor a(player());
    c.set(a);
    Amy(c.keys);
    // Undoes the cases that switched the controls off, or the cases after them would start
    // nothing.
    game::global.playerControls = true;
    EXPECT_DOUBLE_EQ(Num(a.hjumpTimer), c.hjumpTimer);
    EXPECT_DOUBLE_EQ(Num(a.attackTimer), c.attackTimer);
    EXPECT_EQ(bool(a.isHJ), c.isHJ);
    EXPECT_EQ(bool(a.isAttacking), c.isAttacking);
    EXPECT_EQ(bool(a.isGrounded), c.isGrounded);
    EXPECT_EQ(Announced(), c.sounds);
    // A swing sends four effects at once; a swing that was refused or cancelled sends none.
    EXPECT_EQ(Sent(125).size(), c.isAttacking ? 4u : 0u);
  }
}

TEST_F(AmyTest, TheHighJumpLeavesAtRightAnglesToTheGround) {
  struct Case {
    const char* what;
    double angle, xspd, wantX, wantY;
  };
  // The jump adds a speed of 10 at right angles to the ground: 10 * sin(angle) is taken from xspd,
  // and yspd becomes -10 * cos(angle). At 30 degrees an xspd of 2 becomes 2 - 5 = -3 and yspd
  // about -8.66. The angle is in radians.
  const Case cases[] = {
      {"flat ground", 0, 2, 2, -10},
      {"a slope of 30 degrees", M_PI / 6, 2, 2 - 5, -10 * std::cos(M_PI / 6)},
      {"a slope of -45 degrees", -M_PI / 4, 0, 10 * std::sin(M_PI / 4), -10 * std::cos(M_PI / 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    const Survivor a(player());
    a.isLookingDown = true;
    a.angle = c.angle;
    a.xspd = c.xspd;
    Amy({kKeyA});
    EXPECT_NEAR(Num(a.xspd), c.wantX, 1e-9);
    EXPECT_NEAR(Num(a.yspd), c.wantY, 1e-9);
    EXPECT_TRUE(bool(a.isJumping));
    EXPECT_TRUE(bool(a.justJumped));
    EXPECT_FALSE(bool(a.isSpinning));
  }
}

TEST_F(AmyTest, TheHammerEffectsLieInFrontOfHerAndHerKeysTurnHer) {
  struct Case {
    const char* what;
    double facing;
    std::initializer_list<int> keys;
    int revivalTimes;
    double wantFacing;
    int effect;
  };
  const Case cases[] = {
      {"facing right", 1, {kKeyB}, 0, 1, kEffectHammer},
      {"facing left", -1, {kKeyB}, 0, -1, kEffectHammer},
      {"turned left by the left key", 1, {kKeyB, kKeyLeft}, 0, -1, kEffectHammer},
      {"turned right by the right key", -1, {kKeyB, kKeyRight}, 0, 1, kEffectHammer},
      {"the exe form's hammer", 1, {kKeyB}, 2, 1, kEffectHammerExe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    const Survivor a(player());
    a.image_xscale = c.facing;
    a.revivalTimes = c.revivalTimes;
    // A moving start, so that the stop expected below is a change made by the swing.
    a.gspd = 4;
    Amy(c.keys);
    EXPECT_DOUBLE_EQ(Num(a.image_xscale), c.wantFacing);
    EXPECT_DOUBLE_EQ(Num(a.gspd), 0);  // she stops to swing
    EXPECT_DOUBLE_EQ(Num(a.image_index), 0);
    const auto effects = Sent(125);
    ASSERT_EQ(effects.size(), 4u);
    for (size_t i = 0; i < effects.size(); ++i) {
      const std::vector<int>& m = effects[i];
      ASSERT_EQ(m.size(), 15u);
      // Coordinates travel as two bytes, low byte first: 502 arrives as 246 and 1.
      const int x = m[2] | (m[3] << 8), y = m[4] | (m[5] << 8);
      // The four lie 10 px apart in the direction she faces after her keys have turned her: 502,
      // 512, 522, 532 to the right and 502, 492, 482, 472 to the left. The offset of 2 does not
      // flip with her.
      EXPECT_EQ(x, int(kAmyX + 2 + double(i) * 10 * c.wantFacing)) << i;
      // The height is checked as a range of 1 to 7 px above her standing position, not as an exact
      // value.
      EXPECT_GE(y, int(kStanding) - 7) << i;
      EXPECT_LE(y, int(kStanding) - 1) << i;
      // Not fading, scale 1, still horizontally, rising 1 a step, at speed 0.5.
      const std::vector<int> rest(m.begin() + 6, m.end());
      EXPECT_EQ(rest, (std::vector<int>{0, 1, c.effect, 0, 0xFF, 0, 0, 0, 63})) << i;
    }
  }
}

TEST_F(AmyTest, AbilitiesReturnOnTheCallTheLockLeaves) {
  struct Case {
    const char* what;
    std::function<void(const Survivor&, bool)> lock;
    int key;
    bool grounded;
    // Each locked call lifts the timer to 120 or 2 and counts it down once, leaving 119 or 1. A
    // call tests the timer before counting, so after hiding calls 1 to 119 bring it to 0 and call
    // 120 starts the ability; after a red ring call 1 brings it to 0 and call 2 starts it.
    int wantCall;  // the call after the lock ends on which the ability starts
  };
  auto hiding = [](const Survivor& a, bool on) { a.isHiding = on; };
  auto redRing = [](const Survivor& a, bool on) { a.redRingTimer = on ? 10 : 0; };
  const Case cases[] = {
      {"hammer after hiding", hiding, kKeyB, true, 120},
      {"hammer after a red ring", redRing, kKeyB, true, 2},
      {"high jump after hiding", hiding, kKeyA, true, 120},
      {"high jump after a red ring", redRing, kKeyA, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    const Survivor a(player());
    a.isLookingDown = true;
    c.lock(a, true);
    Amy({kKeyA, kKeyB});
    Amy({kKeyA, kKeyB});
    // Shows that the lock held, and also that the list is empty, so the first sound found in the
    // loop below marks the starting call.
    ASSERT_TRUE(Announced().empty());
    c.lock(a, false);
    int started = 0;
    for (int call = 1; call <= 200 && started == 0; ++call) {
      // Set again before each call because the high jump's timer does not run in the air.
      a.isGrounded = c.grounded;
      Amy({c.key});
      // If nothing starts within 200 calls this stays 0, which matches no expected value.
      if (!Announced().empty()) started = call;
    }
    EXPECT_EQ(started, c.wantCall);
  }
}

TEST_F(AmyTest, LandingFromAHighJumpEndsASwing) {
  struct Case {
    const char* what;
    double state;
    bool grounded;
    double wantState;
    bool wantAttacking;
  };
  // State 15 together with the ground under her ends the swing and returns her to state 0. The
  // other two rows each lack one of the two conditions, so both state and swing stay.
  const Case cases[] = {
      {"landed in the high-jump state", 15, true, 0, false},
      {"still in the air", 15, false, 15, true},
      {"on the ground in another state", 14, true, 14, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    const Survivor a(player());
    a.state = c.state;
    a.isGrounded = c.grounded;
    a.isAttacking = true;
    a.gspd = 3;
    Amy();
    EXPECT_DOUBLE_EQ(Num(a.state), c.wantState);
    EXPECT_EQ(bool(a.isAttacking), c.wantAttacking);
    // The swing held her in this call before the landing ended it.
    EXPECT_DOUBLE_EQ(Num(a.gspd), 0);
  }
}

// amy not (yet) the local player: the swing reads her own place, with no
// script error.
TEST_F(AmyTest, WithoutALocalPlayerTheHammerIsPlacedAtAmy) {
  Fresh();
  // Fetched before the global is cleared, so the checks at the end still reach her.
  const Survivor a(player());
  a.revivalTimes = 2;
  game::global.player = kwl::Value(-4);
  Amy({kKeyB});
  const auto effects = Sent(125);
  ASSERT_EQ(effects.size(), 4u);
  // The fourth effect lies 2 + 3 * 10 = 32 px in front of her own x, the same place as when she is
  // the local player.
  EXPECT_EQ(effects[3][2] | (effects[3][3] << 8), int(kAmyX) + 32);
  EXPECT_EQ(effects[3][8], kEffectHammerExe);
  EXPECT_DOUBLE_EQ(Num(a.attackTimer), 299);
}

// Through her own step: the movement script calls the ability, a crouch and a
// jump make her rise.
TEST_F(AmyTest, HerStepRunsTheAbility) {
  StandOnFloor(kAmy, kAmyX);
  Forget();
  const Survivor a(player());
  // Down stays held until after the jump step, because the high jump starts from a crouch; jumping
  // while standing up would not trigger it.
  Hold(kKeyDown);
  Step(2);
  ASSERT_TRUE(bool(a.isLookingDown));
  Tap(kKeyJump);
  Step(1);
  Release(kKeyDown);
  EXPECT_TRUE(bool(a.isHJ));
  EXPECT_DOUBLE_EQ(Num(a.hjumpTimer), 540);
  EXPECT_EQ(Announced(), std::vector<int>{kSoundHighJump});
  Step(10);
  // She leaves the ground at 10 px a step, so ten steps carry her well past 50 px even as the rise
  // slows.
  EXPECT_LT(Num(a.y), kStanding - 50);
  EXPECT_DOUBLE_EQ(Num(a.hjumpTimer), 540);  // no recharge in the air
}

}  // namespace
