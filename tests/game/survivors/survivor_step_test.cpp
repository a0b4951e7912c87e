// A survivor's Step event: the shock that freezes it, tails's charged attack,
// the revival puppet and red ring, the after-hurt and down gates, the attack
// guards, and the touch of demonized players with the hits and reports it makes.
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../scene.h"
#include "../script_double.h"
#include "game/survivors/survivor.h"
#include "runtime/run/instance_create.h"
#include "runtime/value/instance.h"

namespace {

using namespace gametest;
using kwl::Value;

// A remote player's puppet as the scan reads it, drawn with a character sprite
// so that it has a mask.
struct Puppet : kwl::View {
  using View::View;
  Field<"sprite_index"> sprite_index{*this};
  Field<"visible"> visible{*this};
  Field<"isDemonized"> isDemonized{*this};
  Field<"state"> state{*this};
  Field<"character"> character{*this};
  Field<"exeCharacter"> exeCharacter{*this};
  Field<"slimeMode"> slimeMode{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"master_id"> master_id{*this};
};

// Bound to the level object instead of a given instance, so a test can build one on the spot and
// read the fade.
struct BloodOverlay : kwl::View {
  BloodOverlay() : View(kwl::Place::Target(game::object::obj_level)) {}
  Field<"bloodFade"> bloodFade{*this};
};

// Adds the animation speed, which has to be stopped for the rows that depend on an exact frame.
struct StepAnimated : game::Survivor {
  using Survivor::Survivor;
  Field<"image_speed"> image_speed{*this};
};

// Prints a script argument for comparison. Undefined and booleans are handled before the
// conversion to a real, so true stays "true" and is not mistaken for 1. Whole numbers come out
// without decimals, as in "20".
std::string Text(const RValue* v) {
  if (RValue_Kind(v) == VALUE_UNDEFINED) return "undefined";
  if (RValue_Kind(v) == VALUE_BOOL) return RValue_ToBool(v) ? "true" : "false";
  // A push of zero multiplied by a negative number gives -0, which %g would print as "-0" and so
  // break the comparison with "0".
  const double r = RValue_ToReal(v) == 0 ? 0 : RValue_ToReal(v);  // -0 reads as 0
  char text[32];
  std::snprintf(text, sizeof text, "%g", r);
  return text;
}

// Writes the call and its arguments as one string into the same list that receives the messages,
// so a test can check the order between them. It does nothing else: while it is installed, hit
// points and speeds are not changed by the hurt script.
RValue* RecordHurt(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  std::string call = "hurt";
  for (int i = 0; i < argc; ++i) call += " " + Text(args[i]);
  Recorded().calls.push_back(call);
  return result;
}
// Records the name alone; the arguments are left out because the tests check just whether and when
// the call comes.
RValue* RecordCheckWin(CInstance*, CInstance*, RValue* result, int, RValue**) {
  Recorded().calls.push_back("checkwin");
  return result;
}
RValue* RecordSpecialCall(CInstance*, CInstance*, RValue* result, int, RValue**) {
  Recorded().calls.push_back("special");
  return result;
}

bool Exists(int32_t object) {
  // The tests ask from outside any event, so a frame without self or other is pushed for the call.
  kwl::Frame frame("test", nullptr, nullptr);
  return kwl::instance_exists(kwl::ObjectRef(object));
}

class SurvivorStepTest : public SceneTest {
 protected:
  // A demonized survivor puppet in its jump, at (x, y).
  CInstance* AddPuppet(double x, double y, int character = 1, int masterId = 9) {
    CInstance* i = Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, float(x), float(y));
    kwl::Frame frame("test", i, i);
    const Puppet p(i);
    p.sprite_index = kwl::SpriteRef(844);
    p.visible = true;
    p.isDemonized = true;
    // State 3 is the jump, which together with the demonized flag makes the default puppet one
    // that can hurt. Rows override single fields from here.
    p.state = 3;
    p.character = character;
    p.exeCharacter = -1;
    p.slimeMode = false;
    // Has to agree with the flag above: the puppet's step works the flag out again from this
    // count, and 2 keeps it true while 1 would clear it.
    p.revivalTimes = 2;
    p.master_id = masterId;
    return i;
  }
  // A survivor in the air at (500, 300), not animating.
  CInstance* Airborne(Character c) {
    CInstance* s = Spawn(c, 500, 300);
    // Keeps image_index where a test puts it. Otherwise the step's animation could carry a row set
    // to exactly frame 3 past the limit it is checking.
    StepAnimated(s).image_speed = 0;
    return s;
  }
};

// While the shock lasts, each step takes one acc off the ground speed towards zero and one off the
// timer: -5 + 0.046875 = -4.953125. A speed smaller than acc becomes 0 instead of changing sign,
// as with egg's 0.03 against 0.045835. The after-hurt time reads 119 after the first step, even
// with more shock to come.
TEST_F(SurvivorStepTest, AShockBrakesAndFreezesTheSurvivorForItsFrames) {
  struct Case {
    const char* what;
    Character c;
    double shocked, gspd;
    double gspdAfter, shockedAfter, hurttimeAfter;
  };
  const Case cases[] = {
      {"a fast speed loses acc", kAmy, 1, -5, -4.953125, 0, 119},
      {"a speed below acc stops exactly", kEgg, 3, 0.03, 0, 2, 119},
      {"knux brakes by its own acc", kKnux, 2, 2, 2 - 0.046835, 1, 119},
      {"no shock: the movement step runs", kSally, 0, 2, 2 - 0.046875, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const game::Survivor s(StandOnFloor(k.c, 500));
    s.gspd = k.gspd;
    s.shockedTimer = k.shocked;
    // Both flags are raised just for the shocked rows, which have to clear them. The last row
    // stays a plain coast on the ground.
    if (k.shocked > 0) {
      s.isBoosting = true;
      s.isAttacking = true;
    }
    // This is the vertical speed, not the position; the step has to leave it as it was.
    const double y = Num(s.yspd);
    Step(1);
    // Allows for the rounding of one addition or subtraction; the counters below are whole numbers
    // and are compared exactly.
    EXPECT_DOUBLE_EQ(Num(s.gspd), k.gspdAfter);
    EXPECT_EQ(Num(s.shockedTimer), k.shockedAfter);
    EXPECT_EQ(Num(s.hurttime), k.hurttimeAfter);
    EXPECT_EQ(Num(s.yspd), y);
    if (k.shocked > 0) {
      EXPECT_FALSE(bool(s.isBoosting));
      EXPECT_FALSE(bool(s.isAttacking));
    }
    ClearScene();
  }
}

TEST_F(SurvivorStepTest, AShockClearsCreamsDashAndRingsAndTailsCharge) {
  const game::Survivor cream(StandOnFloor(kCream, 500));
  // More than one frame, so the single step below shows the clearing while the shock is still
  // running, not at its end.
  cream.shockedTimer = 5;
  cream.dashing = 2;
  cream.ringsSpawn = 3;
  Step(1);
  EXPECT_EQ(Num(cream.dashing), 0);
  EXPECT_EQ(Num(cream.ringsSpawn), 0);
  // Removes cream before tails is created, so that each step has one survivor to act on.
  ClearScene();

  const game::Survivor tails(StandOnFloor(kTails, 500));
  tails.shockedTimer = 5;
  tails.recoil = 2;
  tails.attackAfter = 3;
  tails.attackCharge = 4;
  Step(1);
  EXPECT_EQ(Num(tails.recoil), 0);
  EXPECT_EQ(Num(tails.attackAfter), 0);
  EXPECT_EQ(Num(tails.attackCharge), 0);
}

// With canMove off, the step goes to the special and skips the shock's countdown and after-hurt
// time. The charge is cancelled by a separate rule, which does not depend on that branch.
TEST_F(SurvivorStepTest, TailsWithoutMovementRunsItsSpecialInsteadOfTheShock) {
  ScriptDouble special("kwl_Script_scr_tails_special", &RecordSpecialCall);
  const game::Survivor s(StandOnFloor(kTails, 500));
  s.canMove = false;
  s.shockedTimer = 40;
  s.recoil = 1;
  s.attackCharge = 2;
  s.attackAfter = 3;
  // Drops whatever was recorded while the survivor was created and landed, so the list compared
  // below belongs to one step.
  Recorded().calls.clear();
  Step(1);
  EXPECT_EQ(Recorded().calls, std::vector<std::string>{"special"});
  // Unchanged at 40: had the shock branch run as well, the timer would read 39.
  EXPECT_EQ(Num(s.shockedTimer), 40);
  EXPECT_EQ(Num(s.hurttime), 0);
  // Shocked: the charge is cancelled whatever canMove is.
  EXPECT_EQ(Num(s.recoil), 0);
  EXPECT_EQ(Num(s.attackCharge), 0);
  EXPECT_EQ(Num(s.attackAfter), 0);
}

TEST_F(SurvivorStepTest, TailsDropsItsChargeWhenHurtDownDeadShockedOrOnAZipline) {
  struct Case {
    const char* what;
    // Changes one condition at a time on an otherwise healthy survivor, so a failing row points at
    // its own condition. The first row sets nothing and proves that the charge survives a normal
    // step.
    std::function<void(const game::Survivor&)> set;
    bool dropped;
  };
  const Case cases[] = {
      {"nothing wrong", [](auto&) {}, false},
      {"hurt", [](auto& s) { s.isHurt = true; }, true},
      {"no hit points", [](auto& s) { s.hp = 0; }, true},
      {"dead", [](auto& s) { s.isDead = true; }, true},
      {"shocked", [](auto& s) { s.shockedTimer = 3; }, true},
      {"on a zipline", [](auto& s) { s.isZipline = true; }, true},
  };
  // The step's own rule, without the ability (which would fire the charge).
  ScriptDouble special("kwl_Script_scr_tails_special", &RecordSpecialCall);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // In the air: on the ground the movement step would end a hurt first.
    const game::Survivor s(Airborne(kTails));
    k.set(s);
    // Three different values, so that one field written into another would show in the row that
    // keeps them.
    s.recoil = 2;
    s.attackCharge = 5;
    s.attackAfter = 3;
    Step(1);
    EXPECT_EQ(Num(s.recoil), k.dropped ? 0 : 2);
    EXPECT_EQ(Num(s.attackCharge), k.dropped ? 0 : 5);
    EXPECT_EQ(Num(s.attackAfter), k.dropped ? 0 : 3);
    ClearScene();
  }
}

TEST_F(SurvivorStepTest, TheRevivalPuppetHoversFortyPixelsAboveTheSurvivor) {
  const game::Survivor s(StandOnFloor(kKnux, 500));
  // The survivor comes with its puppet already made; the view is bound to that instance and stays
  // on it when reviveObj is changed later.
  const game::RevivalPuppet puppet(kwl::Place::Of(s.reviveObj.value()));
  Step(1);
  EXPECT_EQ(Num(puppet.x), Num(s.x));
  EXPECT_EQ(Num(puppet.y), Num(s.y) - 40);
  EXPECT_EQ(Num(puppet.master_id), kLocalNetId);
  // Without a puppet nothing is written anywhere.
  s.reviveObj = kwl::Noone();
  // There is no expectation after this: the check is that the step gets through with no puppet to
  // follow.
  Step(1);
}

TEST_F(SurvivorStepTest, TheRedRingEndsInTheFrameThatTakesItsTimerFromOneToZero) {
  const game::Survivor s(StandOnFloor(kEgg, 500));
  // Created by hand because the timer is set directly, without the pickup. It has to outlive the
  // step from 2 to 1 and go in the step from 1 to 0.
  Instance_CreateDepth(game::object::obj_redring_screen, 0, nullptr, nullptr, 0, 0);
  s.redRingTimer = 2;
  Step(1);
  EXPECT_EQ(Num(s.redRingTimer), 1);
  EXPECT_TRUE(Exists(game::object::obj_redring_screen));
  Step(1);
  EXPECT_EQ(Num(s.redRingTimer), 0);
  EXPECT_FALSE(Exists(game::object::obj_redring_screen));
  // A timer already below zero is not counted further and does not count as ending again.
  s.redRingTimer = -3;
  Step(1);
  EXPECT_EQ(Num(s.redRingTimer), -3);
}

// One frame of a survivor in the air touching a demonized puppet below and to
// the right of it: the hurt call, the win check and the messages, in order.
TEST_F(SurvivorStepTest, TheTouchOfADemonizedPlayerHurtsAsTheCharacterAllows) {
  ScriptDouble hurt("kwl_Script_scr_player_hurt", &RecordHurt);
  ScriptDouble checkwin("kwl_Script_scr_exe_checkwin", &RecordCheckWin);
  // The first argument is the damage, then the push: the puppet is to the right and below, so it
  // points left and up with -3 and -4. Amy, egg and sally leave the last argument undefined, while
  // knux, cream and tails pass true.
  const std::string hit = "hurt 20 -3 -4 153 138 undefined", message136 = "message 136";
  // A bounce deals no damage and sends no report, so its rows expect this call by itself.
  const std::string bounce = "hurt 0 -3 -4 62 138 true", knuxHit = "hurt 20 -3 -4 153 138 true";
  struct Case {
    const char* what;
    Character c;
    // Runs after both instances exist, so it can override the defaults of either one before the
    // step.
    std::function<void(const game::Survivor&, const Puppet&)> set;
    // The whole sequence, not a selection: a hit is the hurt call, then the win check if the
    // killer did it, then the report. An empty list means that nothing at all was called or sent.
    std::vector<std::string> calls;
    // The lock expected after the step, compared just for knux, cream and tails. A bounce leaves
    // 6, a running lock drops from 3 to 2, and rows without a bounce keep -1.
    double bounceTimer = -1;
  };
  auto none = [](const game::Survivor&, const Puppet&) {};
  // The rows pin the limits. A high jump protects amy at frame 3 but not at 3.5, while sally's
  // attack protects at frames 2 and 3 alike. An after-hurt time of 2 still blocks the touch, but 1
  // runs out in this step and lets the hit through. Attackers differ too: a tails puppet hurts
  // both jumping and spinning, an amy puppet does not when spinning, and egg and sally puppets do
  // not even in the jump.
  const Case cases[] = {
      {"amy touched by a demonized tails", kAmy, none, {hit, message136}},
      {"the killer's touch checks for its win", kEgg, [](auto&, auto& p) { p.character = 0; p.exeCharacter = 0; },
       {hit, "checkwin", message136}},
      {"egg while attacking", kEgg, [](auto& s, auto&) { s.isAttacking = true; }, {}},
      {"amy while attacking", kAmy, [](auto& s, auto&) { s.isAttacking = true; }, {}},
      {"amy in a high jump up to frame 3", kAmy, [](auto& s, auto&) { s.isHJ = true; s.image_index = 3; }, {}},
      {"amy in a high jump past frame 3", kAmy, [](auto& s, auto&) { s.isHJ = true; s.image_index = 3.5; },
       {hit, message136}},
      {"sally attacking up to frame 2", kSally, [](auto& s, auto&) { s.isAttacking = true; s.image_index = 2; }, {}},
      {"sally attacking later is still not touched", kSally,
       [](auto& s, auto&) { s.isAttacking = true; s.image_index = 3; }, {}},
      // The puppet's own step recomputes the flag from its revivals.
      {"a puppet that is not demonized", kTails,
       [](auto&, auto& p) { p.isDemonized = false; p.revivalTimes = 1; }, {}},
      {"an invisible puppet", kTails, [](auto&, auto& p) { p.visible = false; }, {}},
      {"a puppet neither jumping nor spinning", kEgg, [](auto&, auto& p) { p.state = 4; }, {}},
      {"a demonized amy spinning", kEgg, [](auto&, auto& p) { p.state = 12; p.character = 4; }, {}},
      {"a demonized egg", kEgg, [](auto&, auto& p) { p.character = 3; }, {}},
      {"a demonized sally", kEgg, [](auto&, auto& p) { p.character = 6; }, {}},
      {"a demonized tails spinning", kEgg, [](auto&, auto& p) { p.state = 12; }, {hit, message136}},
      {"the slime killer", kAmy,
       [](auto&, auto& p) { p.character = 0; p.exeCharacter = 1; p.slimeMode = true; }, {}},
      {"the killer of the slime out of its slime", kAmy,
       [](auto&, auto& p) { p.character = 0; p.exeCharacter = 1; }, {hit, "checkwin", message136}},
      {"a survivor turned to the killer's side", kAmy, [](auto& s, auto&) { s.revivalTimes = 2; }, {}},
      {"the after-hurt period", kAmy, [](auto& s, auto&) { s.hurttime = 2; }, {}},
      {"the last frame of the after-hurt period", kAmy, [](auto& s, auto&) { s.hurttime = 1; }, {hit, message136}},
      {"a downed survivor", kAmy, [](auto& s, auto&) { s.hp = 0; s.revivalTimes = 1; }, {}},
      {"knux jumping bounces off", kKnux, [](auto& s, auto&) { s.isJumping = true; }, {bounce}, 6},
      {"cream spinning bounces off", kCream, [](auto& s, auto&) { s.isSpinning = true; }, {bounce}, 6},
      {"the bounce lock skips the scan", kTails,
       [](auto& s, auto&) { s.isJumping = true; s.bounceTimer = 3; }, {}, 2},
      {"knux not jumping is hurt", kKnux, none, {knuxHit, message136}},
      {"cream hurt by the killer", kCream, [](auto&, auto& p) { p.character = 0; p.exeCharacter = 0; },
       {knuxHit, "checkwin", message136}},
      {"tails hurt by the killer", kTails, [](auto&, auto& p) { p.character = 0; p.exeCharacter = 0; },
       {knuxHit, "checkwin", message136}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const game::Survivor s(Airborne(k.c));
    // Ten pixels off in both directions is close enough for the two masks to overlap, while still
    // giving the push a clear direction.
    CInstance* puppet = AddPuppet(510, 310);
    k.set(s, Puppet(puppet));
    Recorded().calls.clear();
    Step(1);
    EXPECT_EQ(Recorded().calls, k.calls);
    if (k.c == kKnux || k.c == kCream || k.c == kTails) {
      EXPECT_EQ(Num(s.bounceTimer), k.bounceTimer);
    }
    ClearScene();
  }
}

TEST_F(SurvivorStepTest, TheHurtReportNamesTheAttackerAndTheHitPointsLeft) {
  ScriptDouble hurt("kwl_Script_scr_player_hurt", &RecordHurt);
  const game::Survivor s(Airborne(kAmy));
  // Above 255, so that both bytes of the reported number are put to use.
  s.hp = 300;  // unchanged by the stand-in hurt
  AddPuppet(510, 310, 1, 0x1234);
  Step(1);
  ASSERT_EQ(Recorded().messages.size(), 1u);
  // After the three leading bytes come three 16-bit numbers, low byte first: the attacker 0x1234
  // as 52, 18, the damage as 20, 0 and the hit points left as 44, 1.
  std::vector<int> want = {0, 136, 2};
  for (int v : {0x1234, 20, 300}) {
    for (int b : U16(v)) want.push_back(b);
  }
  EXPECT_EQ(Recorded().messages[0], want);
  // The blood overlay is started.
  EXPECT_EQ(Num(BloodOverlay().bloodFade), 0.4);
}

// The push follows the sign of the survivor's position minus the puppet's, times 3 across and 4
// down. A puppet at 510 gives 500 - 510 < 0 and so -3, one at 490 gives 3, and an equal coordinate
// gives no push.
TEST_F(SurvivorStepTest, AJumpOrRollPushesAwayFromThePuppetVertically) {
  ScriptDouble hurt("kwl_Script_scr_player_hurt", &RecordHurt);
  struct Case {
    // The survivor falls 0.21875 before the scan, so being level takes a puppet at 300.21875; at
    // 300 it would count as above and push down.
    double puppetX, puppetY;
    const char* call;
  };
  const Case cases[] = {
      {510, 310, "hurt 0 -3 -4 62 138 true"},
      {490, 290, "hurt 0 3 4 62 138 true"},
      {500, 300.21875, "hurt 0 0 0 62 138 true"},  // level with the survivor after its fall
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.call);
    const game::Survivor s(Airborne(kKnux));
    s.isJumping = true;
    AddPuppet(k.puppetX, k.puppetY);
    Recorded().calls.clear();
    Step(1);
    EXPECT_EQ(Recorded().calls, std::vector<std::string>{k.call});
    ClearScene();
  }
}

TEST_F(SurvivorStepTest, AfterABounceThePuppetIsIgnoredUntilTheLockRunsDown) {
  ScriptDouble hurt("kwl_Script_scr_player_hurt", &RecordHurt);
  const game::Survivor s(Airborne(kTails));
  s.isJumping = true;
  AddPuppet(510, 310);
  AddPuppet(490, 310);
  Step(1);
  // Both puppets are handled in the frame; the second bounce keeps the lock at 6.
  EXPECT_EQ(Recorded().calls.size(), 2u);
  // The lock is set to 6, not added to, so two bounces in one frame do not make it 12.
  EXPECT_EQ(Num(s.bounceTimer), 6);
  Recorded().calls.clear();
  // Five steps bring the lock from 6 to 1, so it is still on in the last of them although both
  // puppets are still there.
  Step(5);
  EXPECT_TRUE(Recorded().calls.empty());
}

TEST_F(SurvivorStepTest, SallysShieldTurnsTheHitIntoHerOwnKnockBack) {
  ScriptDouble hurt("kwl_Script_scr_player_hurt", &RecordHurt);
  const game::Survivor s(Airborne(kSally));
  s.shieldTimer = 10;
  AddPuppet(510, 310);
  Step(1);
  EXPECT_EQ(Recorded().calls, (std::vector<std::string>{"hurt 20 -3 -4 153 138 undefined", "message 136"}));
  // The hurt double changes nothing, so the hurt flag, the speeds and the ended jump checked here
  // are written by the step itself.
  EXPECT_TRUE(bool(s.isHurt));
  EXPECT_EQ(Num(s.xspd), -3);
  EXPECT_EQ(Num(s.yspd), -4);
  EXPECT_FALSE(bool(s.isJumping));
}

// With the real hurt: a fatal hit by a player on the killer's side.
TEST_F(SurvivorStepTest, AFatalHitReportsTheKillBeforeTheHurt) {
  // The win check alone is replaced. The hurt script runs for real and sends its own messages
  // between the kill and the final report.
  ScriptDouble checkwin("kwl_Script_scr_exe_checkwin", &RecordCheckWin);
  struct Case {
    int attacker;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      // 125 and 108: the hurt's quick effect and death sound, announced to the match.
      {1, {"message 136", "message 120", "message 125", "message 108", "message 88", "message 136"}},
      {0, {"message 136", "message 120", "message 125", "message 108", "message 88", "checkwin", "message 136"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.attacker);
    const game::Survivor s(Airborne(kEgg));
    // Exactly the damage of one hit, so the survivor ends at 0 and not below.
    s.hp = 20;
    CInstance* puppet = AddPuppet(510, 310, k.attacker, 300);
    if (k.attacker == 0) Puppet(puppet).exeCharacter = 0;
    // Resets the messages as well as the calls, because the messages are checked by position
    // below.
    Recorded() = NetRecord();
    Step(1);
    EXPECT_EQ(Recorded().calls, k.calls);
    ASSERT_EQ(Recorded().messages.size(), 6u);
    // The first and last messages share the number 136 and are told apart by the byte after it, 3
    // here and 2 in the hurt report.
    EXPECT_EQ(Recorded().messages[0], (std::vector<int>{0, 136, 3, 20}));
    EXPECT_EQ(Recorded().messages[1], (std::vector<int>{0, 120, 1, 0}));
    EXPECT_EQ(Recorded().messages[4], (std::vector<int>{1, 88, 300 & 0xFF, 300 >> 8, 4}));
    // Same layout as the hurt report: attacker 300 as 44, 1, damage 20, and zero hit points left,
    // since it is sent after the hurt has been applied.
    EXPECT_EQ(Recorded().messages[5], (std::vector<int>{0, 136, 2, 300 & 0xFF, 300 >> 8, 20, 0, 0, 0}));
    EXPECT_TRUE(bool(s.isDead));
    EXPECT_EQ(Num(s.hp), 0);
    ClearScene();
  }
}

}  // namespace

namespace {

// Each survivor driven by keys through its own Step and End Step events.
TEST_F(SceneTest, KeysDriveEverySurvivorThroughItsStates) {
  struct Keys {
    const char* what;
    std::vector<int> held;
    // A tap is a single press, in contrast to the held keys, which stay down for all the frames; 0
    // means no tap.
    int tap, frames;
    int state;
    // Walking from rest gains one acc per frame: 40 x 0.046875 = 1.875 for amy, but 40 x 0.045835
    // = 1.8334 for egg.
    bool speedFromAcc;  // xspd is frames x acc (walking from rest)
  };
  const Keys sequences[] = {
      {"no keys", {}, 0, 3, 0, false},
      {"walking right", {kKeyRight}, 0, 40, 1, true},
      {"looking up", {kKeyUp}, 0, 2, 7, false},
      {"crouching", {kKeyDown}, 0, 2, 8, false},
      {"a jump", {}, kKeyJump, 3, 3, false},
  };
  struct Who {
    Character c;
    double acc;
  };
  const Who survivors[] = {{kAmy, 0.046875}, {kCream, 0.046875}, {kEgg, 0.045835},
                           {kKnux, 0.046835}, {kSally, 0.046875}, {kTails, 0.046875}};
  for (const Who& who : survivors) {
    for (const Keys& k : sequences) {
      SCOPED_TRACE(std::to_string(who.c) + ": " + k.what);
      // A new survivor for every sequence, so it starts at rest and no state carries over from the
      // previous keys.
      const game::Survivor s(StandOnFloor(who.c, 500));
      for (int key : k.held) Hold(key);
      if (k.tap != 0) Tap(k.tap);
      Step(k.frames);
      // Keys belong to the input state and not to the scene, so they are let go here before the
      // next sequence starts.
      for (int key : k.held) Release(key);
      EXPECT_EQ(Num(s.state), k.state);
      if (k.speedFromAcc) {
        // The speed is built up by repeated addition, which rounds at each frame, so it is
        // compared with a small tolerance.
        EXPECT_NEAR(Num(s.xspd), k.frames * who.acc, 1e-9);
      }
      if (k.tap == kKeyJump) {
        EXPECT_TRUE(bool(s.isJumping));
        EXPECT_FALSE(bool(s.isGrounded));
      }
      ClearScene();
    }
  }
}

}  // namespace
