// The movement step's other rules: the dead, hurt and boosted phases and the
// bounce countdown, emotes, the ring achievement and the camping warning.
#include <cmath>

#include "runtime/value/instance.h"
#include "runtime/run/instance_create.h"
#include "runtime/script/function_registry.h"
#include "runtime/value/method_value.h"
#include "runtime/value/object_def.h"
#include "scene.h"

namespace {

using namespace gametest;

// Puts a player into one special state by writing its fields directly, advances the game by whole
// steps and compares the speeds, timers and flags left behind. Where a countdown matters, a check
// one step before the change is paired with one right after it. Tests that need several players in
// one body call TearDown and SetUp between them, so the next player starts in a fresh scene and
// the fixture's own TearDown still has one to close.
TEST_F(SceneTest, ADeadBodySlidesToAStopOnFlatGround) {
  game::Player p(StandOnFloor(kTails, 300));
  p.isDead = true;
  p.xspd = 3;
  p.gspd = 3;
  // 3 is exactly 64 times 0.046875, so 63 steps leave one last unit and the 64th reaches 0.
  // Friction comes off before the move: the moves run from 63 units down to 0, 2016 units or 94.5
  // pixels in total.
  Step(63);
  EXPECT_DOUBLE_EQ(Num(p.xspd), 3 - 63 * 0.046875);
  Step(1);
  EXPECT_EQ(Num(p.xspd), 0);
  EXPECT_EQ(Num(p.gspd), 0);
  // It slid by xspd alone: 3 + (3 - acc) + ... + acc.
  EXPECT_DOUBLE_EQ(Num(p.x), 300 + 0.046875 * (64 * 65 / 2 - 64));
  EXPECT_TRUE(bool(p.isGrounded));
}

TEST_F(SceneTest, DyingDuringTheRedRingEffectEndsItInTheFirstDeadStep) {
  game::Player p(StandOnFloor(kSally, 300));
  Instance_CreateDepth(241, -100, nullptr, nullptr, 0, 0);
  // Two instances, so the check below fails if the dead step removes just one of them.
  Instance_CreateDepth(241, -100, nullptr, nullptr, 0, 0);
  p.redRingTimer = 100;
  p.isDead = true;
  p.isBoosting = true;
  p.isSliding = true;
  p.shieldTimer = 50;
  Step(1);
  kwl::Frame frame("test", player(), player());
  EXPECT_FALSE(kwl::instance_exists(kwl::ObjectRef(241)));
  EXPECT_EQ(Num(p.redRingTimer), 0);
  EXPECT_FALSE(bool(p.isBoosting));
  EXPECT_FALSE(bool(p.isSliding));
  EXPECT_EQ(Num(p.shieldTimer), 0);
  EXPECT_EQ(Num(game::obj_level.hideFade), 0);
}

TEST_F(SceneTest, HurtEndsOnlyOnTheGroundBelowOnePixelPerStep) {
  {
    game::Player p(StandOnFloor(kTails, 300));
    p.isHurt = true;
    // Already below 1, so a single grounded step ends the hurt state; the decay of 0.06 still
    // applies in that step, and gspd is dropped.
    p.xspd = 0.5;
    p.gspd = 2;
    Step(1);
    EXPECT_FALSE(bool(p.isHurt));
    EXPECT_DOUBLE_EQ(Num(p.xspd), 0.44);
    EXPECT_EQ(Num(p.gspd), 0);
  }
  TearDown();
  SetUp();
  {
    game::Player p(Spawn(kTails, 300, 100));
    p.isHurt = true;
    p.xspd = 0;
    Step(1);
    EXPECT_TRUE(bool(p.isHurt));
    EXPECT_DOUBLE_EQ(Num(p.xspd), 0.06);  // not above 0: the decay goes right
    EXPECT_DOUBLE_EQ(Num(p.yspd), 0.08 + 0.21875);
  }
}

TEST_F(SceneTest, ABoostDrivesTheFacingWayWhateverTheKeys) {
  game::Player p(StandOnFloor(kTails, 1000));
  p.image_xscale = -1;
  p.isBoosting = true;
  Hold(kKeyRight);
  Step(1);
  EXPECT_EQ(Num(p.gspd), -12);
  EXPECT_EQ(Num(p.xspd), -11);  // clamped to maxHSpeed by the pass
  EXPECT_EQ(Num(p.effectTime), 16);
  // The move uses the clamped xspd, not gspd: 11 pixels, not 12.
  EXPECT_EQ(Num(p.x), 1000 - 11);
}

TEST_F(SceneTest, TheBounceCountdownEndsASurvivorsJumpButNotAKillers) {
  for (Character c : {kTails, kExe}) {
    SCOPED_TRACE(int(c));
    game::Player p(Spawn(c, 500, 100));
    p.bounceTimer = 6;
    p.isJumping = true;
    p.isSpinning = true;
    // Five steps bring the countdown from 6 to 1 with the jump intact; the sixth brings it to 0.
    Step(5);
    EXPECT_TRUE(bool(p.isJumping));
    Step(1);
    EXPECT_EQ(bool(p.isJumping), c == kExe);
    EXPECT_EQ(bool(p.isSpinning), c == kExe);
    TearDown();
    SetUp();
  }
}

TEST_F(SceneTest, EmoteKeysStartAnEmoteInTheIdleState) {
  struct Case {
    Character character;
    int key;
    bool taunt2;
    double state;
  };
  const Case cases[] = {
      {kTails, 83, false, 10},  // survivor, emote key 2
      {kExe, 83, false, 0},     // a killer without taunt 2
      {kExe, 83, true, 10},
      {kExe, 68, false, 11},    // emote key 3 needs no taunt
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.character) * 100 + c.key);
    game::Player p(StandOnFloor(c.character, 500));
    p.taunt2 = c.taunt2;
    // A nonzero frame, so that the restart of the animation at 0 shows.
    p.image_index = 2;
    Tap(c.key);
    Step(1);
    EXPECT_EQ(Num(p.state), c.state);
    EXPECT_EQ(bool(p.emotion), c.state != 0);
    if (c.state != 0) {
      EXPECT_EQ(Num(p.image_index), 0);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(SceneTest, TwentyFiveRingsGiveTheRingAchievementOnce) {
  game::Player p(StandOnFloor(kTails, 500));
  // save and show as harmless methods.
  kwl::Value method;
  Method_CreateForIndex(&method, Function_FindBuiltin("randomize"));
  game::obj_achivements.save = method;
  game::obj_achivements.show = method;
  p.rings = 24;
  Step(1);
  EXPECT_EQ(Num(game::obj_achivements.pelcoins), 0);
  p.rings = 25;
  // Three steps at 25 rings: an award repeated per step would give 75 here.
  Step(3);
  EXPECT_EQ(Num(game::obj_achivements.pelcoins), 25);
  EXPECT_TRUE(bool(game::obj_achivements.achivements[21]));
}

TEST_F(SceneTest, ASurvivorWhoStaysPutGetsTheCampingWarning) {
  for (Character c : {kTails, kExe}) {
    SCOPED_TRACE(int(c));
    game::Player p(StandOnFloor(c, 500));
    game::match.timeMinutes = 1;
    // The first sample (step 60) records the area the player stays in; 1200 steps
    // later the warning comes.
    CObjectDef* warning = Object_Get(232);
    ASSERT_NE(warning, nullptr);
    // 60 + 1200 = 1260, so the warning is still absent after 1259 steps and the next step creates
    // it. The killer's chunkTimer stays at 0.
    Step(1259);
    EXPECT_EQ(warning->m_ownInstances.count, 0);
    Step(1);
    EXPECT_EQ(warning->m_ownInstances.count, c == kExe ? 0 : 1);
    EXPECT_EQ(Num(p.chunkTimer), c == kExe ? 0 : 1200);
    TearDown();
    SetUp();
  }
}

}  // namespace
