// The exe killer's abilities: invisibility on the special key with its sounds,
// early end, cooldown and the achievement flag; the attack on the attack key
// with its cooldowns, its held fall and its dust; the match's end resetting
// both; no key acting without player control.
#include <functional>

#include "ability_fixture.h"

namespace {

using namespace killertest;
using kwl::Value;

// Each test runs the ability by passing this name to Call, so one Call stands for one step of the
// script; only the last test reaches it through a full game step.
constexpr const char* kExeSpecialRow = "kwl_Script_scr_exe_special";

// Adds no fields of its own; the inherited constructors let a spawned instance be read and written
// through Killer's fields.
struct Exe : game::Killer {
  using Killer::Killer;
};

// The target is looked up by object when the view is built, so the achievements object must exist
// by then. Both users here open a kwl::Frame first.
struct InvisRecord : kwl::View {
  InvisRecord() : View(kwl::Place::Target(game::object::obj_achivements)) {}
  Field<"rExeInvis"> rExeInvis{*this};
  Field<"alarm"> alarm{*this};
};

class ExeSpecialTest : public AbilityTest {
 protected:
  // Gives a grounded exe at (500, 300) and clears the achievement flag and its alarm, so a flag
  // seen after a call was set by that call and not by an earlier case.
  CInstance* MakeExe() {
    CInstance* i = Spawn(kExe, 500, 300);
    const Exe s(i);
    s.isGrounded = true;
    kwl::Frame frame("test", nullptr, nullptr);
    InvisRecord().rExeInvis = false;
    InvisRecord().alarm[6] = Value(-1);
    return i;
  }
  // True only when the flag is set and alarm 6 reads exactly 80. A false result therefore shows
  // that the two are not both set, not that both are clear.
  static bool InvisFlagged() {
    kwl::Frame frame("test", nullptr, nullptr);
    const InvisRecord r;
    return bool(r.rExeInvis) && r.alarm[6].value().num().real() == 80;
  }
};

// One call with the special key from a given timer value. Above 0 the exe is invisible, from 0
// down it is cooling down, and -1200 or less means ready.
TEST_F(ExeSpecialTest, TheSpecialKeyStartsEndsOrWaitsByTheInvisibilityTimer) {
  struct Case {
    const char* what;
    double invis;
    bool controls;
    double after;
    std::vector<int> sent;  // sounds sent (the laugh, 101 or 102, is checked apart)
    bool laugh;             // an end laugh is sent after sound 100
    bool flagged;           // the achievement flag and its alarm
  };
  // The expected values include the count of the call itself. A start reads 899, one below 900; an
  // early end from 500 passes through 0 and reads -1; a cooldown at -500 goes on to -501. At -1200
  // the count stops.
  const Case cases[] = {
      {"ready: vanishes", -1200, true, 899, {100}, false, true},
      {"ready below -1200 too", -1300, true, 899, {100}, false, true},
      {"invisible: ends early, end effects in the same call", 500, true, -1, {100}, true, true},
      {"invisible for one more step: ends too", 1, true, -1, {100}, true, true},
      {"ending (0): the key does nothing more than the end", 0, true, -1, {100}, true, true},
      {"cooldown: nothing at all", -500, true, -501, {}, false, false},
      {"cooldown's last step", -1199, true, -1200, {}, false, false},
      {"no control: the key is lost, the clock runs", 300, false, 299, {}, false, false},
      {"no control when ready: stays ready", -1200, false, -1200, {}, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Exe s(MakeExe());
    game::global.playerControls = k.controls;
    s.invisTimer = k.invis;
    // Drops whatever the setup recorded, so the sounds compared below come from this one call.
    Forget();
    Call(kExeSpecialRow, player(), {kKeySpecial});
    EXPECT_EQ(Num(s.invisTimer), k.after);
    std::vector<int> sent = SentSounds();
    // The laugh is drawn at random, so it is checked as one of two values and taken off the list.
    // For example {100, 102} becomes {100}, which then matches the fixed part of the table.
    if (k.laugh) {
      ASSERT_EQ(sent.size(), k.sent.size() + 1);
      EXPECT_TRUE(sent.back() == 101 || sent.back() == 102) << sent.back();
      sent.pop_back();
    }
    EXPECT_EQ(sent, k.sent);
    EXPECT_EQ(InvisFlagged(), k.flagged);
    ClearScene();
  }
}

// The laugh at the start is 103 or 104 and is heard locally, unlike the end laugh, which is sent.
// A playing voice suppresses it without holding back sound 100 or the invisibility.
TEST_F(ExeSpecialTest, VanishingLaughsOnlyHereAndOnlyWhenNoVoicePlays) {
  for (bool voice : {false, true}) {
    SCOPED_TRACE(voice ? "a voice plays" : "quiet");
    const Exe s(MakeExe());
    Forget();
    // Has to follow Forget and precede Call, so that the voice is playing at the moment the script
    // decides on its laugh.
    if (voice) VoicePlaying();
    Call(kExeSpecialRow, player(), {kKeySpecial});
    EXPECT_EQ(Num(s.invisTimer), 899);
    EXPECT_TRUE(Playing(100));
    EXPECT_EQ(Playing(103) || Playing(104), !voice);
    // The start's laugh is local: only sound 100 goes out.
    EXPECT_EQ(SentSounds(), std::vector<int>{100});
    ClearScene();
  }
}

TEST_F(ExeSpecialTest, TheEndLaughIsSilencedByAPlayingVoiceAndComesInBothForms) {
  const Exe s(MakeExe());
  Forget();
  VoicePlaying();
  // Setting the timer to 0 by hand brings on the end effects without a key press, and the same
  // call counts on to -1.
  s.invisTimer = 0;
  Call(kExeSpecialRow, player());
  EXPECT_EQ(SentSounds(), std::vector<int>{100});
  EXPECT_EQ(Num(s.invisTimer), -1);
  // Quiet: one laugh each time, 101 for about half the draws, 102 for the rest.
  int high = 0, low = 0;
  // With even odds, 60 draws that all gave the same laugh would have a chance of about 1 in 2^59,
  // so the two checks above zero do not fail by bad luck in practice.
  for (int n = 0; n < 60; ++n) {
    // The first round already expects a laugh although a voice was started above, so the test
    // relies on Forget to end that voice as well as to clear the record.
    Forget();
    s.invisTimer = 0;
    Call(kExeSpecialRow, player());
    const std::vector<int> sent = SentSounds();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], 100);
    // The comparison adds 1 or 0. The two counts can only sum to 60 if each round's second sound
    // was 101 or 102.
    high += sent[1] == 101;
    low += sent[1] == 102;
  }
  EXPECT_EQ(high + low, 60);
  EXPECT_GT(high, 0);
  EXPECT_GT(low, 0);
}

// Follows one full cycle and counts the calls: the start is call 1 and leaves 899, call 900
// reaches 0, call 901 gives -1, and call 2100 reaches -1200.
TEST_F(ExeSpecialTest, InvisibilityLastsItsStepsThenCoolsDown) {
  const Exe s(MakeExe());
  Call(kExeSpecialRow, player(), {kKeySpecial});
  int invisible = 0, calls = 1;
  // The limit of 5000 calls turns a timer that never runs down into a failed check instead of an
  // endless loop.
  while (s.invisTimer > 0 && calls < 5000) {
    ++invisible;
    Call(kExeSpecialRow, player());
    ++calls;
  }
  // Invisible from the start call through 899 more, visible at 0.
  EXPECT_EQ(invisible, 899);
  Forget();
  Call(kExeSpecialRow, player());
  ++calls;
  EXPECT_EQ(Num(s.invisTimer), -1);
  // The end effects come in the call after the one that reached 0.
  const std::vector<int> ended = SentSounds();
  ASSERT_FALSE(ended.empty());
  EXPECT_EQ(ended.front(), 100);
  // Pressing during the cooldown changes nothing.
  Forget();
  // This press is call 902 and takes the timer from -1 to -2 like a call without a key, so it
  // still counts towards the 2100.
  Call(kExeSpecialRow, player(), {kKeySpecial});
  ++calls;
  EXPECT_TRUE(SentSounds().empty());
  while (s.invisTimer > -1200 && calls < 5000) {
    Call(kExeSpecialRow, player());
    ++calls;
  }
  // Ready again 2100 calls after the start; it stays there.
  EXPECT_EQ(calls, 2100);
  Call(kExeSpecialRow, player());
  EXPECT_EQ(Num(s.invisTimer), -1200);
  Call(kExeSpecialRow, player(), {kKeySpecial});
  EXPECT_EQ(Num(s.invisTimer), 899);
}

// Each case starts from the same jumping and spinning exe, changes what it needs, and presses the
// attack key once.
TEST_F(ExeSpecialTest, TheAttackKeyAttacksWithItsCooldownAndFacing) {
  struct Case {
    const char* what;
    std::function<void(const Exe&)> set;
    std::vector<int> held;
    bool controls;
    bool attacks;
    double timer;   // attackTimer after the call
    double xscale;  // image_xscale after the call
    double yspd;    // yspd after the call
  };
  // The cooldown also counts in the call that starts it: 60 reads 59 on the ground and 120 reads
  // 119 in the air. With 1 left the key is refused and the timer then drops to 0. While invisible
  // it stays at 5.
  const Case cases[] = {
      {"on the ground, facing kept", [](auto&) {}, {}, true, true, 59, 1, 0},
      {"on the ground, left held turns", [](auto&) {}, {kKeyLeft}, true, true, 59, -1, 0},
      {"left wins over right", [](auto&) {}, {kKeyLeft, kKeyRight}, true, true, 59, -1, 0},
      {"right held turns back", [](auto& s) { s.image_xscale = -1; }, {kKeyRight}, true, true, 59, 1, 0},
      {"a grounded fall is stopped", [](auto& s) { s.yspd = 3; }, {}, true, true, 59, 1, 0},
      {"in the air: longer cooldown, fall held at 2.5", [](auto& s) { s.isGrounded = false; s.yspd = 6; }, {}, true,
       true, 119, 1, 2.5},
      {"in the air rising: speed kept", [](auto& s) { s.isGrounded = false; s.yspd = -4; }, {}, true, true, 119, 1,
       -4},
      {"cooldown 1 left: no attack", [](auto& s) { s.attackTimer = 1; }, {}, true, false, 0, 1, 0},
      {"invisible: no attack, the timer waits", [](auto& s) { s.invisTimer = 300; s.attackTimer = 5; }, {}, true,
       false, 5, 1, 0},
      {"no control", [](auto&) {}, {kKeyLeft}, false, false, 0, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Exe s(MakeExe());
    // These values differ from what an attack leaves behind, so the checks below can tell a reset
    // from a field that was not touched.
    s.xspd = 0;
    s.isJumping = true;
    s.isSpinning = true;
    s.image_index = 3;
    k.set(s);
    game::global.playerControls = k.controls;
    // Held keys go down before the call, as the direction is read in the same call as the attack
    // key.
    for (int key : k.held) Down(key);
    Forget();
    Call(kExeSpecialRow, player(), {kKeyAttack});
    // Releasing the keys and settling the input keeps a held direction from turning the exe in the
    // next case.
    for (int key : k.held) Up(key);
    Settle();
    EXPECT_EQ(bool(s.isAttacking), k.attacks);
    EXPECT_EQ(Num(s.attackTimer), k.timer);
    EXPECT_EQ(Num(s.image_xscale), k.xscale);
    EXPECT_EQ(Num(s.yspd), k.yspd);
    EXPECT_EQ(bool(s.isJumping), !k.attacks);
    EXPECT_EQ(bool(s.isSpinning), !k.attacks);
    EXPECT_EQ(Num(s.image_index), k.attacks ? 0 : 3);
    EXPECT_EQ(SentSounds(), k.attacks ? std::vector<int>{85} : std::vector<int>{});
    ClearScene();
  }
}

// The attack takes over the horizontal speed at its start, here 6.5. Vanishing then clears
// isAttacking but leaves the remaining cooldown as it was.
TEST_F(ExeSpecialTest, TheAttackKeepsItsSpeedAndInvisibilityCancelsIt) {
  const Exe s(MakeExe());
  s.xspd = 6.5;
  Call(kExeSpecialRow, player(), {kKeyAttack});
  EXPECT_EQ(Num(s.attackSpeed), 6.5);
  EXPECT_TRUE(bool(s.isAttacking));
  // Vanishing in the middle of it ends the attack; its timer waits.
  const double timer = Num(s.attackTimer);
  Call(kExeSpecialRow, player(), {kKeySpecial});
  EXPECT_FALSE(bool(s.isAttacking));
  EXPECT_EQ(Num(s.attackTimer), timer);
  // The attack key does nothing while invisible.
  Call(kExeSpecialRow, player(), {kKeyAttack});
  EXPECT_FALSE(bool(s.isAttacking));
}

// Dust needs an attack on the ground with some horizontal speed, a visible exe, and an x whose
// floor is divisible by 4.
TEST_F(ExeSpecialTest, ARunningAttackRaisesDustOnEveryFourthPixel) {
  struct Case {
    const char* what;
    double x, xspd;
    bool grounded, attacking;
    double invis;
    double xscale;
    bool dust;
  };
  // The fractional rows fix the rounding: 100.75 floors to 100 and raises dust, 103.5 floors to
  // 103 and does not, though rounding to nearest would give 104.
  const Case cases[] = {
      {"multiple of 4, facing right", 100, 3, true, true, -1200, 1, true},
      {"multiple of 4, facing left", 100, -3, true, true, -1200, -1, true},
      {"a multiple once floored", 100.75, 3, true, true, -1200, -1, true},
      {"not a multiple", 101, 3, true, true, -1200, 1, false},
      {"not a multiple once floored", 103.5, 3, true, true, -1200, 1, false},
      {"zero", 0, -2, true, true, -1200, -1, true},
      {"a negative multiple", -4, -2, true, true, -1200, -1, true},
      {"a negative non-multiple", -2.5, -2, true, true, -1200, -1, false},
      {"standing still", 100, 0, true, true, -1200, 1, false},
      {"in the air", 100, 3, false, true, -1200, 1, false},
      {"not attacking", 100, 3, true, false, -1200, 1, false},
      {"invisible", 100, 3, true, true, 200, 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Exe s(MakeExe());
    s.x = k.x;
    s.y = 300;
    s.xspd = k.xspd;
    s.isGrounded = k.grounded;
    s.isAttacking = k.attacking;
    s.invisTimer = k.invis;
    s.image_xscale = k.xscale;
    s.attackTimer = 30;
    Forget();
    Call(kExeSpecialRow, player());
    // The dust appears 8 px behind the facing side and 20 px below y = 300. At x = 100 facing
    // right that is 92; at 100.75 facing left it is 108.75, compared as 108.
    const std::vector<SentEffect> expected = {{int(k.x - k.xscale * 8), 320, 228}};
    EXPECT_EQ(SentEffects(), k.dust ? expected : std::vector<SentEffect>{});
    ClearScene();
  }
}

// The end of the match sets the timer straight to -1200. It does not go through the normal end at
// 0, which is why no sound 100 is expected.
TEST_F(ExeSpecialTest, TheMatchsEndMakesItVisibleReadyAndIdle) {
  for (const char* end : {"won", "lost"}) {
    SCOPED_TRACE(end);
    const Exe s(MakeExe());
    s.invisTimer = 300;
    s.isAttacking = true;
    s.attackTimer = 40;
    // The std::string makes this compare the text; two const char pointers would be compared by
    // address.
    if (std::string(end) == "won") {
      s.won = true;
    } else {
      s.lost = true;
    }
    Forget();
    Call(kExeSpecialRow, player());
    EXPECT_EQ(Num(s.invisTimer), -1200);
    EXPECT_FALSE(bool(s.isAttacking));
    EXPECT_EQ(Num(s.attackTimer), 0);
    EXPECT_TRUE(SentSounds().empty());
    ClearScene();
  }
}

TEST_F(ExeSpecialTest, TheJumpKeyEndsAJumpUnderControlOnly) {
  for (bool controls : {true, false}) {
    SCOPED_TRACE(controls);
    const Exe s(MakeExe());
    s.isJumping = true;
    game::global.playerControls = controls;
    Call(kExeSpecialRow, player(), {kKeyJump});
    EXPECT_EQ(bool(s.isJumping), !controls);
    ClearScene();
  }
}

// MakeExe must run before the object is destroyed, because it writes to the record itself.
TEST_F(ExeSpecialTest, WithoutTheAchievementsObjectInvisibilityStillWorks) {
  const Exe s(MakeExe());
  Instance_Destroy(FirstOf(game::object::obj_achivements));
  // Takes the destroyed instance out of the room before the script runs, so that its lookup finds
  // no achievements object.
  g_RunRoom->RemoveDestroyedInstances(true);
  Call(kExeSpecialRow, player(), {kKeySpecial});
  EXPECT_EQ(Num(s.invisTimer), 899);
  Call(kExeSpecialRow, player(), {kKeySpecial});
  EXPECT_EQ(Num(s.invisTimer), -1);
}

TEST_F(ExeSpecialTest, TheGameBindsTheScriptAndExeCallsItEachStep) {
  kwl::Frame frame("test", nullptr, nullptr);
  struct Binding : kwl::View {
    Binding() : View(kwl::Place::Global()) {}
    Field<"scr_exe_special"> scr_exe_special{*this};
  };
  EXPECT_TRUE(kwl::Call(kwl::kFn<"is_method">, Binding().scr_exe_special.value()).truthy());
  // A step of the exe object runs its ability through the movement.
  const Exe s(StandOnFloor(kExe, 500));
  // Uses the fixture's input and a whole step in place of Call. The 899 afterwards also shows that
  // the ability ran once in that step, since a second run would have counted further.
  Tap(kKeySpecial);
  Step(1);
  EXPECT_EQ(Num(s.invisTimer), 899);
}

}  // namespace
