// Black rings on the real data file: placed at markers by number or where the
// killer put one, the fade-in before a take, who takes one and how often it is
// reported, the removal's effect in the killer's palette, the damage message,
// and hostile numbers that must create nothing.
#include "stage_fixture.h"

namespace {

using namespace gametest;
using game::stage::BlackRing;
namespace obj = game::stage::object;
using kwl::Value;

// Feeds raw messages to the client and checks the rings, counters, outgoing messages and effect
// calls that result. Rings are made either by number, at a marker, or by coordinates carried in
// the message; the take tests then run game steps with a player standing on the ring, while
// removal and damage are judged right after delivery. Recorded messages and calls are shared by
// all cases of a test, so the cases clear them before the action they judge. These three numbers
// are the second byte of a delivered message, after a flag byte.
constexpr int kBlackRing = 46, kRing = 63, kHit = 64;
// Expected sprites of a ring made by message 46: the second for a killer with the menace palette,
// the first otherwise.
constexpr double kObjectSprite = 134, kMenaceSprite = 131;

// Addresses the object by its number instead of holding an instance, so a temporary view can be
// made wherever a counter is read or reset.
struct BlackRingRecords : kwl::View {
  BlackRingRecords() : View(kwl::Place::Target(obj::obj_achivements)) {}
  Field<"rBlackRings"> rBlackRings{*this};
  Field<"wasHurt"> wasHurt{*this};
};
struct Level : kwl::View {
  Level() : View(kwl::Place::Target(obj::obj_level)) {}
  Field<"bloodFade"> bloodFade{*this};
};

class BlackRingTest : public StageTest {
 protected:
  // Markers in instance order at x = 100, 200, 300 ... on y = 300.
  void Markers(int n) {
    for (int k = 0; k < n; ++k) Make(obj::obj_blackring_spawner, 100 * (k + 1), 300);
  }
  static BlackRing Ring(CInstance* i) { return BlackRing(i); }
  static double N(const kwl::Num& n) { return n.real(); }
};

TEST_F(BlackRingTest, MarkersAreNumberedFromOneAndOtherNumbersCreateNothing) {
  Markers(3);
  for (CInstance* m : All(obj::obj_blackring_spawner)) EXPECT_EQ(N(Ring(m).depth), -1);
  struct Case {
    std::vector<int> message;
    double x;  // where the ring stands; -1: no ring
  };
  // After the message number come a mode byte (0 places, 1 removes) and the marker number in two
  // bytes, low byte first, so 255, 255 is 65535. With three markers only 1 to 3 are valid: 0, 4
  // and 65535 create nothing, nor does a set flag or the unknown mode 7.
  const Case cases[] = {
      {{0, kRing, 0, 1, 0}, 100},     {{0, kRing, 0, 3, 0}, 300},   {{0, kRing, 0, 0, 0}, -1},
      {{0, kRing, 0, 4, 0}, -1},      {{0, kRing, 0, 255, 255}, -1}, {{1, kRing, 0, 1, 0}, -1},
      {{0, kRing, 7, 1, 0}, -1},      {{0, kRing}, -1},  // cut short: the zeroes that follow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.message));
    Run_ProcessDeferred();
    for (CInstance* r : All(obj::obj_blackring)) Instance_Destroy(r);
    // Destroyed rings are swept out before the next message, so the list read after it holds only
    // what that message made.
    g_RunRoom->RemoveDestroyedInstances(true);
    EXPECT_FALSE(Deliver(c.message));
    const auto rings = All(obj::obj_blackring);
    if (c.x < 0) {
      EXPECT_TRUE(rings.empty());
      continue;
    }
    ASSERT_EQ(rings.size(), 1u);
    const BlackRing r = Ring(rings[0]);
    EXPECT_EQ(N(r.x), c.x);
    EXPECT_EQ(N(r.y), 300);
    // Marker k stands at x = 100 * k, so dividing by 100 gives the number the ring must carry: 300
    // gives 3.
    EXPECT_EQ(N(r.nid), c.x / 100);
    EXPECT_EQ(N(r.depth), -202);
    EXPECT_EQ(N(r.image_alpha), 0);
    EXPECT_FALSE(r.used.value().truthy());
  }
}

TEST_F(BlackRingTest, ATakeIsReportedOnceAfterTheFadeInAndCounted) {
  StandOnFloor(kTails, 500);
  Make(obj::obj_blackring_spawner, 500, kStanding);
  Deliver({0, kRing, 0, 1, 0});
  Recorded().messages.clear();
  game::global.ringFrame = 3;
  // The fade-in ends exactly between here and the next single step: 29 steps must report nothing
  // and the 30th must report the take.
  Step(29);  // still fading in: overlapped but not taken
  EXPECT_TRUE(Sent(94).empty());
  const BlackRing r = Ring(All(obj::obj_blackring).at(0));
  // The ring shows the frame every ring shares, which the level controller
  // turns by 0.1 a step (the ring may show it one step behind).
  EXPECT_NEAR(N(r.image_index), game::global.ringFrame.num().real(), 0.1 + 1e-6);
  Step(1);
  ASSERT_EQ(Sent(94).size(), 1u);
  // The last two bytes are the number the ring was placed with, 1, 0.
  EXPECT_EQ(Sent(94)[0], (std::vector<int>{0, 94, 1, 0}));
  EXPECT_EQ(N(BlackRingRecords().rBlackRings), 1);
  EXPECT_TRUE(r.used.value().truthy());
  // The ring stays in the room after the take, so its used flag is what must keep the continued
  // overlap from counting again.
  Step(20);  // still overlapped, still there: nothing more
  EXPECT_EQ(Sent(94).size(), 1u);
  EXPECT_EQ(N(BlackRingRecords().rBlackRings), 1);
  EXPECT_EQ(All(obj::obj_blackring).size(), 1u);
}

TEST_F(BlackRingTest, KillersDemonsDownedPlayersAndHiddenRingsNeverTakeOne) {
  struct Case {
    const char* what;
    Character who;
    double revivalTimes, hp;
    bool visible;
  };
  const Case cases[] = {
      {"the killer", kExe, 0, 100, true},
      {"a survivor revived twice", kKnux, 2, 100, true},
      {"a survivor with no health", kAmy, 0, 0, true},
      {"an invisible ring", kSally, 0, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    Block(0, kFloor, 2048, 64);
    CInstance* p = Spawn(c.who, 700, kStanding);
    Step(1);
    // Health and revivals are set after the player's first step and before the ring exists, so the
    // ring never meets the player in its default state.
    game::stage::LocalPlayer(p).revivalTimes = c.revivalTimes;
    game::stage::LocalPlayer(p).hp = c.hp;
    Make(obj::obj_blackring_spawner, 700, kStanding);
    Deliver({0, kRing, 0, 1, 0});
    Ring(All(obj::obj_blackring).at(0)).visible = c.visible;
    Recorded().messages.clear();
    // 40 steps go past the 30 that a normal take needs, so silence here comes from the player's
    // state or the hidden ring, not from the fade-in.
    Step(40);
    EXPECT_TRUE(Sent(94).empty());
    EXPECT_EQ(N(BlackRingRecords().rBlackRings), 0);
  }
}

TEST_F(BlackRingTest, PlacementAndRemovalFollowTheKillersPalette) {
  struct Case {
    const char* what;
    Character local;
    const char* localPalette;
    const char* killerPuppetPalette;  // null: no puppet at all
    double sprite;                    // of the ring message 46 makes
    bool tarIsPuppet;
    const char* vanish;  // the effect's call; null: the ring stays
  };
  // A local killer's own palette decides; for a local survivor it is that of the killer's puppet,
  // which the ring also keeps as its target. With neither, the ring gets the plain sprite and a
  // removal message leaves it in place.
  const Case cases[] = {
      {"local menace killer", kExe, "menace", nullptr, kMenaceSprite, false, "effect 500 300 132"},
      {"local plain killer", kExe, "classic", nullptr, kObjectSprite, false, "effect 500 300 133"},
      {"menace killer's puppet", kTails, "", "menace", kMenaceSprite, true, "effect 500 300 132"},
      {"plain killer's puppet", kTails, "", "classic", kObjectSprite, true, "effect 500 300 133"},
      {"survivor without puppets", kTails, "", nullptr, kObjectSprite, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    Spawn(c.local, 1000, 100);
    game::global.palleteName = c.localPalette;
    CInstance* killer = nullptr;
    if (c.killerPuppetPalette != nullptr) {
      // Its menace palette is a decoy: in the plain killer's case, taking the first puppet found
      // instead of the killer's would give sprite 131 rather than 134.
      MakePuppet(8, 2, "menace");  // a survivor's puppet: not the killer
      killer = MakePuppet(5, 0, c.killerPuppetPalette);
    }
    Recorded().calls.clear();
    // The numbers are two bytes each, low byte first: 12 + 0 * 256 = 12, 244 + 1 * 256 = 500 and
    // 44 + 1 * 256 = 300.
    Deliver({0, kBlackRing, 12, 0, 244, 1, 44, 1});  // ring 12 at (500, 300)
    const auto rings = All(obj::obj_blackring);
    ASSERT_EQ(rings.size(), 1u);
    const BlackRing r = Ring(rings[0]);
    EXPECT_EQ(N(r.nid), 12);
    EXPECT_EQ(N(r.x), 500);
    EXPECT_EQ(N(r.sprite_index), c.sprite);
    // -4 is the runtime's value for no instance, expected whenever the killer is not a puppet.
    EXPECT_EQ(N(r.tar), c.tarIsPuppet ? double(killer->i_id) : -4);
    Deliver({0, kRing, 1, 13, 0});  // another number: nothing
    EXPECT_EQ(All(obj::obj_blackring).size(), 1u);
    Run_ProcessDeferred();
    Deliver({0, kRing, 1, 12, 0});
    g_RunRoom->RemoveDestroyedInstances(true);
    if (c.vanish == nullptr) {
      EXPECT_EQ(All(obj::obj_blackring).size(), 1u);
      EXPECT_EQ(Calls("effect"), 0);
    } else {
      EXPECT_TRUE(All(obj::obj_blackring).empty());
      ASSERT_EQ(Calls("effect"), 1);
      // A search fixed at position 0 tests for a prefix, so arguments logged after the third do
      // not matter.
      EXPECT_EQ(Recorded().calls.back().rfind(c.vanish, 0), 0u) << Recorded().calls.back();
    }
  }
}

TEST_F(BlackRingTest, ARingMadeInAct9IsTintedAndItsEmitterIsFreedWithIt) {
  const int32_t room = g_CurrentRoomIndex;
  // The room index is changed only while the first ring is made and restored before the second, so
  // the differing tints show that the colour is chosen at creation.
  g_CurrentRoomIndex = game::stage::room::room_act9;
  CInstance* dark = Make(obj::obj_blackring, 100, 100);
  g_CurrentRoomIndex = room;
  CInstance* plain = Make(obj::obj_blackring, 200, 100);
  EXPECT_EQ(N(Ring(dark).image_blend), game::stage::kAct9Tint);
  // 16777215 is 0xFFFFFF, white, which leaves the sprite's colours unchanged.
  EXPECT_EQ(N(Ring(plain).image_blend), 16777215);
  // The handle is copied out while the ring still exists, because the ring cannot be asked for it
  // after its removal.
  const Value emitter = Ring(plain).emitter.value();
  kwl::Frame frame("test", nullptr, nullptr);
  EXPECT_TRUE(kwl::Call(kwl::kFn<"audio_emitter_exists">, emitter).truthy());
  Run_ProcessDeferred();
  Instance_Destroy(plain);
  g_RunRoom->RemoveDestroyedInstances(true);
  EXPECT_FALSE(kwl::Call(kwl::kFn<"audio_emitter_exists">, emitter).truthy());
}

TEST_F(BlackRingTest, AHitCostsFiveRingsOrTwentyHealth) {
  struct Case {
    const char* what;
    int flag;
    double rings, hp;
    double ringsAfter, hpAfter;
    bool statSent, killed;
  };
  // Five or more rings pay the whole hit: 7 becomes 2 and 5 becomes 0, with health untouched. Four
  // rings are not spent in part; health falls from 100 to 80 instead. Health stops at zero, so 15
  // becomes 0 and not -5, and that kills. A set flag changes nothing.
  const Case cases[] = {
      {"rings absorb it", 0, 7, 100, 2, 100, false, false},
      {"exactly five rings", 0, 5, 30, 0, 30, false, false},
      {"four rings", 0, 4, 100, 4, 80, true, false},
      {"the last health", 0, 0, 15, 0, 0, true, true},
      {"relayed", 1, 0, 15, 0, 15, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    CInstance* p = Spawn(kCream, 300, 100);
    const game::stage::LocalPlayer local(p);
    local.rings = c.rings;
    local.hp = c.hp;
    // The hurt mark and the fade belong to other objects and would carry over from the case
    // before, so each case resets them.
    BlackRingRecords().wasHurt = false;
    Level().bloodFade = 0;
    Recorded().messages.clear();
    Recorded().calls.clear();
    Deliver({c.flag, kHit});
    EXPECT_EQ(N(local.rings), c.ringsAfter);
    EXPECT_EQ(N(local.hp), c.hpAfter);
    EXPECT_EQ(BlackRingRecords().wasHurt.value().truthy(), c.flag == 0);
    EXPECT_EQ(Sent(136).size(), c.statSent ? 1u : 0u);
    // The reported amount is the full 20 even where only 15 health was left to lose.
    if (c.statSent) { EXPECT_EQ(Sent(136)[0], (std::vector<int>{0, 136, 3, 20})); }
    EXPECT_EQ(N(Level().bloodFade), c.statSent ? 0.4 : 0);
    EXPECT_EQ(Calls("instakill"), c.killed ? 1 : 0);
    // The sound goes out for each unflagged hit, including those that rings absorb.
    EXPECT_EQ(Sent(108).size(), c.flag == 0 ? 1u : 0u);  // the sound, for the others
  }
  // No local player: nothing at all.
  ClearScene();
  game::global.player = kwl::Noone();
  Recorded().messages.clear();
  // Cleared first, since a mark left by an earlier hit would look like one made without a player.
  BlackRingRecords().wasHurt = false;
  Deliver({0, kHit});
  EXPECT_FALSE(BlackRingRecords().wasHurt.value().truthy());
  EXPECT_TRUE(Recorded().messages.empty());
}

}  // namespace
