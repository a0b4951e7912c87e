// knux's special: the glide (start, steering and frames, its end, the cling
// release, the 300 gliding steps counted across glides, the cooldown that runs
// only between glides) and the punch (facing, push, cooldowns, its sound), with
// the locks and the refusals.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ability_fixture.h"

namespace {

using namespace gametest;
using KnuxCalls = std::vector<std::string>;

constexpr const char* kKnuxSpecial = "kwl_Script_scr_knux_special";
constexpr double kKnuxAcc = 0.046835;

class KnuxSpecialTest : public AbilityTest {
 protected:
  // knux in the air, facing right, every ability ready.
  CInstance* Airborne() {
    CInstance* knux = Spawn(kKnux, 500, 300);
    const game::Survivor s(knux);
    s.isGrounded = false;
    s.image_xscale = 1;
    s.image_index = 7;
    s.canMove = true;
    return knux;
  }
  void Call(const std::vector<int>& pressed = {}, const std::vector<int>& held = {}) {
    Special(kKnuxSpecial, player(), pressed, held);
  }
};

TEST_F(KnuxSpecialTest, EachAbilityStartsOnItsKeyOnlyWhereAndWhenItMay) {
  struct Case {
    const char* what;
    std::function<void(const game::Survivor&)> set;
    std::vector<int> pressed, held;
    bool gliding, attacking;
    double glideTimer, attackTimer, glideXspd, xspd, yspd, xscale, frame;
    KnuxCalls calls;
  };
  auto none = [](const game::Survivor&) {};
  const KnuxCalls punch = {"play 85", "emit 85"};
  const Case cases[] = {
      {"a glide facing right", none, {kKeyA}, {}, true, false, 900, 0, 5, 5, 1, 1, 0, {}},
      {"a glide facing left", [](auto& s) { s.image_xscale = -1; }, {kKeyA}, {}, true, false, 900, 0, -5, -5, 1, 1, 4,
       {}},
      {"no glide on the ground", [](auto& s) { s.isGrounded = true; }, {kKeyA}, {}, false, false, 0, 0, 0, 0, 0, 1, 7,
       {}},
      {"no glide while its cooldown runs", [](auto& s) { s.glideTimer = 5; }, {kKeyA}, {}, false, false, 4, 0, 0, 0, 0,
       1, 7, {}},
      {"no glide without controls", [](auto&) { game::global.playerControls = false; }, {kKeyA}, {}, false, false, 0,
       0, 0, 0, 0, 1, 7, {}},
      {"a glide held without the key pressed again", [](auto& s) { s.isGliding = true; s.glide_xspd = 3;
                                                                   s.glideTimer = 500; },
       {}, {kKeyA}, true, false, 500, 0, 3, 3, 1, 1, 0, {}},
      {"the jump key again while gliding", [](auto& s) { s.isGliding = true; s.glide_xspd = 3; s.glideTimer = 500; },
       {kKeyA}, {}, true, false, 500, 0, 3, 3, 1, 1, 0, {}},
      {"a punch on the ground", [](auto& s) { s.isGrounded = true; }, {kKeyB}, {}, false, true, 0, 1199, 0, 0.5, 0, 1, 0,
       punch},
      {"a punch in the air turned left", none, {kKeyB}, {kKeyLeft}, false, true, 0, 1199, 0, -2, 0, -1, 0, punch},
      {"both arrows held: left", [](auto& s) { s.isGrounded = true; }, {kKeyB}, {kKeyLeft, kKeyRight}, false, true, 0,
       1199, 0, -0.5, 0, -1, 0, punch},
      {"a punch turned right", [](auto& s) { s.image_xscale = -1; }, {kKeyB}, {kKeyRight}, false, true, 0, 1199, 0, 2,
       0, 1, 0, punch},
      {"the exe form's punch cooldown", [](auto& s) { s.revivalTimes = 2; }, {kKeyB}, {}, false, true, 0, 299, 0, 2, 0,
       1, 0, punch},
      {"no punch while its cooldown runs", [](auto& s) { s.attackTimer = 3; }, {kKeyB}, {}, false, false, 0, 2, 0, 0, 0,
       1, 7, {}},
      {"no punch without controls", [](auto&) { game::global.playerControls = false; }, {kKeyB}, {}, false, false, 0, 0,
       0, 0, 0, 1, 7, {}},
      // The glide had turned knux right; the punch ends it and pushes that way.
      {"a punch ends a glide", [](auto& s) { s.isGliding = true; s.glide_xspd = -3; s.glideTimer = 900; },
       {kKeyB}, {kKeyA}, false, true, 899, 1199, -3, 2, 0, 1, 0, punch},
      {"the red ring refuses both", [](auto& s) { s.redRingTimer = 5; s.glideTimer = 1; s.isAttacking = true; },
       {kKeyA, kKeyB}, {}, false, false, 1, 1, 0, 0, 0, 1, 7, {}},
      {"the red ring keeps a longer cooldown", [](auto& s) { s.redRingTimer = 5; s.attackTimer = 50; },
       {}, {}, false, false, 1, 49, 0, 0, 0, 1, 7, {}},
      {"hiding refuses both", [](auto& s) { s.isHiding = true; s.isAttacking = true; }, {kKeyA, kKeyB}, {}, false,
       false, 119, 119, 0, 0, 0, 1, 7, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    game::global.playerControls = true;
    const game::Survivor s(Airborne());
    k.set(s);
    Take();
    Call(k.pressed, k.held);
    EXPECT_EQ(bool(s.isGliding), k.gliding);
    EXPECT_EQ(bool(s.isAttacking), k.attacking);
    EXPECT_EQ(Num(s.glideTimer), k.glideTimer);
    EXPECT_EQ(Num(s.attackTimer), k.attackTimer);
    EXPECT_EQ(Num(s.glide_xspd), k.glideXspd);
    EXPECT_EQ(Num(s.xspd), k.xspd);
    EXPECT_EQ(Num(s.yspd), k.yspd);
    EXPECT_EQ(Num(s.image_xscale), k.xscale);
    EXPECT_EQ(Num(s.image_index), k.frame);
    EXPECT_EQ(Take(), k.calls);
    if (k.gliding) {
      EXPECT_FALSE(bool(s.isJumping));
      EXPECT_FALSE(bool(s.isSpinning));
    }
    ClearScene();
  }
}

TEST_F(KnuxSpecialTest, TheGlideIsSteeredByTheHeldArrowsAndFramedByItsSpeed) {
  struct Case {
    const char* what;
    double from;
    std::vector<int> held;
    double to, frame;  // frame 7: unchanged
  };
  const Case cases[] = {
      {"left from full right", 5, {kKeyLeft}, 5 - 2 * kKnuxAcc, 0},
      {"drifting at 1.5", 1.5, {}, 1.5, 1},
      {"drifting at 0.5", 0.5, {}, 0.5, 2},
      {"drifting at -0.5", -0.5, {}, -0.5, 3},
      {"left at -5 stays", -5, {kKeyLeft}, -5, 4},
      {"right at 5 stays", 5, {kKeyRight}, 5, 0},
      {"past -5 the frame stays", -4.95, {kKeyLeft}, -4.95 - 2 * kKnuxAcc, 7},
      {"past 5 still the first frame", 4.95, {kKeyRight}, 4.95 + 2 * kKnuxAcc, 0},
      {"both arrows steer left", 0, {kKeyLeft, kKeyRight}, -2 * kKnuxAcc, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const game::Survivor s(Airborne());
    s.isGliding = true;
    s.glide_xspd = k.from;
    s.image_xscale = -1;
    std::vector<int> held = k.held;
    held.push_back(kKeyA);
    Call({}, held);
    EXPECT_TRUE(bool(s.isGliding));
    EXPECT_NEAR(Num(s.glide_xspd), k.to, 1e-12);
    EXPECT_EQ(Num(s.image_index), k.frame);
    EXPECT_EQ(Num(s.image_xscale), 1);
    EXPECT_NEAR(Num(s.xspd), k.to, 1e-12);
    EXPECT_EQ(Num(s.yspd), 1);
    ClearScene();
  }
}

TEST_F(KnuxSpecialTest, AGlideEndsOnReleaseLandingOrHurtAndLetsGoOfAWall) {
  struct Case {
    const char* what;
    std::function<void(const game::Survivor&)> set;
    std::vector<int> held;
    bool gliding;
    double xspd, yspd;  // the glide's own speeds only in a call that glides
  };
  const Case cases[] = {
      {"released: the last call still glides", [](auto&) {}, {}, false, -4, 1},
      {"no controls", [](auto&) { game::global.playerControls = false; }, {kKeyA}, false, -4, 1},
      {"landed", [](auto& s) { s.isGrounded = true; }, {kKeyA}, false, 0, 0},
      {"hurt", [](auto& s) { s.isHurt = true; }, {kKeyA}, false, 0, 0},
      {"clinging, key held: the glide holds unsteered", [](auto&) {}, {kKeyA, kKeyRight}, true, -4, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    game::global.playerControls = true;
    const game::Survivor s(Airborne());
    s.isGliding = true;
    s.isStuck = true;
    s.canMove = false;
    s.glide_xspd = -4;
    s.glideTimer = 800;
    s.xspd = 0;
    s.yspd = 0;
    k.set(s);
    Call({}, k.held);
    EXPECT_EQ(bool(s.isGliding), k.gliding);
    EXPECT_EQ(bool(s.isStuck), k.gliding);
    EXPECT_EQ(bool(s.canMove), !k.gliding);
    EXPECT_EQ(Num(s.xspd), k.xspd);
    EXPECT_EQ(Num(s.yspd), k.yspd);
    EXPECT_EQ(Num(s.glide_xspd), -4);
    EXPECT_EQ(Num(s.image_index), 7);
    // The cooldown counts in the call the glide ends, not while it lasts.
    EXPECT_EQ(Num(s.glideTimer), k.gliding ? 800 : 799);
    ClearScene();
  }
  // Not gliding at all: a cling is let go on every call.
  const game::Survivor s(Airborne());
  s.isStuck = true;
  s.canMove = false;
  Call();
  EXPECT_FALSE(bool(s.isStuck));
  EXPECT_TRUE(bool(s.canMove));
}

TEST_F(KnuxSpecialTest, ThreeHundredGlidingStepsAreCountedAcrossGlides) {
  const game::Survivor s(Airborne());
  Call({kKeyA});
  for (int call = 2; call <= 100; ++call) Call({}, {kKeyA});
  EXPECT_TRUE(bool(s.isGliding));
  EXPECT_EQ(Num(s.glideTimeout), 100);
  Call();  // released: this call counts too
  EXPECT_FALSE(bool(s.isGliding));
  EXPECT_EQ(Num(s.glideTimeout), 101);
  // A second glide has the 199 steps that are left.
  s.glideTimer = 0;
  Call({kKeyA});
  int calls = 1;
  while (bool(s.isGliding) && calls < 400) {
    Call({}, {kKeyA});
    ++calls;
  }
  EXPECT_EQ(calls, 199);
  EXPECT_EQ(Num(s.glideTimeout), 0);
  // The forced end still moves as a glide.
  EXPECT_EQ(Num(s.yspd), 1);
  EXPECT_EQ(Num(s.xspd), 5);
}

TEST_F(KnuxSpecialTest, CooldownsLetTheAbilityActAgainOnTheStepTheyRunOut) {
  // The punch: used on call 1, refused through call 1200, used again on the
  // 1200th call after it.
  {
    const game::Survivor s(Airborne());
    s.isGrounded = true;
    Call({kKeyB});
    s.isAttacking = false;  // the object ends the punch at its last frame
    for (int call = 2; call <= 1200; ++call) Call({kKeyB});
    EXPECT_FALSE(bool(s.isAttacking));
    EXPECT_EQ(Num(s.attackTimer), 0);
    Call({kKeyB});
    EXPECT_TRUE(bool(s.isAttacking));
    ClearScene();
  }
  // The glide: 900 from its start, counted only once it has ended.
  {
    const game::Survivor s(Airborne());
    Call({kKeyA});
    for (int call = 0; call < 50; ++call) Call({}, {kKeyA});
    EXPECT_EQ(Num(s.glideTimer), 900);
    Call();
    EXPECT_EQ(Num(s.glideTimer), 899);
    for (int call = 0; call < 898; ++call) Call({kKeyA});
    EXPECT_FALSE(bool(s.isGliding));
    EXPECT_EQ(Num(s.glideTimer), 1);
    Call({kKeyA});
    EXPECT_FALSE(bool(s.isGliding));
    Call({kKeyA});
    EXPECT_TRUE(bool(s.isGliding));
    ClearScene();
  }
  // After the red ring, the second call is the first that may act.
  {
    const game::Survivor s(Airborne());
    s.redRingTimer = 1;
    Call({kKeyB});
    EXPECT_EQ(Num(s.attackTimer), 1);
    s.redRingTimer = 0;
    Call({kKeyB});
    EXPECT_FALSE(bool(s.isAttacking));
    Call({kKeyB});
    EXPECT_TRUE(bool(s.isAttacking));
  }
}

TEST_F(KnuxSpecialTest, APunchPushesForwardOnEveryCallUntilItEnds) {
  struct Case {
    bool grounded;
    double xscale, xspd;
  };
  const Case cases[] = {{true, 1, 0.5}, {true, -1, -0.5}, {false, 1, 2}, {false, -1, -2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.grounded ? "ground" : "air");
    const game::Survivor s(Airborne());
    s.isGrounded = k.grounded;
    s.image_xscale = k.xscale;
    s.isAttacking = true;
    s.gspd = 6;
    s.xspd = 6;
    Call();
    EXPECT_EQ(Num(s.gspd), 0);
    EXPECT_EQ(Num(s.xspd), k.xspd);
    EXPECT_TRUE(bool(s.isAttacking));
    ClearScene();
  }
}

// Through the object's own step: the movement script calls the special.
TEST_F(KnuxSpecialTest, TheStepGlidesAHeldJumpInTheAir) {
  const game::Survivor s(Spawn(kKnux, 500, 200));
  Step(2);
  ASSERT_FALSE(bool(s.isGrounded));
  Hold(kKeyA);
  Step(20);
  EXPECT_TRUE(bool(s.isGliding));
  EXPECT_EQ(Num(s.state), 16);
  EXPECT_NEAR(Num(s.glide_xspd), 5, 1e-9);
  const double x = Num(s.x);
  Hold(kKeyLeft);
  Step(10);
  EXPECT_LT(Num(s.glide_xspd), 5);
  EXPECT_GT(Num(s.x), x);
  Release(kKeyLeft);
  Release(kKeyA);
  Step(1);
  EXPECT_FALSE(bool(s.isGliding));
}

// A glide into a wall that allows clinging: knux clings (the collision
// scripts' part) and holds there while the key is held; letting go of the key
// ends the glide and releases the cling.
TEST_F(KnuxSpecialTest, AGlideClingsToAWallAndLetsGoWithTheKey) {
  struct Wall : kwl::View {
    using View::View;
    Field<"canStuck"> canStuck{*this};
  };
  Wall(Block(600, 0, 32, 600)).canStuck = true;
  const game::Survivor s(Spawn(kKnux, 560, 200));
  Step(2);
  Hold(kKeyA);
  int steps = 0;
  while (!bool(s.isStuck) && steps < 60) {
    Step(1);
    ++steps;
  }
  ASSERT_TRUE(bool(s.isStuck));
  const double y = Num(s.y);
  Step(10);
  EXPECT_TRUE(bool(s.isGliding));
  EXPECT_TRUE(bool(s.isStuck));
  EXPECT_EQ(Num(s.state), 18);
  EXPECT_NEAR(Num(s.y), y, 1e-9);  // held on the wall
  Release(kKeyA);
  Step(1);
  EXPECT_FALSE(bool(s.isGliding));
  EXPECT_FALSE(bool(s.isStuck));
  EXPECT_TRUE(bool(s.canMove));
}

}  // namespace
