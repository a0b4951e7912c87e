// Healing a remote player: who may heal whom, the bar, the steps of holding up
// that a heal takes, the sparkles and the two messages, the rings paid, and the
// heal achievements in and out of the room where none are granted.
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "../scene.h"
#include "../script_double.h"
#include "game/puppets/puppet.h"
#include "runtime/run/instance_create.h"
#include "runtime/value/instance.h"

namespace {

using namespace gametest;
using kwl::Value;

// The sparkle's object index and the id of the particle message are both 112, but they are
// separate numbers: Sparkles looks for instances, Sent(112) for messages.
constexpr int32_t kSparkle = 112, kTailsSprite = 844;
constexpr int kPatientNid = 9;

struct Bar : kwl::View {
  using View::View;
  Field<"progress"> progress{*this};
  Field<"visible"> visible{*this};
  Field<"image_index"> image_index{*this};
  Field<"depth"> depth{*this};
};

struct Healer : kwl::View {
  using View::View;
  Field<"rings"> rings{*this};
  Field<"hp"> hp{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"isLookingUp"> isLookingUp{*this};
};

struct HealRecords : kwl::View {
  HealRecords() : View(kwl::Place::Target(game::object::obj_achivements)) {}
  Field<"rHeals"> rHeals{*this};
  Field<"rHealPlayer"> rHealPlayer{*this};
  Field<"achivements"> achivements{*this};
  Field<"pelcoins"> pelcoins{*this};
  Field<"save"> save{*this};
  Field<"show"> show{*this};
};

RValue* Nothing(CInstance*, CInstance*, RValue* result, int, RValue**) { return result; }
RValue* RecordSave(CInstance*, CInstance*, RValue* result, int, RValue**) {
  // Goes into the same list as "show", so the test of the achievements can check their order.
  Recorded().calls.push_back("save");
  return result;
}
RValue* RecordShow(CInstance*, CInstance*, RValue* result, int, RValue**) {
  Recorded().calls.push_back("show");
  return result;
}

std::vector<std::vector<int>> Sent(int id) {
  std::vector<std::vector<int>> out;
  for (const auto& m : Recorded().messages)
    if (m.size() > 1 && m[1] == id) out.push_back(m);
  return out;
}

std::set<int> Sparkles() {
  // Instance ids in a set, so a sparkle that lives through several steps is counted once.
  std::set<int> ids;
  kwl::Frame frame("test", nullptr, nullptr);
  kwl::With(kwl::ObjectRef(kSparkle), [&](CInstance* i) {
    ids.insert(i->i_id);
    return true;
  });
  return ids;
}

class HealTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The revival script runs beside the heal in the puppet's end step: out of the way.
    m_revive = std::make_unique<ScriptDouble>("kwl_Script_scr_survivor_revive", &Nothing);
    game::global.playerControls = true;
    const HealRecords records;
    records.rHeals = 0;
    // -1 matches no player id used here, so the first heal always counts as a new player.
    records.rHealPlayer = -1;
    records.save = kwl::MethodOf(&RecordSave, nullptr);
    records.show = kwl::MethodOf(&RecordShow, nullptr);
  }
  void TearDown() override {
    m_revive.reset();
    SceneTest::TearDown();
  }

  // A remote survivor standing at x, as the network client and its own draw
  // leave it: its id, health and sprite (its collision shape).
  static CInstance* Patient(double x, int nid = kPatientNid, double hp = 50) {
    CInstance* i =
        Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, float(x), float(kStanding));
    kwl::Frame frame("test", i, i);
    const game::Puppet p(i);
    p.character = 2;
    p.exeCharacter = -1;
    p.master_id = nid;
    p.hp = hp;
    p.sprite_index = kwl::SpriteRef(kTailsSprite);
    return i;
  }
  static Bar BarOf(CInstance* puppet) {
    // Needs healObj to name a live bar. The test that sets it to noone puts it back before it
    // calls this again.
    return Bar(kwl::Place::Of(game::Puppet(puppet).healObj.value()));
  }
  Healer Local() const { return Healer(player()); }
  // Holds up for `steps` steps and lets go; the sparkles seen meanwhile.
  std::set<int> HoldUp(int steps) {
    std::set<int> seen;
    Hold(kKeyUp);
    for (int s = 0; s < steps; ++s) {
      Step();
      // Collected after each step, because a sparkle may be gone before the hold ends.
      for (int id : Sparkles()) seen.insert(id);
    }
    Release(kKeyUp);
    return seen;
  }
  // The heal script run once by this puppet, as its end step runs it.
  static void HealBy(CInstance* puppet) {
    kwl::Frame frame("test", puppet, puppet);
    kwl::Script("kwl_Script_scr_survivor_heal")();
  }

  std::unique_ptr<ScriptDouble> m_revive;
};

// A message 112 at the patient's place with the healer's rings; 111 for the patient.
std::vector<int> ParticleAt(int x, int y, int rings) {
  // The values go out as 16-bit numbers in the order x, y, rings.
  std::vector<int> m = {1, 112};
  for (int v : {x, y, rings})
    for (int b : U16(v)) m.push_back(b);
  return m;
}
std::vector<int> HealOf(int nid, int rings) {
  // The rings are those before the payment: a healer with 25 sends 25 and keeps 15.
  std::vector<int> m = {1, 111};
  for (int v : {nid, rings})
    for (int b : U16(v)) m.push_back(b);
  return m;
}

// Each step adds 0.016 to the bar, so 62 steps reach 0.992 and the 63rd passes 1. Sparkles come on
// steps 1, 21, 41 and 61, which gives 1 after 20 steps, 2 after 21 and 4 for a whole heal. On step
// 64 a healer with 15 rings left begins again, with a fifth sparkle and a bar of 0.016.
TEST_F(HealTest, HoldingUpOnAnInjuredSurvivorHealsItIn63Steps) {
  struct Case {
    const char* what;
    double rings;
    int steps;
    int particles, heals;
    double ringsAfter, progressAfter;
  };
  const Case cases[] = {
      {"63 steps with exactly 10 rings", 10, 63, 4, 1, 0, 0},
      {"62 steps and let go", 10, 62, 4, 0, 10, 0},
      {"63 steps with 25 rings", 25, 63, 4, 1, 15, 0},
      {"a step past the heal starts the next", 25, 64, 5, 1, 15, 0.016},
      {"20 steps", 10, 20, 1, 0, 10, 0},
      {"21 steps", 10, 21, 2, 0, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    StandOnFloor(kTails, 500);
    CInstance* patient = Patient(500);
    Local().rings = c.rings;
    Recorded() = NetRecord();
    const std::set<int> sparkles = HoldUp(c.steps);
    EXPECT_EQ(Sent(112).size(), size_t(c.particles));
    EXPECT_EQ(sparkles.size(), size_t(c.particles));
    EXPECT_EQ(Sent(111), c.heals == 1 ? std::vector<std::vector<int>>{HealOf(kPatientNid, int(c.rings))}
                                      : std::vector<std::vector<int>>{});
    // An assertion, because the next line reads the first message.
    ASSERT_FALSE(Sent(112).empty());
    EXPECT_EQ(Sent(112)[0], ParticleAt(500, int(kStanding), int(c.rings)));
    EXPECT_EQ(Num(Local().rings), c.ringsAfter);
    // The step after letting go: the bar empty, shown while the healer still
    // has the rings for a heal.
    if (c.progressAfter == 0) {
      // The bar is emptied by the first step without the key, not by the release itself.
      Step();
      EXPECT_EQ(Num(BarOf(patient).progress), 0);
      // Another heal costs 10 rings, so the bar stays visible at 15 and disappears at 0.
      EXPECT_EQ(BarOf(patient).visible.value().truthy(), c.ringsAfter >= 10);
    } else {
      EXPECT_NEAR(Num(BarOf(patient).progress), c.progressAfter, 1e-9);
    }
    // The patient's own health is its client's business.
    EXPECT_EQ(Num(game::Puppet(patient).hp), 50);
  }
}

// Every pause lasts one step and breaks exactly one condition: the key, the place or the controls.
// In the last two the key is held, so it cannot be what empties the bar.
TEST_F(HealTest, ABreakInTheHoldStartsTheHealAgain) {
  struct Case {
    const char* what;
    std::function<void(CInstance*)> pause;  // for one step
  };
  const Case cases[] = {
      {"letting go of up", [this](CInstance*) { Step(); }},
      {"walking off the patient",
       [this](CInstance* patient) {
         // The patient is moved instead of the healer, which leaves the healer's own state as it
         // was.
         game::Puppet(patient).x = 900;
         Hold(kKeyUp);
         Step();
         Release(kKeyUp);
         game::Puppet(patient).x = 500;
       }},
      {"losing control",
       [this](CInstance*) {
         game::global.playerControls = false;
         Hold(kKeyUp);
         Step();
         Release(kKeyUp);
         game::global.playerControls = true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    StandOnFloor(kTails, 500);
    CInstance* patient = Patient(500);
    Local().rings = 10;
    Recorded() = NetRecord();
    // 30 steps give the sparkles of steps 1 and 21 and a bar of 0.48. If the break did not empty
    // it, the next heal would come about 30 steps early.
    HoldUp(30);
    EXPECT_EQ(Sent(112).size(), 2u);
    c.pause(patient);
    EXPECT_EQ(Num(BarOf(patient).progress), 0);
    // The next hold sends a sparkle at once, and needs 63 steps again.
    HoldUp(1);
    EXPECT_EQ(Sent(112).size(), 3u);
    HoldUp(61);
    EXPECT_TRUE(Sent(111).empty());
    HoldUp(1);
    EXPECT_EQ(Sent(111).size(), 1u);
    EXPECT_EQ(Num(Local().rings), 0);
  }
}

TEST_F(HealTest, WhoCannotHealOrBeHealed) {
  struct Case {
    const char* what;
    Character healer;
    double rings, patientHp;
    std::function<void(const Healer&, const game::Puppet&)> set;
    // A starting value of 0.5 tells two kinds of refusal apart: when the patient or the rings do
    // not qualify the bar is emptied, but an unfit healer leaves it untouched.
    double progressAfter;  // from 0.5: kept while the killer side or a downed healer holds up
  };
  auto none = [](const Healer&, const game::Puppet&) {};
  const Case cases[] = {
      {"9 rings", kTails, 9, 50, none, 0},
      {"a patient at full health", kTails, 10, 100, none, 0},
      {"a patient down", kTails, 10, 0, none, 0},
      {"a demon patient", kTails, 10, 50, [](auto&, auto& p) { p.revivalTimes = 2; }, 0},
      {"the killer's puppet", kTails, 10, 50, [](auto&, auto& p) { p.character = 0; }, 0},
      {"the killer as healer", kExe, 10, 50, none, 0.5},
      {"a demon healer", kTails, 10, 50, [](auto& h, auto&) { h.revivalTimes = 2; }, 0.5},
      {"a downed healer", kTails, 10, 50, [](auto& h, auto&) { h.hp = 0; }, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    StandOnFloor(c.healer, 500);
    CInstance* patient = Patient(500, kPatientNid, c.patientHp);
    Local().rings = c.rings;
    // Applied after the defaults, so a case can override the character, hit points or revivalTimes
    // given before.
    c.set(Local(), game::Puppet(patient));
    BarOf(patient).progress = 0.5;
    Recorded() = NetRecord();
    HoldUp(2);
    EXPECT_TRUE(Recorded().messages.empty());
    EXPECT_FALSE(BarOf(patient).visible.value().truthy());
    EXPECT_EQ(Num(BarOf(patient).progress), c.progressAfter);
    EXPECT_TRUE(Sparkles().empty());
  }
}

// Three situations without a heal follow one another on the same patient: no key held, no bar, and
// no local player. The later ones reuse the state the earlier ones leave behind.
TEST_F(HealTest, StandingOnThePatientWithoutHoldingUpShowsAnEmptyBar) {
  StandOnFloor(kTails, 500);
  CInstance* patient = Patient(500);
  Local().rings = 10;
  Step(3);
  EXPECT_TRUE(BarOf(patient).visible.value().truthy());
  EXPECT_EQ(Num(BarOf(patient).progress), 0);
  EXPECT_EQ(Num(BarOf(patient).image_index), 0);
  EXPECT_EQ(Num(BarOf(patient).depth), -144);
  EXPECT_TRUE(Recorded().messages.empty());
  // Off the patient the bar is hidden again.
  game::Puppet(patient).x = 900;
  Step();
  EXPECT_FALSE(BarOf(patient).visible.value().truthy());
  // A puppet without a bar: nothing happens.
  game::Puppet(patient).x = 500;
  // Kept so the bar can be attached again; the last check reads its progress through the puppet.
  const Value bar = game::Puppet(patient).healObj.value();
  game::Puppet(patient).healObj = kwl::Noone();
  HoldUp(2);
  EXPECT_TRUE(Recorded().messages.empty());
  // No local player: nothing happens either.
  game::Puppet(patient).healObj = bar;
  // Set by hand because HealBy runs the script without a step, so no key handling would set it.
  Local().isLookingUp = true;
  const Value local = game::global.player.value();
  // The local player is missing only while the script runs and is restored before anything else
  // needs it.
  game::global.player = kwl::Noone();
  HealBy(patient);
  game::global.player = local;
  EXPECT_TRUE(Recorded().messages.empty());
  EXPECT_EQ(Num(BarOf(patient).progress), 0);
}

// A heal counts only when its patient differs from the one healed last, so A twice gives 1 and A,
// B, A gives 3. A count of 2 grants entry 17 to any healer, and a count of 3 grants entry 30 to
// cream. Each new grant pays 100 pelcoins; an owned one pays nothing. In room 6 the counting goes
// on but nothing is granted.
TEST_F(HealTest, HealingDifferentPlayersEarnsTheHealAchievements) {
  constexpr int A = 9, B = 11;
  struct Case {
    const char* what;
    std::vector<int> healed;
    Character healer;
    int32_t room;  // 0: the scene's own
    std::vector<int> owned;
    double heals, coins;
    bool first, cream;
  };
  const Case cases[] = {
      {"A twice", {A, A}, kTails, 0, {}, 1, 0, false, false},
      {"A then B", {A, B}, kTails, 0, {}, 2, 100, true, false},
      {"A, B, A", {A, B, A}, kTails, 0, {}, 3, 100, true, false},
      {"A, B, A as cream", {A, B, A}, kCream, 0, {}, 3, 200, true, true},
      {"A, B as cream", {A, B}, kCream, 0, {}, 2, 100, true, false},
      {"A, B, A as cream, both owned", {A, B, A}, kCream, 0, {17, 30}, 3, 0, true, true},
      {"A, B, A as cream in room 6", {A, B, A}, kCream, 6, {}, 3, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    StandOnFloor(c.healer, 500);
    const HealRecords records;
    records.rHeals = 0;
    records.rHealPlayer = -1;
    records.pelcoins = 0;
    // 40 entries, all false, so that 17 and 30 both exist and start out not owned.
    Value table = kwl::Call(kwl::kFn<"array_create">, 40, false);
    for (int k : c.owned) kwl::array_set(table, k, Value(true));
    records.achivements = table;
    // Both stand at the same place. That does no harm, because HealBy runs the script for one
    // chosen puppet only.
    CInstance* patients[] = {Patient(500, A), Patient(500, B)};
    // Enough for the longest case, three heals at 10 rings each.
    Local().rings = 100;
    Local().isLookingUp = true;
    Recorded() = NetRecord();
    const int32_t room = g_CurrentRoomIndex;
    // The room number is changed only around the heals and put back before the checks, so the next
    // ClearScene runs in the scene's own room.
    if (c.room != 0) g_CurrentRoomIndex = c.room;
    for (int nid : c.healed) {
      CInstance* patient = patients[nid == A ? 0 : 1];
      // One call adds 0.016 and takes the bar past 1, so each HealBy is a complete heal.
      BarOf(patient).progress = 0.995;
      HealBy(patient);
    }
    g_CurrentRoomIndex = room;
    EXPECT_EQ(Sent(111).size(), c.healed.size());
    EXPECT_EQ(Num(records.rHeals), c.heals);
    EXPECT_EQ(Num(records.rHealPlayer), c.healed.back());
    EXPECT_EQ(Num(records.pelcoins), c.coins);
    EXPECT_EQ(kwl::array_get(records.achivements.value(), 17).truthy(), c.first);
    EXPECT_EQ(kwl::array_get(records.achivements.value(), 30).truthy(), c.cream);
    // Each grant is saved, then shown.
    std::vector<std::string> calls;
    for (const std::string& call : Recorded().calls)
      if (call == "save" || call == "show") calls.push_back(call);
    std::vector<std::string> expected;
    // With 100 pelcoins a grant, the expected coins also give the number of save and show pairs:
    // 200 means two.
    for (int g = 0; g < int(c.coins / 100); ++g) expected.insert(expected.end(), {"save", "show"});
    EXPECT_EQ(calls, expected);
  }
}

}  // namespace
