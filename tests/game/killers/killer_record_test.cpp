// The killers' record: the start values that differ between the killers, the
// ability each binds, the taunts it owns, the companions it makes in order, the
// controls it holds, its lost pose, and the end of a slow.
#include <set>

#include "killer_fixture.h"
#include "runtime/script/script_table.h"
#include "runtime/value/arguments.h"

namespace {

using namespace killertest;
using kwl::Value;

// Own has to run before a killer is spawned: the taunts are read right after Spawn, with no step
// between.
class KillerRecordTest : public SceneTest {
 protected:
  // The player owns exactly these items.
  static void Own(const std::vector<const char*>& items) {
    kwl::Frame frame("test", nullptr, nullptr);
    // A new array replaces the whole list, so items of an earlier case don't carry over. With no
    // items the list is an empty array, not undefined.
    Value trades = kwl::Call(kwl::kFn<"@@NewKwLArray@@">);
    int32_t n = 0;
    for (const char* item : items) kwl::array_set(trades, n++, Value(item));
    struct Unlockables : kwl::View {
      Unlockables() : View(kwl::Place::Target(274)) {}
      Field<"trades"> trades{*this};
    };
    Unlockables().trades = trades;
  }
};

TEST_F(KillerRecordTest, EachKillerStartsWithItsOwnSpeedsAndTimers) {
  struct Case {
    Character c;
    double acc, maxHSpeed, invisTimer;
  };
  const Case cases[] = {
      {kExe, 0.056875, 12, -1200},
      {kExeller, 0.056875, 12, 0},
      {kExetior, 0.051875, 11, 0},
      {kChaos, 0.056875, 12, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(ObjectOf(k.c));
    const game::Killer s(Spawn(k.c, 500, 300));
    EXPECT_EQ(Num(s.acc), k.acc);
    EXPECT_EQ(Num(s.maxHSpeed), k.maxHSpeed);
    EXPECT_EQ(Num(s.invisTimer), k.invisTimer);
    EXPECT_EQ(Num(s.hp), 10000);  // a survivor starts at 100
    EXPECT_EQ(Num(s.maxYSpeed), 12);
    EXPECT_EQ(Num(s.yAccel), 0.21875);
    EXPECT_EQ(Num(s.jumpForce), 7);
    EXPECT_EQ(Num(s.deadTimer), 31);
    EXPECT_EQ(Num(s.deadColor), 16777215);
    EXPECT_EQ(Num(s.edgeDir), 1);
    EXPECT_FALSE(bool(s.isSlow));
    EXPECT_FALSE(bool(s.won));
    EXPECT_TRUE(bool(s.canSpin));
    EXPECT_TRUE(bool(s.canLookUp));
    EXPECT_TRUE(bool(s.canLookDown));
    ClearScene();
  }
}

TEST_F(KillerRecordTest, ExellerAndExetiorCarryTheirOwnVariables) {
  const game::Killer eller(Spawn(kExeller, 500, 300));
  {
    // The frame ends with this block, before the scene is cleared and the next killer is made.
    kwl::Frame frame("test", nullptr, nullptr);
    const Value clones = eller.clones.value();
    ASSERT_EQ(kwl::array_length(clones).real(), 2);
    EXPECT_EQ(kwl::array_get(clones, 0).num().real(), -1);
    EXPECT_EQ(kwl::array_get(clones, 1).num().real(), -1);
  }
  EXPECT_EQ(Num(eller.cloneCount), 0);
  EXPECT_EQ(Num(eller.cloneTimer), 0);
  ClearScene();

  const game::Killer tior(Spawn(kExetior, 500, 300));
  EXPECT_TRUE(bool(tior.canMove));
  EXPECT_TRUE(bool(tior.prevGrounded));
  EXPECT_FALSE(bool(tior.isStomping));
  EXPECT_FALSE(bool(tior.justLanded));
  EXPECT_TRUE(bool(tior.canSpawnRings));
  EXPECT_EQ(Num(tior.bringTimer), 0);
}

TEST_F(KillerRecordTest, EachKillerRunsItsOwnAbilityEveryStep) {
  struct Case {
    Character c;
    const char* script;
  };
  const Case cases[] = {
      {kExe, "kwl_Script_scr_exe_special"},
      {kExeller, "kwl_Script_scr_exeller_special"},
      {kExetior, "kwl_Script_scr_exetior_special"},
      {kChaos, "kwl_Script_scr_chaos_special"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.script);
    ScriptDouble special(k.script, &RecordSpecial);
    CInstance* killer = StandOnFloor(k.c, 500);
    // Held as a script reference (tag "script", the script's id).
    const Value held = game::Killer(killer).specialFunc.value();
    // The kind is checked first, because i64 splits into tag and id only for a reference: the
    // upper 32 bits hold the tag, the lower 32 the script's id.
    ASSERT_EQ(RValue_Kind(&held), uint32_t(VALUE_REF));
    EXPECT_EQ(int32_t(uint64_t(held.i64) >> 32), kRefTagScript);
    EXPECT_EQ(int32_t(held.i64), Script_FindId(k.script));
    // Drops anything recorded while the killer was put on the floor, so the two steps alone
    // account for the two calls.
    Recorded().calls.clear();
    Step(2);
    // RecordSpecial notes no arguments, so this checks how often the ability runs, not what it is
    // given.
    EXPECT_EQ(Recorded().calls, (std::vector<std::string>{"special", "special"}));
    ClearScene();
  }
}

TEST_F(KillerRecordTest, TauntsFollowTheOwnedItemsInEachKillersOrder) {
  struct Case {
    Character c;
    std::vector<const char*> owned;
    bool taunt1, taunt2;
  };
  // Another killer's item gives nothing: exeller with texeller1 and texe0 has just the second
  // taunt, and exetior with both of exe's items has none.
  const Case cases[] = {
      {kExe, {"texe0"}, false, true},  // exe's ids run the other way round
      {kExe, {"texe1"}, true, false},
      {kExeller, {"texeller0"}, true, false},
      {kExeller, {"texeller1", "texe0"}, false, true},
      {kExetior, {"texetior0", "texetior1"}, true, true},
      {kExetior, {"texe0", "texe1"}, false, false},
      {kChaos, {"tchaos1"}, false, true},
      {kChaos, {}, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << ObjectOf(k.c) << " owning " << k.owned.size());
    Own(k.owned);
    const game::Killer s(Spawn(k.c, 500, 300));
    EXPECT_EQ(bool(s.taunt1), k.taunt1);
    EXPECT_EQ(bool(s.taunt2), k.taunt2);
    ClearScene();
  }
}

TEST_F(KillerRecordTest, UnloadedOwnedItemsMakeAKillerWithoutTaunts) {
  {
    kwl::Frame frame("test", nullptr, nullptr);
    struct Unlockables : kwl::View {
      Unlockables() : View(kwl::Place::Target(274)) {}
      Field<"trades"> trades{*this};
    };
    // Undefined, unlike the empty array that Own leaves for no items: creation must cope with
    // there being no array at all.
    Unlockables().trades = Value();
  }
  const game::Killer s(Spawn(kExe, 500, 300));
  EXPECT_FALSE(bool(s.taunt1));
  EXPECT_FALSE(bool(s.taunt2));
  // The rest of the record is filled in even so.
  EXPECT_EQ(Num(s.hp), 10000);
}

TEST_F(KillerRecordTest, EachKillerMakesItsCompanionsInOrderAtItsPosition) {
  // The eight sensors follow the indicators for each killer in the table, so exeller's list has 5
  // + 8 = 13 objects and the others' 2 + 8 = 10.
  const std::vector<int32_t> sensors = {230, 231, 228, 229, 226, 227, 224, 225};
  struct Case {
    Character c;
    std::vector<int32_t> indicators;
  };
  const Case cases[] = {
      {kExe, {76, 77}},
      {kExeller, {85, 82, 81, 80, 77}},
      {kExetior, {85, 77}},
      {kChaos, {76, 77}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(ObjectOf(k.c));
    CInstance* killer = Spawn(k.c, 500, 300);
    std::vector<int32_t> expected = k.indicators;
    expected.insert(expected.end(), sensors.begin(), sensors.end());
    EXPECT_EQ(ObjectsAfter(killer), expected);
    for (int32_t object : expected) {
      // Each index stands once in the list, so the first instance is the right one, provided the
      // previous killer's companions were cleared away.
      CInstance* i = FirstOf(object);
      ASSERT_NE(i, nullptr);
      EXPECT_EQ(i->i_x, 500);
      EXPECT_EQ(i->i_y, 300);
    }
    ClearScene();
  }
}

TEST_F(KillerRecordTest, ExellerAndExetiorTakeTheControlsAwayAndExeLeavesThem) {
  for (Character c : {kExe, kExeller, kExetior, kChaos}) {
    SCOPED_TRACE(ObjectOf(c));
    // Set anew for each killer, since exeller and exetior leave it false and the next case would
    // otherwise start from that.
    game::global.playerControls = true;
    Spawn(c, 500, 300);
    EXPECT_EQ(bool(game::global.playerControls), c == kExe || c == kChaos);
    ClearScene();
  }
}

TEST_F(KillerRecordTest, TheLostPoseIsDrawnOncePerInstanceFromItsTwoPoses) {
  struct Case {
    Character c;
    std::set<double> poses;
  };
  const Case cases[] = {{kExeller, {18, 20}}, {kChaos, {18, 19}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(ObjectOf(k.c));
    std::set<double> seen;
    // Forty instances show both poses but for a chance of 2 in 2^40.
    for (int n = 0; n < 40; ++n) {
      const game::Killer s(Spawn(k.c, 500, 300));
      const double pose = Num(s.lostState);
      EXPECT_TRUE(k.poses.count(pose)) << pose;
      seen.insert(pose);
      if (n == 0) {
        // The pose belongs to the instance: it is chosen at creation and steps must not choose it
        // again.
        Step(3);
        EXPECT_EQ(Num(s.lostState), pose);
      }
      ClearScene();
    }
    EXPECT_EQ(seen, k.poses);
  }
}

TEST_F(KillerRecordTest, TheEndOfASlowRestoresTheKillersNormalSpeeds) {
  struct Case {
    const char* what;
    Character c;
    double slowAcc, slowMax;  // what the slow set (a snowball keeps the speeds)
    double slime;             // chaos's slimeTimer
    double acc, maxHSpeed;    // after the alarm
  };
  // The slowed speeds are 0.6 of exe's normal ones, and on the egg track 0.7 of the killer's own:
  // 12 * 0.6 = 7.2, 12 * 0.7 = 8.4, 11 * 0.7 = 7.7. Exetior's slow is also 7.2, so its 11 can't be
  // won back by dividing (7.2 / 0.6 = 12); the killer's own speeds have to be set. In slime form
  // chaos returns to 0.056875 * 1.5 = 0.0853125 and 12 * 1.2 = 14.4.
  const Case cases[] = {
      {"exe after a slow", kExe, 0.034125, 7.2, 0, 0.056875, 12},
      {"exeller after the egg track", kExeller, 0.0398125, 8.4, 0, 0.056875, 12},
      {"exetior after a slow", kExetior, 0.034125, 7.2, 0, 0.051875, 11},
      {"exetior after the egg track", kExetior, 0.0363125, 7.7, 0, 0.051875, 11},
      {"exe after a snowball", kExe, 0.056875, 12, 0, 0.056875, 12},
      {"chaos outside its slime form", kChaos, 0.034125, 7.2, -300, 0.056875, 12},
      {"chaos in its slime form", kChaos, 0.034125, 7.2, 200, 0.0853125, 14.4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const game::Killer s(StandOnFloor(k.c, 500));
    s.isSlow = true;
    s.acc = k.slowAcc;
    s.maxHSpeed = k.slowMax;
    // Above 0 chaos counts as in its slime form; the case with -300 must get the normal speeds
    // back.
    s.slimeTimer = k.slime;
    // Set to 3, the alarm goes off in the third step: after Step(2) the killer is still slow with
    // its slowed acceleration, and the one step more ends it.
    s.alarm[4] = Value(3);
    Step(2);
    EXPECT_TRUE(bool(s.isSlow));
    EXPECT_EQ(Num(s.acc), k.slowAcc);
    Step(1);
    EXPECT_FALSE(bool(s.isSlow));
    EXPECT_EQ(Num(s.acc), k.acc);
    EXPECT_EQ(Num(s.maxHSpeed), k.maxHSpeed);
    ClearScene();
  }
}

}  // namespace
