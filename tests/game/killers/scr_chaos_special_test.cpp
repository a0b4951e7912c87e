// The chaos killer's abilities: the ground attack and the eight-way air dash
// with their cooldowns; the slime form with its speeds, early end, forced ends
// and cooldown; the stuck state with its release, its slide or cling, its
// break-out from fresh keys in its first half, and the stuck dash; what each
// sends and plays.
#include <functional>

#include "ability_fixture.h"

namespace {

using namespace killertest;
using kwl::Value;

// Puts a killer into a chosen state by writing its variables, runs the ability script and checks
// the variables, sounds and effects that result. Every test but the last calls the script
// directly, one call standing for one step; the last goes through whole game steps to show that
// the object calls it. The states are held in counters that the script lowers itself, so a value
// set and counted in the same call reads one less than it was set to. Forget drops what was
// recorded during the setup, and must come before the call whose sounds or effects are compared.
constexpr const char* kChaosSpecialRow = "kwl_Script_scr_chaos_special";
// The slime form accelerates at 1.5 times the normal rate: 0.056875 * 1.5 = 0.0853125.
constexpr double kAcc = 0.056875, kSlimeAcc = 0.0853125;

struct Chaos : game::Killer {
  using Killer::Killer;
};

// Looks up the achievements object when it is constructed, so it needs an open frame and an
// existing instance.
struct DashWindow : kwl::View {
  DashWindow() : View(kwl::Place::Target(game::object::obj_achivements)) {}
  Field<"alarm"> alarm{*this};
};

class ChaosSpecialTest : public AbilityTest {
 protected:
  // A chaos killer standing still on the ground, ready, facing right.
  CInstance* MakeChaos() {
    CInstance* i = Spawn(kChaos, 500, 300);
    const Chaos s(i);
    s.isGrounded = true;
    // Both flags must agree: a killer that was grounded and no longer is counts as having left the
    // ground, which ends the stuck states.
    s.prevGrounded = true;
    s.image_xscale = 1;
    kwl::Frame frame("test", nullptr, nullptr);
    // -1 is an alarm that is not running, so a later 60 can only come from the call under test.
    // The check lets a killer also be made when the achievements object has been destroyed.
    if (FirstOf(game::object::obj_achivements) != nullptr) DashWindow().alarm[5] = Value(-1);
    return i;
  }
  // The killer as the collision scripts leave it when it sticks after a dash:
  // the ability has already held it once (canMove false, attack timer running).
  CInstance* MakeStuck(bool grounded, double dir, double timer = 30) {
    CInstance* i = MakeChaos();
    const Chaos s(i);
    s.isGrounded = grounded;
    // Kept equal to isGrounded so that the state is not released at once as having left the
    // ground.
    s.prevGrounded = grounded;
    s.stuckTimer = timer;
    s.stuckDir = dir;
    s.canMove = false;
    s.canSpin = false;
    // An arbitrary point in the cooldown: the tests compare against 140 to see whether the clock
    // stood still, ran on or was set anew.
    s.attackTimer = 140;
    return i;
  }
  static bool WindowOpen() {
    kwl::Frame frame("test", nullptr, nullptr);
    // Tests for exactly 60, the value a dash or break-out sets. Direct script calls do not run the
    // alarm down, so it can be read after the call.
    return DashWindow().alarm[5].value().num().real() == 60;
  }
};

TEST_F(ChaosSpecialTest, TheAttackKeyAttacksOnTheGroundAndDashesInTheAir) {
  struct Case {
    const char* what;
    std::function<void(const Chaos&)> set;
    std::vector<int> held;
    bool attacks;
    bool dash;
    double dirX, dirY;  // the dash's direction (dash cases)
    double xscale;
  };
  // In the air the dash takes its sideways part from the held key, or else from the facing, so a
  // lone up or down key still gives a diagonal. Up with down gives -1 vertically. Each blocking
  // condition stands alone in its own case, so a failure names the rule that broke.
  const Case cases[] = {
      {"on the ground", [](auto&) {}, {}, true, false, 0, 0, 1},
      {"on the ground, left held turns", [](auto&) {}, {kKeyLeft, kKeyUp}, true, false, 0, 0, -1},
      {"in the air, no direction: forwards", [](auto& s) { s.isGrounded = false; }, {}, true, true, 1, 0, 1},
      {"in the air facing left, no direction", [](auto& s) { s.isGrounded = false; s.image_xscale = -1; }, {}, true,
       true, -1, 0, -1},
      {"up and left", [](auto& s) { s.isGrounded = false; }, {kKeyUp, kKeyLeft}, true, true, -1, -1, -1},
      {"down and right", [](auto& s) { s.isGrounded = false; s.image_xscale = -1; }, {kKeyDown, kKeyRight}, true,
       true, 1, 1, 1},
      {"up wins over down", [](auto& s) { s.isGrounded = false; }, {kKeyUp, kKeyDown}, true, true, 1, -1, 1},
      {"straight down", [](auto& s) { s.isGrounded = false; }, {kKeyDown}, true, true, 1, 1, 1},
      {"the slime cooldown allows it", [](auto& s) { s.slimeTimer = -500; }, {}, true, false, 0, 0, 1},
      {"in the slime form: nothing", [](auto& s) { s.slimeTimer = 300; }, {}, false, false, 0, 0, 1},
      {"cooldown left: nothing", [](auto& s) { s.attackTimer = 1; }, {}, false, false, 0, 0, 1},
      {"a stuck dash runs: nothing", [](auto& s) { s.stuckDashTimer = 3; }, {}, false, false, 0, 0, 1},
      {"on a zipline: nothing", [](auto& s) { s.isZipline = true; }, {}, false, false, 0, 0, 1},
      {"held in place: nothing", [](auto& s) { s.canMove = false; }, {}, false, false, 0, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Chaos s(MakeChaos());
    // Both start at values that an attack changes, so the checks can tell an attack that started
    // from a call that did nothing.
    s.isJumping = true;
    s.image_index = 3;
    k.set(s);
    s.isSpinning = false;
    for (int key : k.held) Down(key);
    Forget();
    Call(kChaosSpecialRow, player(), {kKeyAttack});
    // The keys are released and settled within the case, or they would still be held when the next
    // one starts.
    for (int key : k.held) Up(key);
    Settle();
    EXPECT_EQ(Num(s.image_xscale), k.xscale);
    if (!k.attacks) {
      EXPECT_EQ(Num(s.image_index), 3);
      EXPECT_TRUE(SentSounds().empty());
      ClearScene();
      continue;
    }
    EXPECT_TRUE(bool(s.isAttacking));
    EXPECT_FALSE(bool(s.isJumping));
    EXPECT_EQ(Num(s.image_index), 0);
    // The cooldown already counted this step.
    EXPECT_EQ(Num(s.attackTimer), k.dash ? 149 : 89);
    EXPECT_EQ(SentSounds(), std::vector<int>{k.dash ? 65 : 64});
    EXPECT_EQ(WindowOpen(), k.dash);
    EXPECT_EQ(Num(s.effectTime), k.dash ? 20 : 0);
    EXPECT_EQ(Num(s.dashedIntoPussy), k.dash ? 24 : 0);
    if (k.dash) {
      EXPECT_EQ(Num(s.dashDirX), k.dirX);
      EXPECT_EQ(Num(s.dashDirY), k.dirY);
      // The two axes have their own speeds: up and left gives -12 across and -8 vertically.
      EXPECT_EQ(Num(s.xspd), k.dirX * 12);
      EXPECT_EQ(Num(s.yspd), k.dirY * 8);
    }
    ClearScene();
  }
}

TEST_F(ChaosSpecialTest, AnAirDashHoldsItsSpeedFourteenCallsThenSlows) {
  const Chaos s(MakeChaos());
  s.isGrounded = false;
  s.prevGrounded = false;
  Down(kKeyUp);
  Call(kChaosSpecialRow, player(), {kKeyAttack});
  Up(kKeyUp);
  // Starts at 1 for the call that began the dash. Thirteen more calls leave it running and the
  // next one ends it, so 15 calls in all take the attack clock from 150 to 135.
  int fast = 1;
  for (int n = 0; n < 40 && bool(s.isAttacking); ++n) {
    Call(kChaosSpecialRow, player());
    if (bool(s.isAttacking)) ++fast;
    // The call ends with the dash: the stick window does not run down.
    EXPECT_EQ(Num(s.dashedIntoPussy), 24);
  }
  EXPECT_EQ(fast, 14);
  EXPECT_EQ(Num(s.attackTimer), 135);
  // At its end the dash drops from 12 and 8 to 2 on each axis, keeping its direction: right is 2,
  // up is -2.
  EXPECT_EQ(Num(s.xspd), 2);
  EXPECT_EQ(Num(s.yspd), -2);
  EXPECT_EQ(Num(s.effectTime), 0);
  // Once the dash is over the stick window runs down.
  Call(kChaosSpecialRow, player());
  EXPECT_EQ(Num(s.dashedIntoPussy), 23);
}

TEST_F(ChaosSpecialTest, AGroundAttackStopsAFallAndRaisesDustOnEveryFourthPixel) {
  struct Case {
    const char* what;
    double x, xspd, xscale;
    bool dust;
  };
  // Dust needs movement and a floored x that divides by 4: 100.5 floors to 100 and passes, 102
  // does not, and standing at 100 raises none.
  const Case cases[] = {
      {"multiple of 4", 100, 4, 1, true},
      {"multiple of 4 facing left", 96, -4, -1, true},
      {"a multiple once floored", 100.5, 2, 1, true},
      {"not a multiple", 102, 4, 1, false},
      {"a negative multiple", -8, -1, -1, true},
      {"standing still", 100, 0, 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Chaos s(MakeChaos());
    s.x = k.x;
    s.y = 300;
    s.xspd = k.xspd;
    s.image_xscale = k.xscale;
    s.isAttacking = true;
    s.attackTimer = 50;
    // A falling speed that the attack has to clear; with 0 here the check below would prove
    // nothing.
    s.yspd = 3;
    Forget();
    Call(kChaosSpecialRow, player());
    EXPECT_EQ(Num(s.yspd), 0);
    EXPECT_TRUE(bool(s.isAttacking));
    // The dust lies 8 px behind the killer and 20 below its origin. At x 100 facing right that is
    // 92, at 96 facing left 104; 92.5 is cut to 92.
    const std::vector<SentEffect> expected = {{int(k.x - k.xscale * 8), 320, 228}};
    EXPECT_EQ(SentEffects(), k.dust ? expected : std::vector<SentEffect>{});
    ClearScene();
  }
}

TEST_F(ChaosSpecialTest, TheSlimeFormStartsFasterAndWithoutLookingOrSpinning) {
  const Chaos s(MakeChaos());
  s.slimeAnim = true;
  s.isJumping = true;
  Forget();
  // Both keys at once: the attack and the form start in the same call.
  Call(kChaosSpecialRow, player(), {kKeyAttack, kKeySpecial});
  EXPECT_TRUE(bool(s.isAttacking));
  // The form lasts 900 steps and its first call already counts one.
  EXPECT_EQ(Num(s.slimeTimer), 899);
  EXPECT_FALSE(bool(s.slimeAnim));
  EXPECT_EQ(Num(s.acc), kSlimeAcc);
  // 1.2 times the normal top speed of 12.
  EXPECT_EQ(Num(s.maxHSpeed), 14.4);
  EXPECT_FALSE(bool(s.canLookDown));
  EXPECT_FALSE(bool(s.canLookUp));
  EXPECT_FALSE(bool(s.canSpin));
  EXPECT_EQ(SentSounds(), (std::vector<int>{64, 78}));
  EXPECT_TRUE(Playing(78));
  // The jump rule waits while the form lasts.
  s.isAttacking = false;
  s.isJumping = true;
  Call(kChaosSpecialRow, player(), {kKeyJump});
  EXPECT_TRUE(bool(s.isJumping));
}

TEST_F(ChaosSpecialTest, TheSlimeFormEndsByKeyAfterTenStepsOrByForce) {
  struct Case {
    const char* what;
    double timer;
    std::function<void(const Chaos&)> set;
    bool key;
    bool ends;
  };
  // The call that starts the form leaves 899 and the tenth leaves 890, so 890 is the first value
  // at which the key is accepted. The forced ends use 891, where the key would still be refused,
  // to show that they do not wait for it.
  const Case cases[] = {
      {"the key in the first ten steps", 891, [](auto&) {}, true, false},
      {"the key from the eleventh step", 890, [](auto&) {}, true, true},
      {"without the key", 500, [](auto&) {}, false, false},
      {"the key without control", 500, [](auto&) { game::global.playerControls = false; }, true, false},
      {"the key while held in place still ends it", 500, [](auto& s) { s.canMove = false; }, true, true},
      {"a stun", 891, [](auto& s) { s.shockedTimer = 5; }, false, true},
      {"won", 891, [](auto& s) { s.won = true; }, false, true},
      {"lost", 891, [](auto& s) { s.lost = true; }, false, true},
      {"a zipline", 891, [](auto& s) { s.isZipline = true; }, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Chaos s(MakeChaos());
    s.slimeTimer = k.timer;
    // The values the form works with are written by hand, so that an end has something to restore
    // and a form that goes on can be seen to leave them alone.
    s.acc = kSlimeAcc;
    s.maxHSpeed = 14.4;
    s.canLookDown = false;
    s.canLookUp = false;
    s.canSpin = false;
    k.set(s);
    Forget();
    Call(kChaosSpecialRow, player(), k.key ? std::vector<int>{kKeySpecial} : std::vector<int>{});
    // This is a global and not part of the killer, so it would carry over into the next case if it
    // were not set back.
    game::global.playerControls = true;
    // An end sets the timer to 0 and the same call counts it to -1, the first step of the
    // cooldown. Otherwise the call just takes one off.
    EXPECT_EQ(Num(s.slimeTimer), k.ends ? -1 : k.timer - 1);
    EXPECT_EQ(Num(s.acc), k.ends ? kAcc : kSlimeAcc);
    EXPECT_EQ(Num(s.maxHSpeed), k.ends ? 12 : 14.4);
    EXPECT_EQ(bool(s.canLookDown), k.ends);
    EXPECT_EQ(bool(s.canLookUp), k.ends);
    EXPECT_EQ(bool(s.canSpin), k.ends);
    EXPECT_EQ(SentSounds(), k.ends ? std::vector<int>{78} : std::vector<int>{});
    ClearScene();
  }
}

TEST_F(ChaosSpecialTest, TheSlimeFormRunsOutThenCoolsDownTwelveHundredSteps) {
  const Chaos s(MakeChaos());
  Call(kChaosSpecialRow, player(), {kKeySpecial});
  int calls = 1;
  // The bound of 5000 keeps a timer that stops counting from hanging the test; the count checked
  // afterwards then fails.
  while (s.slimeTimer > 0 && calls < 5000) {
    Call(kChaosSpecialRow, player());
    ++calls;
  }
  EXPECT_EQ(calls, 900);
  Forget();
  Call(kChaosSpecialRow, player(), {kKeySpecial});
  ++calls;
  // Its end comes in the next call; the key does not restart it.
  EXPECT_EQ(SentSounds(), std::vector<int>{78});
  EXPECT_EQ(Num(s.slimeTimer), -1);
  EXPECT_EQ(Num(s.acc), kAcc);
  // The key is pressed in each of these calls, which shows that no value during the cooldown lets
  // the form start again. Call 901 left -1, so 1199 more reach -1200 at call 2100.
  while (s.slimeTimer > -1200 && calls < 5000) {
    Call(kChaosSpecialRow, player(), {kKeySpecial});
    ++calls;
  }
  EXPECT_EQ(calls, 2100);
  EXPECT_EQ(Num(s.slimeTimer), -1200);
  Call(kChaosSpecialRow, player());
  // The timer stops at -1200, the ready state, and does not count further down.
  EXPECT_EQ(Num(s.slimeTimer), -1200);
  Call(kChaosSpecialRow, player(), {kKeySpecial});
  EXPECT_EQ(Num(s.slimeTimer), 899);
}

TEST_F(ChaosSpecialTest, AnAirborneSlimeKeepsItsTrailGoing) {
  for (bool grounded : {false, true}) {
    SCOPED_TRACE(grounded);
    const Chaos s(MakeChaos());
    s.isGrounded = grounded;
    s.prevGrounded = grounded;
    s.slimeTimer = 400;
    s.effectTime = 0;
    Call(kChaosSpecialRow, player());
    // In the air an exhausted trail is set to 6 again; on the ground it is left at 0.
    EXPECT_EQ(Num(s.effectTime), grounded ? 0 : 6);
    s.effectTime = 3;
    Call(kChaosSpecialRow, player());
    // A trail with time left is neither refilled nor counted down by this script, in the air or on
    // the ground.
    EXPECT_EQ(Num(s.effectTime), 3);
    ClearScene();
  }
}

TEST_F(ChaosSpecialTest, TheJumpKeyEndsAJumpOutsideTheSlimeForm) {
  struct Case {
    const char* what;
    double slime;
    bool zipline, controls, canMove;
    bool ends;
  };
  // The boundary is 0: at 10 the form still blocks the rule, at 0 or below it no longer does,
  // whether or not the cooldown has finished.
  const Case cases[] = {
      {"ready", -1200, false, true, true, true},
      {"cooling down", -10, false, true, true, true},
      {"the form's last step", 0, false, true, true, true},
      {"in the form", 10, false, true, true, false},
      {"on a zipline", -1200, true, true, true, false},
      {"no control", -1200, false, false, true, false},
      {"held in place", -1200, false, true, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Chaos s(MakeChaos());
    s.isJumping = true;
    s.slimeTimer = k.slime;
    s.isZipline = k.zipline;
    s.canMove = k.canMove;
    game::global.playerControls = k.controls;
    Call(kChaosSpecialRow, player(), {kKeyJump});
    EXPECT_EQ(bool(s.isJumping), !k.ends);
    game::global.playerControls = true;
    ClearScene();
  }
}

TEST_F(ChaosSpecialTest, AReleasedKeyClearsItsLatchWhateverTheControls) {
  const Chaos s(MakeChaos());
  game::global.playerControls = false;
  s.rightPressed = true;
  s.leftPressed = true;
  s.upPressed = true;
  Down(kKeyRight);
  Down(kKeyUp);
  Call(kChaosSpecialRow, player());
  EXPECT_TRUE(bool(s.rightPressed));
  Up(kKeyRight);
  Call(kChaosSpecialRow, player());
  EXPECT_FALSE(bool(s.rightPressed));
  // The left key is never touched in this test. Its latch stays set although the key is up, so it
  // takes an actual release to clear a latch.
  EXPECT_TRUE(bool(s.leftPressed));
  EXPECT_TRUE(bool(s.upPressed));
  Up(kKeyUp);
  Call(kChaosSpecialRow, player());
  EXPECT_FALSE(bool(s.upPressed));
  EXPECT_TRUE(bool(s.leftPressed));
}

TEST_F(ChaosSpecialTest, AStuckKillerIsReleasedAtOnceByAnyReleaseCondition) {
  struct Case {
    const char* what;
    bool grounded;
    std::function<void(const Chaos&)> set;
  };
  // The sideways speed counts only in the air, since a killer stuck on the ground may still be
  // sliding. The other cases mix ground and wall to show that those conditions do not depend on
  // where it is stuck.
  const Case cases[] = {
      {"left the ground", false, [](auto& s) { s.prevGrounded = true; }},
      {"airborne with sideways speed", false, [](auto& s) { s.xspd = 0.5; }},
      {"boosting", true, [](auto& s) { s.isBoosting = true; }},
      {"on a zipline", true, [](auto& s) { s.isZipline = true; }},
      {"hurt", false, [](auto& s) { s.isHurt = true; }},
      {"stunned", true, [](auto& s) { s.shockedTimer = 4; }},
      {"won", true, [](auto& s) { s.won = true; }},
      {"lost", false, [](auto& s) { s.lost = true; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Chaos s(MakeStuck(k.grounded, 1));
    k.set(s);
    // The hold and a new attack would both do more than the release does. A jump flag still set,
    // no sound and no dash show that the call stopped after releasing, even with the attack key
    // pressed.
    s.isJumping = true;
    Forget();
    Call(kChaosSpecialRow, player(), {kKeyAttack});
    EXPECT_EQ(Num(s.stuckTimer), 0);
    EXPECT_TRUE(bool(s.canMove));
    EXPECT_TRUE(bool(s.canSpin));
    // The call ends there: nothing of the hold.
    EXPECT_TRUE(bool(s.isJumping));
    EXPECT_EQ(Num(s.stuckDashTimer), 0);
    EXPECT_TRUE(SentSounds().empty());
    ClearScene();
  }
}

TEST_F(ChaosSpecialTest, AStuckKillerSlidesToAHaltOrClingsAndItsAttackClockWaits) {
  {
    SCOPED_TRACE("on the ground");
    const Chaos s(MakeStuck(true, -1));
    s.xspd = 3;
    // Smaller than one step's braking of kAcc * 8 = 0.455, so it must come to rest at 0 and not
    // swing over to the other side.
    s.gspd = -0.2;
    s.isSpinning = true;
    s.isAttacking = true;
    s.angle = 0.5;
    Forget();
    Call(kChaosSpecialRow, player());
    // Braking takes 0.455 and the slope, at an angle of 0.5, another 0.108 or so: 3 becomes about
    // 2.437.
    EXPECT_NEAR(Num(s.xspd), 3 - kAcc * 8 - std::sin(0.5) * 0.225, 1e-9);
    // Dust from the attack still marked and from the slide, both behind the
    // facing it had before the hold turned it.
    EXPECT_EQ(SentEffects(), (std::vector<SentEffect>(2, {492, 320, 228})));
    EXPECT_NEAR(Num(s.gspd), 0, 1e-9);
    // The hold turns the killer to stuckDir, here against the facing it was made with.
    EXPECT_EQ(Num(s.image_xscale), -1);
    EXPECT_FALSE(bool(s.canMove));
    EXPECT_FALSE(bool(s.canSpin));
    EXPECT_FALSE(bool(s.isSpinning));
    EXPECT_FALSE(bool(s.isAttacking));
    EXPECT_EQ(Num(s.stuckTimer), 29);
    // The attack cooldown stands still while the killer is stuck, so being stuck does not use it
    // up.
    EXPECT_EQ(Num(s.attackTimer), 140);
    ClearScene();
  }
  {
    SCOPED_TRACE("on a wall");
    const Chaos s(MakeStuck(false, 1));
    // A wall cling must cancel this fall, where the ground case slows down gradually.
    s.yspd = 5;
    Call(kChaosSpecialRow, player());
    EXPECT_EQ(Num(s.yspd), 0);
    EXPECT_EQ(Num(s.stuckTimer), 29);
    EXPECT_EQ(Num(s.image_xscale), 1);
    ClearScene();
  }
}

TEST_F(ChaosSpecialTest, ABreakOutNeedsTheAttackKeyAFreshDirectionAndTheFirstHalf) {
  struct Case {
    const char* what;
    bool grounded;
    double dir;
    double timer;
    std::vector<int> held;
    std::function<void(const Chaos&)> set;
    bool attack;
    bool breaks;
  };
  const auto none = [](const Chaos&) {};
  // On the ground the key must match stuckDir, so 1 needs right and -1 needs left; on a wall only
  // up counts. The stuck state starts at 30 and 15 is the last value that still allows it. A set
  // latch means that the key was already down when the killer stuck, which does not count as a
  // fresh press.
  const Case cases[] = {
      {"ground, away to the right", true, 1, 30, {kKeyRight}, none, true, true},
      {"ground, away to the left", true, -1, 30, {kKeyLeft}, none, true, true},
      {"ground, the wrong way", true, 1, 30, {kKeyLeft}, none, true, false},
      {"wall, up", false, 1, 30, {kKeyUp}, none, true, true},
      {"wall, sideways does not count", false, 1, 30, {kKeyRight}, none, true, false},
      {"without the attack key", true, 1, 30, {kKeyRight}, none, false, false},
      {"the last chance (15)", true, 1, 15, {kKeyRight}, none, true, true},
      {"too late (14)", true, 1, 14, {kKeyRight}, none, true, false},
      {"right held since sticking", true, 1, 30, {kKeyRight}, [](auto& s) { s.rightPressed = true; }, true, false},
      {"left held since sticking", true, -1, 30, {kKeyLeft}, [](auto& s) { s.leftPressed = true; }, true, false},
      {"up held since sticking", false, 1, 30, {kKeyUp}, [](auto& s) { s.upPressed = true; }, true, false},
      {"another key's latch does not matter", true, 1, 30, {kKeyRight}, [](auto& s) { s.upPressed = true; }, true,
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Chaos s(MakeStuck(k.grounded, k.dir, k.timer));
    k.set(s);
    for (int key : k.held) Down(key);
    Forget();
    Call(kChaosSpecialRow, player(), k.attack ? std::vector<int>{kKeyAttack} : std::vector<int>{});
    for (int key : k.held) Up(key);
    Settle();
    // A break-out clears the stuck timer at once; a refused one costs a normal step, so 30 becomes
    // 29.
    EXPECT_EQ(Num(s.stuckTimer), k.breaks ? 0 : k.timer - 1);
    EXPECT_EQ(bool(s.canMove), k.breaks);
    EXPECT_EQ(SentSounds(), k.breaks ? std::vector<int>{65} : std::vector<int>{});
    EXPECT_EQ(WindowOpen(), k.breaks);
    EXPECT_EQ(Num(s.effectTime), k.breaks ? 20 : 0);
    // Set to 8 and counted once in the same call.
    EXPECT_EQ(Num(s.stuckDashTimer), k.breaks ? 7 : 0);
    ClearScene();
  }
}

TEST_F(ChaosSpecialTest, AGroundBreakOutRollsAwayForEightCalls) {
  const Chaos s(MakeStuck(true, -1));
  // Faces away from stuckDir, so a roll to the left can only come from the stuck direction and not
  // from the facing.
  s.image_xscale = 1;
  s.dashedIntoPussy = 5;
  Down(kKeyLeft);
  Call(kChaosSpecialRow, player(), {kKeyAttack});
  Up(kKeyLeft);
  EXPECT_EQ(Num(s.dashDirX), -1);
  EXPECT_EQ(Num(s.dashDirY), 0);
  // The break-out clears what was left of the stick window, here 5.
  EXPECT_EQ(Num(s.dashedIntoPussy), 0);
  EXPECT_EQ(Num(s.attackTimer), 140);
  int rolling = 0;
  for (int n = 0; n < 20 && s.stuckDashTimer > 0; ++n) {
    EXPECT_EQ(Num(s.gspd), -12);
    EXPECT_TRUE(bool(s.isSpinning));
    ++rolling;
    // Wiped before each call, so that the -12 seen next must have been written again by that call
    // and not left over from the one before.
    s.gspd = 0;
    Call(kChaosSpecialRow, player());
  }
  // Eight rolling calls: the break-out call, six more with time left, and the
  // one that ends the dash.
  EXPECT_EQ(rolling, 7);
  EXPECT_EQ(Num(s.gspd), -12);
  EXPECT_FALSE(bool(s.isAttacking));
  EXPECT_TRUE(bool(s.canMove));
}

TEST_F(ChaosSpecialTest, AWallBreakOutRisesFourteenCallsThenFacesTheWall) {
  const Chaos s(MakeStuck(false, 1));
  Down(kKeyUp);
  Call(kChaosSpecialRow, player(), {kKeyAttack});
  Up(kKeyUp);
  EXPECT_EQ(Num(s.dashDirX), 0);
  EXPECT_EQ(Num(s.dashDirY), -1.4);
  // Unlike an air dash, which reads 149 after its first call, this one starts its clock at 150
  // without counting it. That is why all 14 rising calls come after the break-out call.
  EXPECT_EQ(Num(s.attackTimer), 150);
  // The killer turns against stuckDir, which is 1 here.
  EXPECT_EQ(Num(s.image_xscale), -1);
  EXPECT_TRUE(bool(s.isAttacking));
  std::vector<double> rise;
  for (int n = 0; n < 15; ++n) {
    Call(kChaosSpecialRow, player());
    rise.push_back(Num(s.yspd));
    EXPECT_EQ(Num(s.xspd), 0);
  }
  // The rise goes at 1.4 times the vertical dash speed: -1.4 * 8 = -11.2 in each of 14 calls. The
  // 15th ends it and slows to -1.4 * 2 = -2.8.
  EXPECT_EQ(std::vector<double>(rise.begin(), rise.begin() + 14), std::vector<double>(14, -1.4 * 8));
  EXPECT_DOUBLE_EQ(rise.back(), -1.4 * 2);
  EXPECT_FALSE(bool(s.isAttacking));
  int facing = 0;
  for (int n = 0; n < 20 && s.stuckDashTimer > 0; ++n) {
    // Turned the wrong way before each call, to show that the facing is forced every time and not
    // just once.
    s.image_xscale = 1;
    Call(kChaosSpecialRow, player());
    EXPECT_EQ(Num(s.image_xscale), -1);
    ++facing;
  }
  // The stuck dash timer was left at 7 by the break-out call and waited during the rise, so all
  // seven steps remain for the facing.
  EXPECT_EQ(facing, 7);
}

TEST_F(ChaosSpecialTest, AStuckDashIsCancelledByAnyCancelCondition) {
  struct Case {
    const char* what;
    bool grounded;
    std::function<void(const Chaos&)> set;
  };
  const Case cases[] = {
      {"left the ground", false, [](auto& s) { s.prevGrounded = true; }},
      {"boosting", true, [](auto& s) { s.isBoosting = true; }},
      {"on a zipline", true, [](auto& s) { s.isZipline = true; }},
      {"hurt", true, [](auto& s) { s.isHurt = true; }},
      {"stunned", true, [](auto& s) { s.shockedTimer = 2; }},
      {"won", true, [](auto& s) { s.won = true; }},
      {"lost", true, [](auto& s) { s.lost = true; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Chaos s(MakeChaos());
    s.isGrounded = k.grounded;
    s.stuckDashTimer = 5;
    s.isAttacking = false;
    // A running roll leaves movement on, so it is switched off here to make the cancel's own
    // restoring visible.
    s.canMove = false;
    s.gspd = 1;
    k.set(s);
    Call(kChaosSpecialRow, player());
    EXPECT_EQ(Num(s.stuckDashTimer), 0);
    EXPECT_TRUE(bool(s.canMove));
    EXPECT_FALSE(bool(s.isAttacking));
    // The speed keeps its value of 1: a cancelled dash must not write its roll speed of 12 in that
    // call.
    EXPECT_EQ(Num(s.gspd), 1);
    ClearScene();
  }
}

TEST_F(ChaosSpecialTest, AStuckStateRunsOutAndGivesBackMovement) {
  // One step is left, well under the 15 a break-out needs. The right keys are pressed all the
  // same, and the state must simply end.
  const Chaos s(MakeStuck(true, 1, 1));
  Down(kKeyRight);
  Call(kChaosSpecialRow, player(), {kKeyAttack});
  Up(kKeyRight);
  EXPECT_EQ(Num(s.stuckTimer), 0);
  EXPECT_TRUE(bool(s.canMove));
  EXPECT_TRUE(bool(s.canSpin));
  EXPECT_EQ(Num(s.stuckDashTimer), 0);
  EXPECT_TRUE(SentSounds().empty());
  // The attack clock runs again.
  Call(kChaosSpecialRow, player());
  // From 140 to 139: the call that ended the stuck state did not count, and the one after it does.
  EXPECT_EQ(Num(s.attackTimer), 139);
}

TEST_F(ChaosSpecialTest, WithoutTheAchievementsObjectDashesAndBreakOutsStillWork) {
  const Chaos s(MakeStuck(false, -1));
  // The killer is made first and the object removed afterwards, so the script finds no instance on
  // which to open the dash window. WindowOpen cannot be used here for the same reason.
  Instance_Destroy(FirstOf(game::object::obj_achivements));
  g_RunRoom->RemoveDestroyedInstances(true);
  Down(kKeyUp);
  Call(kChaosSpecialRow, player(), {kKeyAttack});
  Up(kKeyUp);
  EXPECT_EQ(Num(s.stuckDashTimer), 7);
  EXPECT_EQ(Num(s.effectTime), 20);
  ClearScene();
  const Chaos d(MakeChaos());
  d.isGrounded = false;
  Call(kChaosSpecialRow, player(), {kKeyAttack});
  EXPECT_TRUE(bool(d.isAttacking));
  EXPECT_EQ(Num(d.effectTime), 20);
}

TEST_F(ChaosSpecialTest, TheGameBindsTheScriptAndChaosCallsItEachStep) {
  {
    kwl::Frame frame("test", nullptr, nullptr);
    // Reads the script through its global name, the way game code reaches it, and not through the
    // row name that the other tests call.
    struct Binding : kwl::View {
      Binding() : View(kwl::Place::Global()) {}
      Field<"scr_chaos_special"> scr_chaos_special{*this};
    };
    EXPECT_TRUE(kwl::Call(kwl::kFn<"is_method">, Binding().scr_chaos_special.value()).truthy());
  }
  const Chaos s(StandOnFloor(kChaos, 500));
  Tap(kKeySpecial);
  Step(1);
  // 899 after one whole step also shows that the script ran exactly once; a second run would have
  // left 898.
  EXPECT_EQ(Num(s.slimeTimer), 899);
  // Held in place (stuck), the object calls it itself.
  s.canMove = false;
  s.stuckTimer = 20;
  s.stuckDir = 1;
  Step(1);
  EXPECT_EQ(Num(s.stuckTimer), 19);
}

}  // namespace
