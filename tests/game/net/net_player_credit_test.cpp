// The local player credited with an event (88): the currency, the record's
// counters and the achievements each kind reaches; other players' credits, the
// joke map and unlisted kinds change nothing; every unlock reaches the file.
#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/achievements/achievements.h"
#include "game/net/net_fixture.h"
#include "runtime/value/function_registry.h"

namespace {

using gametest::NetTest;
using kwl::Value;

constexpr int kLocalId = 7;
// The room index the joke-map test puts in g_CurrentRoomIndex while it delivers a credit.
constexpr int kFartzone = 6;
constexpr int kStunSound = 202;

// A live view of the achievements object: tests write the starting state through it and read back
// what a delivered credit changed.
struct Record : kwl::View {
  Record() : View(kwl::Place::Target(game::achievements::obj_achivements)) {}
  Field<"pelcoins"> pelcoins{*this};
  Field<"exeKills"> exeKills{*this};
  Field<"stunnedExe"> stunnedExe{*this};
  Field<"rExeAmyHits"> rExeAmyHits{*this};
  Field<"rDemonKills"> rDemonKills{*this};
  Field<"rSallyShield"> rSallyShield{*this};
  Field<"rShockwave"> rShockwave{*this};
  Field<"rUpper"> rUpper{*this};
  Field<"rChaosDash"> rChaosDash{*this};
  Field<"rAmyStuns"> rAmyStuns{*this};
  Field<"rUsedClone"> rUsedClone{*this};
  Field<"rExeInvis"> rExeInvis{*this};
  Field<"demonLast"> demonLast{*this};
  Field<"achivements"> achivements{*this};
  Field<"alarm"> alarm{*this};
};

struct Global : kwl::View {
  Global() : View(kwl::Place::Global()) {}
  Field<"character"> character{*this};
};

double N(const Value& v) { return v.num().real(); }

// A static list because RecordSound is a plain function with no fixture to write to. SetUp and
// each table case clear it.
std::vector<int>& Sounds() {
  static std::vector<int> sounds;
  return sounds;
}
// Stands in for audio_play_sound: it keeps the sound's index in call order and leaves the result
// untouched.
void RecordSound(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc > 0) Sounds().push_back(int(RValue_ToReal(&args[0])));
}

class PlayerCreditTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Client().state = game::client_state::kMatch;
    Client().nid = kLocalId;
    const char* found = nullptr;
    int32_t argc = 0;
    // The original function must be read before the replacement goes in, or m_play would hold
    // RecordSound and TearDown could not restore the real one.
    Function_GetBuiltin(Function_FindBuiltin("audio_play_sound"), &found, &m_play, &argc);
    Function_Replace("audio_play_sound", &RecordSound);
    Sounds().clear();
  }
  void TearDown() override {
    Function_Replace("audio_play_sound", m_play);
    NetTest::TearDown();
  }
  // Message 88 crediting `id` with `kind` (and the value byte when given).
  bool Credit(int kind, int id = kLocalId, int value = -1) {
    std::vector<uint8_t> message = Join({{0, 88}, U16(id), {uint8_t(kind)}});
    // A negative value leaves the byte off, so a credit without one is five bytes long: flag, 88,
    // two for the id and the kind.
    if (value >= 0) message.push_back(uint8_t(value));
    return Deliver(message);
  }
  // Slots 0 to 49 that are set, the same range the table test clears before each case.
  static std::set<int> Unlocked() {
    std::set<int> out;
    for (int i = 0; i < 50; ++i)
      if (Record().achivements[i]) out.insert(i);
    return out;
  }
  // Reads the record back from disk, not from the live object. A decoding failure is reported with
  // its error but does not stop the test.
  game::achievements::Record Saved() const {
    std::ifstream in(m_session.SaveArea() + "/3.bin", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    game::achievements::Record saved;
    std::string error;
    EXPECT_TRUE(game::achievements::DecodeRecord(bytes.str(), &saved, &error)) << error;
    return saved;
  }
  BuiltinFn m_play = nullptr;
};

TEST_F(PlayerCreditTest, EachKindPaysCountsAndGrantsWhatItReaches) {
  struct Case {
    const char* name;
    std::function<void()> before;
    std::vector<int> kinds;  // delivered in order
    int value;               // kind 2's byte
    // Written as the event's own pay plus each achievement's reward: the third kill is 2 + 25,
    // while a kill that also grants 34 and 37 is 2 + 100 + 100.
    double coins;            // gained
    std::set<int> granted;
    std::function<void()> after;
  };
  // The lambdas below hold this view by reference and run inside the loop, so each "before"
  // applies after the reset.
  const Record r;
  const Case cases[] = {
      {"third kill", [&] { r.exeKills = 2; }, {0}, -1, 2 + 25, {12}, [&] { EXPECT_EQ(kwl::Num(r.exeKills), 3); }},
      {"tenth kill, the third held", [&] { r.exeKills = 9; r.achivements[12] = true; }, {0}, -1, 2 + 50, {13},
       nullptr},
      {"kill just after a clone swap while unseen", [&] { r.rUsedClone = true; r.rExeInvis = true; }, {0}, -1,
       2 + 100 + 100, {34, 37}, nullptr},
      {"fifth stun", [&] { r.stunnedExe = 4; }, {1}, -1, 1 + 100, {9}, nullptr},
      {"stun value 8", nullptr, {2}, 8, 1 + 75, {22}, [&] { EXPECT_EQ(kwl::Num(r.stunnedExe), 1); }},
      {"stun value 60", nullptr, {2}, 60, 1 + 100, {23}, [&] { EXPECT_EQ(kwl::Num(r.stunnedExe), 0); }},
      {"stun value 11", nullptr, {2}, 11, 1, {}, [&] { EXPECT_EQ(kwl::Num(r.stunnedExe), 0); }},
      {"fifth hit on amy", [&] { r.rExeAmyHits = 4; }, {3}, -1, 100, {29}, nullptr},
      {"first demon kill", nullptr, {4}, -1, 25, {7}, [&] { EXPECT_EQ(kwl::Num(r.rDemonKills), 1); }},
      {"demon kill soon after rising", [&] { r.demonLast = true; }, {4}, -1, 125 + 25, {7, 8}, nullptr},
      {"second demon kill as cream", [&] { Global().character = 5; r.rDemonKills = 1; }, {4}, -1, 75 + 25, {7, 31},
       nullptr},
      {"second demon kill as tails", [&] { Global().character = 1; r.rDemonKills = 1; }, {4}, -1, 25, {7}, nullptr},
      {"two shields", nullptr, {5, 5}, -1, 100, {33}, nullptr},
      {"two shockwaves", nullptr, {7, 7}, -1, 100, {36}, nullptr},
      {"two uppercuts of the first kind", nullptr, {8, 8}, -1, 100, {25},
       [&] { EXPECT_EQ(N(Value(r.alarm[7].value())), 60); }},
      {"two uppercuts of the second kind", nullptr, {9, 9}, -1, 75, {24}, nullptr},
      {"two dashes", nullptr, {10, 10}, -1, 100, {35}, nullptr},
      {"amy's stun", nullptr, {11}, -1, 0, {}, [&] { EXPECT_EQ(kwl::Num(r.rAmyStuns), 1); }},
      {"unlisted kinds", nullptr, {6, 12, 255}, -1, 0, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one record, so all they touch is reset first; an achievement left set would
    // not pay again, as the tenth-kill case shows with 12.
    for (int i = 0; i < 50; ++i) r.achivements[i] = false;
    r.exeKills = 0;
    r.stunnedExe = 0;
    r.rExeAmyHits = 0;
    r.rDemonKills = 0;
    r.rSallyShield = 0;
    r.rShockwave = 0;
    r.rUpper = 0;
    r.rChaosDash = 0;
    r.rAmyStuns = 0;
    r.rUsedClone = false;
    r.rExeInvis = false;
    r.demonLast = false;
    r.pelcoins = 1000;
    Global().character = 0;
    Sounds().clear();
    if (c.before) c.before();
    // Taken after "before", so an achievement the case starts with is expected to stay without
    // counting as granted.
    const std::set<int> held = Unlocked();
    // Only kind 2 carries the value byte. Two equal kinds in a row reach a threshold of two, as
    // with the shields.
    for (int kind : c.kinds) EXPECT_FALSE(Credit(kind, kLocalId, kind == 2 ? c.value : -1));
    EXPECT_EQ(kwl::Num(r.pelcoins), 1000 + c.coins);
    std::set<int> expected = held;
    expected.insert(c.granted.begin(), c.granted.end());
    EXPECT_EQ(Unlocked(), expected);
    // The stun credit has its own sound; each grant plays the pop-up's.
    EXPECT_EQ(std::count(Sounds().begin(), Sounds().end(), kStunSound), c.kinds[0] == 2 ? 1 : 0);
    // What is left after the stun sounds must match the grants one for one: a demon kill granting
    // 7 and 8 plays two.
    EXPECT_EQ(Sounds().size() - size_t(std::count(Sounds().begin(), Sounds().end(), kStunSound)), c.granted.size());
    if (c.after) c.after();
  }
}

}  // namespace

namespace {

TEST_F(PlayerCreditTest, OnlyTheNamedPlayerIsCreditedAndTheJokeMapGrantsNothing) {
  const Record r;
  r.exeKills = 2;
  r.pelcoins = 0;
  // Addressed to player 8 while the client is 7, so the kill count stays at 2 and no coins arrive.
  EXPECT_FALSE(Credit(0, kLocalId + 1));
  EXPECT_EQ(kwl::Num(r.exeKills), 2);
  EXPECT_EQ(kwl::Num(r.pelcoins), 0);
  const int32_t scene = g_CurrentRoomIndex;
  g_CurrentRoomIndex = kFartzone;
  EXPECT_FALSE(Credit(0));
  // Put back before the checks. On the joke map the third kill still counts and pays its 2, but
  // achievement 12 and its 25 are withheld.
  g_CurrentRoomIndex = scene;
  EXPECT_EQ(kwl::Num(r.exeKills), 3);
  EXPECT_EQ(kwl::Num(r.pelcoins), 2);
  EXPECT_TRUE(Unlocked().empty());
}

TEST_F(PlayerCreditTest, TheUpperWindowClosesWithItsAlarm) {
  const Record r;
  EXPECT_FALSE(Credit(8));
  // The window's alarm runs out before the second one.
  for (int f = 0; f < 61; ++f) Run_Frame();
  // The first uppercut's count is gone, so the next one makes 1 instead of 2 and achievement 25
  // stays locked, unlike the two in a row in the table.
  EXPECT_EQ(kwl::Num(r.rUpper), 0);
  EXPECT_FALSE(Credit(8));
  EXPECT_EQ(kwl::Num(r.rUpper), 1);
  EXPECT_FALSE(r.achivements[25]);
}

// A grant from an event that does not save by itself still reaches the file.
TEST_F(PlayerCreditTest, AnUnlockIsSavedWithItsReward) {
  const Record r;
  // One short of the fifth hit, so this single credit grants 29.
  r.rExeAmyHits = 4;
  r.pelcoins = 10;
  EXPECT_FALSE(Credit(3));
  const game::achievements::Record saved = Saved();
  EXPECT_TRUE(saved.achievements[29]);
  // The 10 held plus the reward of 100: the file must be written after the reward is paid, not
  // just after the unlock.
  EXPECT_EQ(saved.pelcoins, 110);
}

}  // namespace
