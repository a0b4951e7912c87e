// egg's abilities: the boost jump and the shield with their negative active
// phases, the tracker placement (its probe, its refusals and message 79), the
// cooldowns and the locks of the red ring and of hiding.
#include <functional>

#include "runtime/run/instance_create.h"
#include "special_fixture.h"

namespace {

using namespace gametest;
using game::Survivor;

constexpr const char* kEggSpecial = "kwl_Script_scr_egg_special";
constexpr double kEggX = 500;
constexpr int kSoundBoost = 95, kSoundShield = 96, kSoundTracker = 98;
constexpr int32_t kNoTrackerArea = 20;

// The two negative-phase counters drive these tests: below zero an ability is active and its
// counter moves further down on each call, above zero it is recharging, and at 0 it is ready.
// Forget() ends the setup so that Announced() and Sent() hold only what the tested calls produce.
class EggTest : public SpecialTest {
 protected:
  // egg standing still on the floor, facing right, every ability ready.
  void Fresh() {
    ClearScene();
    StandOnFloor(kEgg, kEggX);
    const Survivor e(player());
    e.image_xscale = 1;
    e.yspd = 0;
    Forget();
  }
  void Egg(std::initializer_list<int> keys = {}) { Call(kEggSpecial, keys); }
};

// The start call already reads -2, and an active phase moves on by one, as from -5 to -6. A boost
// replaces the vertical speed with -8, which is upward, and ends the jump; the shield touches
// neither.
TEST_F(EggTest, EachCallStartsWhatItsKeysAndCooldownsAllow) {
  struct Case {
    const char* what;
    std::function<void(const Survivor&)> set;
    std::initializer_list<int> keys;
    double djumpRecharge, shieldRechrage, trackerRecharge, yspd;
    bool isAttacking, isJumping;
    std::vector<int> sounds;
  };
  auto jumping = [](const Survivor& e) {
    e.isJumping = true;
    e.isGrounded = false;
    e.yspd = 3;
  };
  // The locks treat the two phases differently. A red ring cuts a boost at -5 short and leaves its
  // cooldown at 1, while a shield at -10 loses isAttacking but goes on to -11. Hiding lifts ready
  // cooldowns to 120, so they read 119, and only counts down longer ones: 400 becomes 399.
  const Case cases[] = {
      {"jump key in a jump: a boost", jumping, {kKeyA}, -2, 0, 0, -8, false, false, {kSoundBoost}},
      {"jump key on the ground", [](auto&) {}, {kKeyA}, 0, 0, 0, 0, false, false, {}},
      {"jump key while rising", [&](auto& e) { jumping(e); e.djumpRecharge = -5; }, {kKeyA}, -6, 0, 0, 3, false,
       true, {}},
      {"boost recharging", [&](auto& e) { jumping(e); e.djumpRecharge = 10; }, {kKeyA}, 9, 0, 0, 3, false, true, {}},
      {"boost without controls", [&](auto& e) { jumping(e); game::global.playerControls = false; }, {kKeyA}, 0, 0,
       0, 3, false, true, {}},
      {"attack: the shield", [](auto&) {}, {kKeyB}, 0, -2, 0, 0, true, false, {kSoundShield}},
      {"attack in the air", jumping, {kKeyB}, 0, -2, 0, 3, true, true, {kSoundShield}},
      {"attack while the shield is up", [](auto& e) { e.shieldRechrage = -10; e.isAttacking = true; }, {kKeyB}, 0,
       -11, 0, 0, true, false, {}},
      {"shield recharging", [](auto& e) { e.shieldRechrage = 10; }, {kKeyB}, 0, 9, 0, 0, false, false, {}},
      {"shield without controls", [](auto&) { game::global.playerControls = false; }, {kKeyB}, 0, 0, 0, 0, false,
       false, {}},
      {"both in one call", jumping, {kKeyA, kKeyB}, -2, -2, 0, -8, true, false, {kSoundBoost, kSoundShield}},
      {"a shield cut short by a boost ends here", [](auto& e) { e.shieldRechrage = -90; e.isAttacking = true; }, {},
       0, 1199, 0, 0, false, false, {}},
      {"a red ring while rising", [&](auto& e) { jumping(e); e.djumpRecharge = -5; e.redRingTimer = 9; }, {kKeyA},
       1, 1, 1, 3, false, true, {}},
      {"a red ring holds ready cooldowns at 2", [](auto& e) { e.redRingTimer = 9; }, {kKeyB}, 1, 1, 1, 0, false,
       false, {}},
      {"a red ring drops the shield but not its phase",
       [](auto& e) { e.redRingTimer = 9; e.shieldRechrage = -10; e.isAttacking = true; }, {}, 1, -11, 1, 0, false,
       false, {}},
      {"hiding holds ready cooldowns at 120", [](auto& e) { e.isHiding = true; }, {kKeyB}, 119, 119, 119, 0, false,
       false, {}},
      {"hiding keeps longer cooldowns", [](auto& e) { e.isHiding = true; e.shieldRechrage = 400; e.trackerRecharge = 300; },
       {}, 119, 399, 299, 0, false, false, {}},
      {"hiding drops the shield but not its phase",
       [](auto& e) { e.isHiding = true; e.shieldRechrage = -10; e.isAttacking = true; }, {}, 119, -11, 119, 0,
       false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    const Survivor e(player());
    c.set(e);
    Egg(c.keys);
    // The global outlives the row, so it is restored before the next one.
    game::global.playerControls = true;
    EXPECT_DOUBLE_EQ(Num(e.djumpRecharge), c.djumpRecharge);
    EXPECT_DOUBLE_EQ(Num(e.shieldRechrage), c.shieldRechrage);
    EXPECT_DOUBLE_EQ(Num(e.trackerRecharge), c.trackerRecharge);
    EXPECT_DOUBLE_EQ(Num(e.yspd), c.yspd);
    EXPECT_EQ(bool(e.isAttacking), c.isAttacking);
    EXPECT_EQ(bool(e.isJumping), c.isJumping);
    // The order counts too: with both keys in one call, the boost is announced before the shield.
    EXPECT_EQ(Announced(), c.sounds);
    EXPECT_TRUE(Sent(79).empty());
  }
}

// After call n the counter reads -(n + 1) while the phase lasts. The boost reads -29 after call
// 28, and call 29 turns it into the cooldown of 600 less one. The exe form shortens the shield's
// cooldown from 1200 to 420 but not the boost's.
TEST_F(EggTest, TheActivePhasesLastTheirStepsThenTheCooldownsRun) {
  struct Case {
    const char* what;
    int key;
    int revivalTimes;
    int activeCalls;  // counting the start call
    double cooldown;  // when the call that ends the phase returns
  };
  const Case cases[] = {
      {"boost jump", kKeyA, 0, 29, 599},
      {"boost jump in the exe form", kKeyA, 2, 29, 599},
      {"shield", kKeyB, 0, 89, 1199},
      {"shield in the exe form", kKeyB, 2, 89, 419},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    const Survivor e(player());
    e.revivalTimes = c.revivalTimes;
    e.isJumping = true;
    e.isGrounded = false;
    // Selects the counter that belongs to the row's key, so one loop can follow both abilities.
    auto phase = [&] { return c.key == kKeyA ? Num(e.djumpRecharge) : Num(e.shieldRechrage); };
    Egg({c.key});
    int calls = 1;
    // The limit of 200 lets a phase that never ends fail the count instead of looping forever.
    while (phase() < 0 && calls < 200) {
      if (c.key == kKeyB) {
        EXPECT_TRUE(bool(e.isAttacking)) << calls;
      }
      // The boost ended the jump, so it is put back; otherwise the missing jump, not the running
      // phase, would explain why the pressed key starts nothing.
      e.isJumping = true;
      Egg({c.key});  // pressed again: no new start
      ++calls;
    }
    EXPECT_EQ(calls, c.activeCalls);
    EXPECT_DOUBLE_EQ(phase(), c.cooldown);
    EXPECT_FALSE(bool(e.isAttacking));
    EXPECT_EQ(Announced().size(), 1u);
  }
}

// Two results are checked apart: whether the place fits, and whether a tracker was placed.
// Standing upright, recharging or lacking controls leaves a fitting place unused.
TEST_F(EggTest, ATrackerNeedsACrouchOnSolidGroundBesideHerFeet) {
  struct Case {
    const char* what;
    // With the edge at x 506 and egg at 500, the probe on the right finds no floor, while the one
    // on the left does.
    double floorRight;  // the floor ends here
    double facing;
    std::function<void(const Survivor&)> set;
    bool fits, placed;
  };
  auto none = [](const Survivor&) {};
  auto crouch = [](const Survivor& e) { e.isLookingDown = true; };
  const Case cases[] = {
      {"crouching on the floor", 2048, 1, crouch, true, true},
      {"standing on the floor", 2048, 1, none, true, false},
      {"crouching in the air", 2048, 1, [&](auto& e) { crouch(e); e.isGrounded = false; }, false, false},
      {"crouching inside a no-tracker area",
       2048, 1, [&](auto& e) { crouch(e); Instance_CreateDepth(kNoTrackerArea, 0, nullptr, nullptr, kEggX, kStanding); },
       false, false},
      {"tracker recharging", 2048, 1, [&](auto& e) { crouch(e); e.trackerRecharge = 10; }, true, false},
      {"without controls", 2048, 1, [&](auto& e) { crouch(e); game::global.playerControls = false; }, true, false},
      {"facing right past the edge", kEggX + 6, 1, crouch, false, false},
      {"facing left from the edge", kEggX + 6, -1, crouch, true, true},
      {"facing exactly 0 probes on the left", kEggX + 6, 0, crouch, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    // The floor is built here instead of by Fresh() because its right end varies by row.
    Block(0, kFloor, c.floorRight, 64);
    Spawn(kEgg, kEggX, kStanding);
    Forget();
    const Survivor e(player());
    // Set by hand, as no step has run to land egg on the floor; rows in the air overwrite it.
    e.isGrounded = true;
    e.image_xscale = c.facing;
    c.set(e);
    const double cooldown = Num(e.trackerRecharge);
    Egg({kKeyC});
    game::global.playerControls = true;
    // Here isColliding is true when the place fits, the opposite of its sense in cream's
    // placement. It is updated even when no tracker can be placed.
    EXPECT_EQ(bool(e.isColliding), c.fits);
    if (c.placed) {
      // egg's own x, not the probe's.
      std::vector<int> want = {0, 79};
      for (int b : U16(int(kEggX))) want.push_back(b);
      // The height sent is the top of the floor, not egg's own y.
      for (int b : U16(int(kFloor))) want.push_back(b);
      ASSERT_EQ(Sent(79).size(), 1u);
      EXPECT_EQ(Sent(79)[0], want);
      EXPECT_EQ(Announced(), std::vector<int>{kSoundTracker});
      EXPECT_DOUBLE_EQ(Num(e.trackerRecharge), 1799);
    } else {
      EXPECT_TRUE(Sent(79).empty());
      EXPECT_TRUE(Announced().empty());
      // A refusal starts no cooldown but still counts a running one: 10 becomes 9.
      EXPECT_DOUBLE_EQ(Num(e.trackerRecharge), cooldown > 0 ? cooldown - 1 : 0);
    }
  }
}

// The locks leave 1 or 119 on a ready cooldown, and the call that reaches 0 still refuses, so the
// first start is on call 2 or call 120.
TEST_F(EggTest, AbilitiesReturnOnTheCallTheLockLeaves) {
  struct Case {
    const char* what;
    bool hiding;
    int key;
    int wantCall;
  };
  const Case cases[] = {
      {"boost after a red ring", false, kKeyA, 2},  {"shield after a red ring", false, kKeyB, 2},
      {"tracker after a red ring", false, kKeyC, 2}, {"boost after hiding", true, kKeyA, 120},
      {"shield after hiding", true, kKeyB, 120},    {"tracker after hiding", true, kKeyC, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    const Survivor e(player());
    // Repeated before each call so that only the cooldown can stand in the ability's way.
    auto ready = [&] {
      e.isJumping = c.key == kKeyA;
      e.isGrounded = c.key != kKeyA;
      e.isLookingDown = c.key == kKeyC;
    };
    e.isHiding = c.hiding;
    e.redRingTimer = c.hiding ? 0 : 4;
    // Several locked calls with all keys pressed prove that nothing starts and that the lock keeps
    // the cooldowns from running out.
    for (int call = 0; call < 3; ++call) {
      ready();
      Egg({kKeyA, kKeyB, kKeyC});
    }
    ASSERT_TRUE(Announced().empty());
    e.isHiding = false;
    e.redRingTimer = 0;
    int started = 0;
    for (int call = 1; call <= 200 && started == 0; ++call) {
      ready();
      Egg({c.key});
      // Each of the three abilities announces a sound when it starts, so one check serves them
      // all.
      if (!Announced().empty()) started = call;
    }
    EXPECT_EQ(started, c.wantCall);
  }
}

// Through its own step: the movement script calls the ability; a boost in a
// jump throws egg up again.
TEST_F(EggTest, ItsStepRunsTheBoost) {
  StandOnFloor(kEgg, kEggX);
  Forget();
  const Survivor e(player());
  Tap(kKeyJump);
  Step(1);
  ASSERT_TRUE(bool(e.isJumping));
  // Lets the first jump go on before the second press, so that the boost acts on a jump already
  // under way.
  Step(20);
  Forget();  // the jump's own sound
  const double before = Num(e.y);
  Tap(kKeyJump);
  Step(1);
  EXPECT_EQ(Announced(), std::vector<int>{kSoundBoost});
  // Below zero means that the active phase has begun.
  EXPECT_LT(Num(e.djumpRecharge), 0);
  Step(10);
  // y grows downward, so a smaller value means that egg is more than 30 higher than before the
  // boost.
  EXPECT_LT(Num(e.y), before - 30);
}

}  // namespace
