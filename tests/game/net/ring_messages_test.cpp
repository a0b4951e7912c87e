// The server's ring messages: rings placed at a spawn point or a position and
// removed by number (57), the local player's ring taken (58) or given (48) with
// its heal and red-ring effect, and another client's broken ring (93).
#include <algorithm>
#include <string>
#include <vector>

#include "game/instances.h"
#include "game/level/rings.h"
#include "game/net/net_fixture.h"
#include "game/script_double.h"
#include "runtime/value/array_access.h"
#include "runtime/value/gc.h"
#include "runtime/value/method_value.h"
#include "runtime/run/room.h"
#include "runtime/value/struct.h"

namespace {

using gametest::NetTest;
using kwl::Value;
namespace obj = game::rings::object;

// Raw message bytes go through Deliver, and the tests then read back what changed: the ring
// instances, the local player's fields, the global records and the messages sent in reply. The
// fixture starts each test as a client in a match with no local player, and MakeLocal adds one
// where a test needs it. Small View structs name the script variables being read or written, so an
// assignment through them changes the live instance. The last test also steers the garbage
// collector by hand, so that rings are removed at a chosen point of a collection.
constexpr int32_t kLocalPlayer = 272;
constexpr int kLocalNid = 4;

// One view serves rings, red rings, spawn points, ring pieces and the player, because it only
// looks variables up by name on the instance it is given.
struct Placed : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"iid"> iid{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"xspd"> xspd{*this};
  Field<"object_index"> object_index{*this};
};

// The clock decides how much a taken ring cuts from the red-ring effect, so the table sets it for
// each row.
struct Clock : kwl::View {
  Clock() : View(kwl::Place::Global()) {}
  Field<"timeMinutes"> timeMinutes{*this};
  Field<"timeSeconds"> timeSeconds{*this};
};

struct Records : kwl::View {
  Records() : View(kwl::Place::Target(obj::obj_achivements)) {}
  Field<"healthRestore"> healthRestore{*this};
  Field<"achivements"> achivements{*this};
  Field<"pelcoins"> pelcoins{*this};
};

// Unwraps a script value to a double so the expectations can compare it with plain numbers.
double N(const Value& v) { return v.num().real(); }

class RingMessageTest : public NetTest {
 protected:
  // The player is set to "no one" on purpose: the placement test and the first half of the scatter
  // test run without a local player.
  void SetUp() override {
    NetTest::SetUp();
    Client().state = game::client_state::kMatch;
    Client().nid = kLocalNid;
    game::global.player = kwl::Noone();
  }
  // Stores the instance's id, not its pointer, in the global player variable, as a script number.
  // A test that calls this in a loop destroys the instance at the end of each row, before the next
  // call replaces the id.
  static CInstance* MakeLocal(int character) {
    CInstance* i = Instance_CreateDepth(kLocalPlayer, 0, nullptr, nullptr, 50, 60);
    game::global.player = Value(double(i->i_id));
    game::global.character = character;
    return i;
  }
  // Children of the object are counted too: a red ring raises both the obj_redring and the
  // obj_ring count.
  static int Count(int32_t object) { return int(gametest::InstancesOf(object).size()); }
};

TEST_F(RingMessageTest, RingsArePlacedAtSpawnPointsOrPositionsAndRemovedByNumber) {
  // Spawn points number themselves 0, 1 in creation order.
  game::global.ringId = 0;
  CInstance* first = Instance_CreateDepth(obj::obj_ring_spawner, 0, nullptr, nullptr, 100, 200);
  CInstance* second = Instance_CreateDepth(obj::obj_ring_spawner, 0, nullptr, nullptr, 300, 400);
  EXPECT_EQ(N(Placed(first).iid.value()), 0);
  EXPECT_EQ(N(Placed(second).iid.value()), 1);
  // The message's index 1 is checked against what instance_find returns for 1, so the test does
  // not depend on which of the two spawners that is.
  const Value atOne = kwl::Call(kwl::kFn<"instance_find">, kwl::ObjectRef(obj::obj_ring_spawner), 1);
  Placed(kwl::Place::Of(atOne)).iid = 9;  // rewritten by the placement
  // Kind 0 carries a spawn index, the ring's number as two bytes with the low one first, and a red
  // flag. Here that is spawn point 1, number 500, not red.
  EXPECT_FALSE(Deliver(Join({{0, 57, 0, 1}, U16(500), {0}})));
  std::vector<CInstance*> rings = gametest::InstancesOf(obj::obj_ring);
  ASSERT_EQ(rings.size(), 1u);
  const Placed spot(kwl::Place::Of(atOne));
  EXPECT_EQ(N(spot.iid.value()), 1);
  EXPECT_EQ(N(Placed(rings[0]).x.value()), N(spot.x.value()));
  EXPECT_EQ(N(Placed(rings[0]).y.value()), N(spot.y.value()));
  EXPECT_EQ(N(Placed(rings[0]).nid.value()), 500);
  EXPECT_EQ(N(Placed(rings[0]).iid.value()), 1);
  // A red ring at a position (s16 coordinates), and a spawn index with no spawn point.
  EXPECT_FALSE(Deliver(Join({{0, 57, 2}, U16(uint16_t(-20)), U16(70), {5}, U16(501), {1}})));
  // Only spawn indexes 0 and 1 exist, so index 7 must place nothing; the count of two rings below
  // covers this and the next two messages.
  EXPECT_FALSE(Deliver(Join({{0, 57, 0, 7}, U16(502), {0}})));
  EXPECT_FALSE(Deliver(Join({{1, 57, 0, 0}, U16(503), {0}})));  // relayed: ignored
  EXPECT_FALSE(Deliver({0, 57, 9, 1, 2, 3}));                    // unknown kind
  const std::vector<CInstance*> red = gametest::InstancesOf(obj::obj_redring);
  ASSERT_EQ(red.size(), 1u);
  EXPECT_EQ(N(Placed(red[0]).x.value()), -20);
  EXPECT_EQ(N(Placed(red[0]).nid.value()), 501);
  EXPECT_EQ(N(Placed(red[0]).iid.value()), 5);
  EXPECT_EQ(Count(obj::obj_ring), 2);  // the red ring counts among the rings
  // Removal by number: the red ring (a ring too), then the first of two with one number.
  EXPECT_FALSE(Deliver(Join({{0, 57, 1, 0}, U16(501)})));
  EXPECT_EQ(Count(obj::obj_redring), 0);
  // A second ring with number 500 is accepted, as placement does not reject a number in use. The
  // removal after it takes one of the pair, leaving 1, and the unknown number 999 leaves that
  // count alone.
  EXPECT_FALSE(Deliver(Join({{0, 57, 0, 0}, U16(500), {0}})));
  EXPECT_EQ(Count(obj::obj_ring), 2);
  EXPECT_FALSE(Deliver(Join({{0, 57, 1, 0}, U16(500)})));
  EXPECT_EQ(Count(obj::obj_ring), 1);
  EXPECT_FALSE(Deliver(Join({{0, 57, 1, 0}, U16(999)})));
  EXPECT_EQ(Count(obj::obj_ring), 1);
}

TEST_F(RingMessageTest, ATakenRingCountsHealsAndShortensTheRedRingEffect) {
  struct Case {
    const char* what;
    double rings, hp, redRingTimer, minutes, seconds;
    bool heal;
    double ringsAfter, hpAfter, timerAfter;
    bool healed;
  };
  // A tenth ring is spent only if the player is hurt and the heal flag is set: 9 + 1 = 10 becomes
  // 0 and 90 hp becomes 110, so the heal may pass 100. The timer rows fit a cut of 120 in the last
  // minute and 30 before it. 600 drops to 480 and 100 to 70, while 100 - 120 stops at 60. A timer
  // already below 60, such as 59, is left as it is.
  const Case cases[] = {
      {"a ring", 3, 100, 0, 2, 0, true, 4, 100, 0, false},
      {"the tenth at full health", 9, 100, 0, 2, 0, true, 10, 100, 0, false},
      {"the tenth, hurt", 9, 90, 0, 2, 0, true, 0, 110, 0, true},
      {"the tenth, hurt, no heal allowed", 9, 90, 0, 2, 0, false, 10, 90, 0, false},
      {"red effect, last minute", 3, 100, 100, 0, 59, true, 4, 100, 60, false},
      {"red effect, earlier", 3, 100, 100, 1, 0, true, 4, 100, 70, false},
      {"red effect, long, last minute", 3, 100, 600, 0, 30, true, 4, 100, 480, false},
      {"red effect under a second", 3, 100, 59, 0, 30, true, 4, 100, 59, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const game::rings::Taker p(MakeLocal(2));
    p.rings = c.rings;
    p.hp = c.hp;
    p.redRingTimer = c.redRingTimer;
    Clock().timeMinutes = c.minutes;
    Clock().timeSeconds = c.seconds;
    gametest::MessageRecorder recorder;
    // The recorded list is emptied for each row, so that a heal message from an earlier row cannot
    // satisfy this one.
    gametest::Recorded().messages.clear();
    // The last two bytes are the red flag, 0 here, and the heal flag. The test places no ring
    // numbered 5, so the player's count rises from the message alone.
    EXPECT_FALSE(Deliver(Join({{0, 58, 1}, U16(5), {0, uint8_t(c.heal)}})));
    EXPECT_EQ(N(p.rings.value()), c.ringsAfter);
    EXPECT_EQ(N(p.hp.value()), c.hpAfter);
    EXPECT_EQ(N(p.redRingTimer.value()), c.timerAfter);
    bool told = false;
    // The whole message must match, and rows without a heal also prove that it was not sent.
    for (const std::vector<int>& m : gametest::Recorded().messages) told = told || m == std::vector<int>{0, 136, 0};
    EXPECT_EQ(told, c.healed);
    kwl::Call(kwl::kFn<"instance_destroy">, game::global.player.value());
  }
}

TEST_F(RingMessageTest, ThirdHealGrantsItsAchievementAndWhoIsIgnored) {
  const game::rings::Taker p(MakeLocal(2));
  const Records records;
  // One short of the third heal: 9 rings and 50 hp make the next ring a healing one, which moves
  // the count from 2 to 3 and sets achievement 16.
  records.healthRestore = 2;
  records.achivements[16] = false;
  p.rings = 9;
  p.hp = 50;
  gametest::MessageRecorder recorder;
  EXPECT_FALSE(Deliver(Join({{0, 58, 1}, U16(5), {0, 1}})));
  EXPECT_EQ(N(records.healthRestore.value()), 3);
  EXPECT_TRUE(bool(records.achivements[16]));
  // The killer, a demon and (for 48) a dead survivor take nothing.
  struct Case {
    const char* what;
    int character;
    double revivalTimes;
    bool dead;
    std::vector<uint8_t> message;
  };
  // Character 0 is the killer, and a survivor with revivalTimes at 2 is a demon. Each row carries
  // one reason to be ignored, so a failure points at the check that let the ring through.
  const Case ignored[] = {
      {"58 to the killer", 0, 0, false, {0, 58, 1, 5, 0, 0, 1}},
      {"58 to a demon", 2, 2, false, {0, 58, 1, 5, 0, 0, 1}},
      {"58 relayed", 2, 0, false, {1, 58, 1, 5, 0, 0, 1}},
      {"48 to a dead survivor", 2, 0, true, {0, 48, 0, 1}},
      {"48 to the killer", 0, 0, false, {0, 48, 0, 1}},
  };
  for (const Case& c : ignored) {
    SCOPED_TRACE(c.what);
    game::global.character = c.character;
    // Every field a row depends on is written again, since all rows share one player.
    p.revivalTimes = c.revivalTimes;
    p.isDead = c.dead;
    p.rings = 3;
    EXPECT_FALSE(Deliver(c.message));
    EXPECT_EQ(N(p.rings.value()), 3);
  }
}

TEST_F(RingMessageTest, RedRingsStartTheEffectOnlyWhenItIsNotRunning) {
  struct Case {
    const char* what;
    std::vector<uint8_t> message;
    double before, after;
  };
  // Only a timer of exactly 0 counts as off: at 1 the effect is still running and is neither
  // restarted nor cut. Message 48 has its red byte third, and a 2 there counts as red just like a
  // 1.
  const Case cases[] = {
      {"taken, effect off", {0, 58, 1, 5, 0, 1, 0}, 0, 600},
      {"taken, effect at 1", {0, 58, 1, 5, 0, 1, 0}, 1, 1},
      {"given, red 2", {0, 48, 2, 0}, 0, 600},
      {"given, effect running", {0, 48, 1, 0}, 30, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const game::rings::Taker p(MakeLocal(4));
    p.redRingTimer = c.before;
    p.rings = 3;
    // Overlays are compared with the count before the message, so one left by an earlier row does
    // not matter. An expected timer of 600 marks the rows where the effect starts and adds one
    // overlay.
    const int overlays = Count(obj::obj_redring_screen);
    EXPECT_FALSE(Deliver(c.message));
    EXPECT_EQ(N(p.redRingTimer.value()), c.after);
    EXPECT_EQ(N(p.rings.value()), 3);  // a red ring is no ring
    EXPECT_EQ(Count(obj::obj_redring_screen), overlays + (c.after == 600 ? 1 : 0));
    kwl::Call(kwl::kFn<"instance_destroy">, game::global.player.value());
  }
}

TEST_F(RingMessageTest, AnotherClientsBrokenRingScattersHere) {
  // Nobody to show them to: nothing.
  EXPECT_FALSE(Deliver(Join({{0, 93}, U16(100), U16(50), {0x00, 0x43}})));  // f16 3.5
  EXPECT_EQ(Count(obj::obj_ringpart), 0);
  CInstance* local = MakeLocal(2);
  // A depth that is not 0 shows where the pieces get theirs: -10 gives -11, one less than the
  // player's.
  Placed(local).depth = -10;
  EXPECT_FALSE(Deliver(Join({{0, 93}, U16(100), U16(50), {0x00, 0x43}})));
  const std::vector<CInstance*> pieces = gametest::InstancesOf(obj::obj_ringpart);
  ASSERT_EQ(pieces.size(), 4u);
  std::vector<std::vector<double>> seen;
  for (CInstance* i : pieces) {
    const Placed piece(i);
    seen.push_back({N(piece.x.value()), N(piece.y.value()), N(piece.xspd.value()), N(piece.depth.value())});
  }
  // The half float 0x4300 is 2 * 1.75 = 3.5, and the pieces fly at that speed plus or minus 1.
  // With exactly four pieces and four different wanted rows, finding each row proves the whole set
  // whatever the instance order.
  for (const std::vector<double>& want : std::vector<std::vector<double>>{
           {112, 54, 4.5, -11}, {100, 62, 2.5, -11}, {104, 54, 2.5, -11}, {112, 62, 4.5, -11}}) {
    EXPECT_NE(std::find(seen.begin(), seen.end(), want), seen.end()) << want[0] << "," << want[1];
  }
}

// A flood of broken rings from one player: the pieces alive at once stay
// bounded, and once some are gone new breaks scatter again.
TEST_F(RingMessageTest, AFloodOfBrokenRingsKeepsThePiecesAliveBounded) {
  MakeLocal(2);
  // Without a limit this would leave 400 * 4 = 1600 pieces.
  for (int i = 0; i < 400; i++) Deliver(Join({{0, 93}, U16(100), U16(50), {0x00, 0x43}}));
  const size_t live = gametest::InstancesOf(obj::obj_ringpart).size();
  // The lower bound matters too: a limit under 32 pieces, or eight breaks, would hide rings in
  // ordinary play.
  EXPECT_GE(live, 32u);
  EXPECT_LE(live, 64u);
  kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(obj::obj_ringpart));
  g_RunRoom->RemoveDestroyedInstances(true);
  Deliver(Join({{0, 93}, U16(100), U16(50), {0x00, 0x43}}));
  EXPECT_EQ(Count(obj::obj_ringpart), 4);
  kwl::Call(kwl::kFn<"instance_destroy">, game::global.player.value());
}

// Rings placed and taken by the server while the collector runs in slices, as
// in play: each ring keeps its break method, bound to itself. The rings are
// marked by a collection under way, their methods still queued behind a wide
// array of the game's, when the server takes them; the collection then goes on
// and later ones free them.
TEST_F(RingMessageTest, RingsTakenWhileTheCollectorRunsAreFreedSafely) {
  // The settings are global and three of them change below, so the last statement puts this copy
  // back.
  const GCSettings saved = g_GCSettings;
  g_GCSettings.collectEveryTick = true;  // headless turns it off
  {
    RValue* wide = g_GlobalObject->GetOrAddMember("test_wide");
    GCOwnerScope owner(g_GlobalObject);
    // Counting down makes the first store the one at index 2999, so the array has its full length
    // from the start.
    for (int i = 2999; i >= 0; --i) {
      RValue v;
      v.obj = Struct_New();
      v.flags = 0;
      v.kind = VALUE_OBJECT;
      RValue_SetIndexed(wide, &v, nullptr, i);
    }
  }
  std::vector<QkObjectBase*> methods;
  for (int k = 0; k < 4; ++k) {
    EXPECT_FALSE(Deliver(Join({{0, 57, 2}, U16(100 + 40 * k), U16(200), {uint8_t(k)}, U16(600 + k), {0}})));
  }
  const std::vector<CInstance*> rings = gametest::InstancesOf(obj::obj_ring);
  ASSERT_EQ(rings.size(), 4u);
  for (CInstance* ring : rings) {
    // The ring holds the method and the method is bound to the ring, so the two refer to each
    // other and it takes the collector to free them.
    const RValue* method = ring->FindMember("ringBreak");
    ASSERT_TRUE(method != nullptr && Method_IsMethod(method));
    ASSERT_EQ(Method_BoundSelf(reinterpret_cast<CScriptRef*>(method->obj)), reinterpret_cast<QkObjectBase*>(ring));
    methods.push_back(method->obj);
  }
  // With no time budget and no work owed for allocations, each GC_Collect(-1) does only a small
  // slice, which lets the loop below stop between marking the rings and marking their methods.
  g_GCSettings.timeBudget = 0;
  g_GCSettings.allocationWorkFactor = 0;
  auto queued = [&] {
    if (GC_State() != GC_STATE_MARKING) return false;
    for (size_t k = 0; k < rings.size(); ++k) {
      // An object whose mark epoch equals the current epoch has been reached by this collection.
      // All four rings must have been reached and none of their methods.
      if (rings[k]->m_markEpoch != g_GCEpoch || methods[k]->m_markEpoch == g_GCEpoch) return false;
    }
    return true;
  };
  bool ready = false;
  // The state is tested after each slice because it may not last, and the tick limit turns a state
  // that never comes into a failed assertion instead of a hang.
  for (int tick = 0; tick < 10000 && !ready; ++tick) {
    GC_Collect(-1);
    ready = queued();
  }
  ASSERT_TRUE(ready) << "the rings marked and their methods not yet";
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(Deliver(Join({{0, 57, 1, 0}, U16(600 + k)})));
  EXPECT_EQ(Count(obj::obj_ring), 0);
  g_RunRoom->RemoveDestroyedInstances(false);  // the frame's destruction pass
  // The interrupted collection has to finish with the taken rings' methods still in its queue.
  for (int tick = 0; tick < 10000 && GC_State() != GC_STATE_IDLE; ++tick) GC_Collect(-1);
  EXPECT_EQ(GC_State(), GC_STATE_IDLE);
  // Nothing reaches them any more: later collections free them.
  g_GCSettings.timeBudget = 10000000;
  GC_Collect(4);
  GC_Collect(4);
  for (size_t k = 0; k < rings.size(); ++k) {
    // The saved pointers may be dangling by now; they serve only as keys for the table lookup and
    // must not be dereferenced.
    EXPECT_FALSE(GCObjectTable_Contains(reinterpret_cast<QkObjectBase*>(rings[k])));
    EXPECT_FALSE(GCObjectTable_Contains(methods[k]));
  }
  g_GCSettings = saved;
}

}  // namespace
