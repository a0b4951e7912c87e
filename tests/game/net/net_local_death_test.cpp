// Damage and death from the server: a hit on the local player (41), the
// countdown over a dead player (36), the dead local player rising as a demon or
// staying dead (37). The flag byte, a missing player and an id of no player
// leave everything alone.
#include <string>
#include <vector>

#include "game/net/net_fixture.h"
#include "game/script_double.h"

namespace {

using gametest::NetTest;
using gametest::ScriptDouble;
using kwl::Value;

// The tests here feed raw message bytes to the reliable dispatch through Deliver, then compare
// instance variables, globals and the script calls that Record notes down. SetUp puts the client
// into a match under player number 4, and MakeLocal both creates the local player and names it in
// the game's globals, so it has to run before a message meant to change that player. The view
// types reach the instances' variables by name, on whichever instance or object they are bound to.
// The call list is one static shared by all the tests, so it is emptied before each test and again
// inside loops that expect an exact list.
constexpr int32_t kDeathLocalPlayer = 272, kDeathInterior = 62, kDeathAchievements = 5, kDemonIndicator = 55, kKiller = 78;
// SetUp gives this number to the client, so a message naming 4 means the local player. The puppets
// use 9 and 3, and 77 belongs to nobody.
constexpr int kDeathLocalNid = 4;
constexpr double kRed = 255, kWhite = 16777215;

// One view serves several kinds of instance: the local player, puppets, the interior and the
// killer. A field is only worth reading on an instance that carries that variable.
struct DeathLocal : kwl::View {
  using View::View;
  Field<"hp"> hp{*this};
  Field<"isDead"> isDead{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"reviveObj"> reviveObj{*this};
  Field<"hurttime"> hurttime{*this};
  Field<"deadTimer"> deadTimer{*this};
  Field<"deadColor"> deadColor{*this};
  Field<"master_id"> master_id{*this};
  Field<"show"> show{*this};
  Field<"attackTimer"> attackTimer{*this};
  Field<"flyTimer"> flyTimer{*this};
  Field<"glideTimer"> glideTimer{*this};
  Field<"djumpRecharge"> djumpRecharge{*this};
  Field<"trackerRecharge"> trackerRecharge{*this};
  // The field's text is the variable's name at run time, so this spelling has to stay equal to the
  // strings in the timer tables below.
  Field<"shieldRechrage"> shieldRechrage{*this};
  Field<"hjumpTimer"> hjumpTimer{*this};
  Field<"dashTimer"> dashTimer{*this};
  Field<"ringsTimer"> ringsTimer{*this};
  Field<"shieldTimer"> shieldTimer{*this};
};

struct Window : kwl::View {
  Window() : View(kwl::Place::Target(kDeathAchievements)) {}
  Field<"alarm"> alarm{*this};
  Field<"demonLast"> demonLast{*this};
};

struct DeathUnlockables : kwl::View {
  DeathUnlockables() : View(kwl::Place::Target(game::object::obj_unlockables)) {}
  Field<"palettes"> palettes{*this};
};

double DeathNum(const Value& v) { return v.num().real(); }
// Takes a view's field and reads it at the moment of the call, so a check after Deliver sees the
// new number. Plain values go to the overload above, which wins for an exact match.
template <class F>
double DeathNum(const F& field) {
  return Value(field.value()).num().real();
}

// The list is built on first use and outlives each test, so entries stay until someone clears it.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
// A double that records its name and its arguments as numbers.
template <const char* kName>
RValue* Record(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  kwl::Frame frame(__func__, self, other);
  std::string call = kName;
  // Undefined arguments become "u" instead of being converted, and numbers lose their fraction.
  // The arguments 20, -3, 4 and three undefined ones give "hurt 20 -3 4 u u u".
  for (int k = 0; k < argc; ++k) {
    call += ' ';
    call += RValue_Kind(args[k]) == VALUE_UNDEFINED ? "u" : std::to_string(int(RValue_ToReal(args[k])));
  }
  Calls().push_back(call);
  return result;
}
// These are named arrays because a string literal cannot be a template argument, while an array
// with static storage can.
constexpr char kHurt[] = "hurt", kEffect[] = "effect", kPalette[] = "palette";

class LocalDeathTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Client().state = game::client_state::kMatch;
    Client().nid = kDeathLocalNid;
    Calls().clear();
  }
  // The player stands at (50, 60), which the effect's expected position depends on. The character
  // number chooses which abilities a rise makes ready.
  static CInstance* MakeLocal(int character) {
    CInstance* i = Instance_CreateDepth(kDeathLocalPlayer, 0, nullptr, nullptr, 50, 60);
    game::global.player = Value(double(i->i_id));
    game::global.character = character;
    return i;
  }
  static CInstance* MakePuppet(double nid) {
    CInstance* i = Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, 0, 0);
    DeathLocal(i).master_id = nid;
    return i;
  }
  static int Count(int32_t object) {
    return int(kwl::Call(kwl::kFn<"instance_number">, kwl::ObjectRef(object)).num().real());
  }
};

// The first byte is the relay flag and the second the message id. The byte 253, written as
// uint8_t(-3), must arrive at the script as -3, so that field is read as signed.
TEST_F(LocalDeathTest, AHitReachesTheHurtScriptUnlessRelayed) {
  ScriptDouble hurt("kwl_Script_scr_player_hurt", &Record<kHurt>);
  EXPECT_FALSE(Deliver({1, 41, 20, uint8_t(-3), 4}));
  EXPECT_TRUE(Calls().empty());
  EXPECT_FALSE(Deliver({0, 41, 20, uint8_t(-3), 4}));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"hurt 20 -3 4 u u u"}));
}

TEST_F(LocalDeathTest, TheCountdownGoesToTheNamedPlayerInItsColour) {
  CInstance* local = MakeLocal(2);
  CInstance* first = MakePuppet(9);
  CInstance* second = MakePuppet(9);
  CInstance* other = MakePuppet(3);
  // A start value of -1 differs from each countdown sent below (25, 12 and 5), so an untouched
  // player can be told from a changed one.
  for (CInstance* i : {local, first, second, other}) DeathLocal(i).deadTimer = -1;
  // After the flag and the id come a colour byte, the player's number with its low byte first, and
  // the countdown. The colour byte 7 gives red here, and 0 gives white further down.
  EXPECT_FALSE(Deliver(Join({{0, 36, 7}, U16(9), {25}})));
  // Only the first puppet of that player the walk meets.
  CInstance* taken = DeathNum(DeathLocal(first).deadTimer) == 25 ? first : second;
  // Either puppet of player 9 may be met first, so the test follows the one that holds 25. Had
  // neither taken it, the second would be picked and this check would fail.
  EXPECT_EQ(DeathNum(DeathLocal(taken).deadTimer), 25);
  EXPECT_EQ(DeathNum(DeathLocal(taken).deadColor), kRed);
  EXPECT_EQ(DeathNum(DeathLocal(taken == first ? second : first).deadTimer), -1);
  EXPECT_EQ(DeathNum(DeathLocal(other).deadTimer), -1);
  EXPECT_EQ(DeathNum(DeathLocal(local).deadTimer), -1);
  EXPECT_FALSE(Deliver(Join({{1, 36, 0}, U16(kDeathLocalNid), {12}})));  // the flag is not tested
  EXPECT_EQ(DeathNum(DeathLocal(local).deadTimer), 12);
  EXPECT_EQ(DeathNum(DeathLocal(local).deadColor), kWhite);
  // An id of no player, and the local player gone: nothing.
  EXPECT_FALSE(Deliver(Join({{0, 36, 1}, U16(77), {5}})));
  // The global still holds the destroyed player's id, so the next message meets an id without an
  // instance, not an empty one.
  kwl::Call(kwl::kFn<"instance_destroy">, Value(double(local->i_id)));
  EXPECT_FALSE(Deliver(Join({{0, 36, 1}, U16(kDeathLocalNid), {5}})));
  for (CInstance* i : {first, second, other}) EXPECT_NE(DeathNum(DeathLocal(i).deadTimer), 5);
}

// The last byte of message 37 decides the outcome: 0 stays dead, 1 rises. Staying dead replaces
// the countdown of 9 with 31 and still counts a revival; revivalTimes is not set here, so the
// expected 1 also rests on a new player's start value.
TEST_F(LocalDeathTest, StayingDeadFixesTheCountdown) {
  CInstance* local = MakeLocal(3);
  DeathLocal(local).deadTimer = 9;
  EXPECT_FALSE(Deliver({1, 37, 0}));  // relayed: ignored
  EXPECT_EQ(DeathNum(DeathLocal(local).deadTimer), 9);
  EXPECT_FALSE(Deliver({0, 37, 0}));
  EXPECT_EQ(DeathNum(DeathLocal(local).deadTimer), 31);
  EXPECT_EQ(DeathNum(DeathLocal(local).revivalTimes), 1);
  EXPECT_EQ(Count(kDemonIndicator), 0);
}

TEST_F(LocalDeathTest, ADemonRisesWithItsCharactersAbilitiesReady) {
  ScriptDouble effect("kwl_Script_net_quick_effect", &Record<kEffect>);
  ScriptDouble palette("kwl_Script_net_send_palette", &Record<kPalette>);
  struct Case {
    int character;
    std::vector<std::pair<const char*, double>> timers;  // after the rise; the rest keep 55
  };
  // Each row lists only the timers its character's rise changes. For character 1, attackTimer goes
  // from 55 to 0 and flyTimer to -420 while the other eight stay at 55; character 0 changes none.
  const Case cases[] = {
      {1, {{"attackTimer", 0}, {"flyTimer", -420}}},
      {2, {{"attackTimer", 0}, {"glideTimer", 0}}},
      {3, {{"djumpRecharge", 0}, {"trackerRecharge", 0}, {"shieldRechrage", 0}}},
      {4, {{"attackTimer", 0}, {"hjumpTimer", 0}}},
      {5, {{"flyTimer", 0}, {"dashTimer", 0}, {"ringsTimer", 0}}},
      {6, {{"attackTimer", 0}, {"shieldTimer", 0}, {"shieldRechrage", 0}}},
      {0, {}},
  };
  // A timer used in the table must also be listed here, or its expected value would never be
  // compared.
  const char* names[] = {"attackTimer", "flyTimer", "glideTimer", "djumpRecharge", "trackerRecharge",
                         "shieldRechrage", "hjumpTimer", "dashTimer", "ringsTimer", "shieldTimer"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.character);
    Calls().clear();
    CInstance* local = MakeLocal(c.character);
    const DeathLocal p(local);
    for (const char* name : names) kwl::Call(kwl::kFn<"variable_instance_set">, Value(double(local->i_id)), name, 55);
    p.hp = 0;
    p.isDead = true;
    p.revivalTimes = 1;
    // The marker's id is kept before the message, because the rise overwrites reviveObj with -4
    // and the old instance could no longer be looked up.
    const Value marker = p.reviveObj.value();
    const bool hadMarker = kwl::instance_exists(marker);
    CInstance* interior = Instance_CreateDepth(kDeathInterior, 0, nullptr, nullptr, 0, 0);
    DeathLocal(interior).show = false;
    game::global.cameraMode = 3;
    Window().demonLast = false;
    // Indicators from earlier rows are not removed, so the check is for one more than before, not
    // for a fixed count.
    const int indicators = Count(kDemonIndicator);
    EXPECT_FALSE(Deliver({0, 37, 1}));
    for (const char* name : names) {
      double expected = 55;
      for (const auto& [timer, value] : c.timers)
        if (std::string(timer) == name) expected = value;
      EXPECT_EQ(kwl::Call(kwl::kFn<"variable_instance_get">, Value(double(local->i_id)), name).num().real(), expected)
          << name;
    }
    EXPECT_EQ(DeathNum(p.hp), 100);
    EXPECT_FALSE(Value(p.isDead.value()).truthy());
    EXPECT_EQ(DeathNum(p.revivalTimes), 2);
    EXPECT_EQ(DeathNum(p.hurttime), 120);
    EXPECT_EQ(DeathNum(p.reviveObj), -4);
    if (hadMarker) { EXPECT_FALSE(kwl::instance_exists(marker)); }
    EXPECT_TRUE(Value(DeathLocal(interior).show.value()).truthy());
    EXPECT_EQ(Count(kDemonIndicator), indicators + 1);
    EXPECT_EQ(game::global.cameraMode.num().real(), 0);
    EXPECT_EQ(DeathNum(Value(Window().alarm[1].value())), 300);
    EXPECT_TRUE(Value(Window().demonLast.value()).truthy());
    // The list is compared in order, so the effect has to come before the palette. Its position is
    // the player's x of 50 and 32 below the player's y: 60 + 32 = 92.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"effect 50 92 771 0 1 0 0 2", "palette"}));
    kwl::Call(kwl::kFn<"instance_destroy">, Value(double(local->i_id)));
    kwl::Call(kwl::kFn<"instance_destroy">, Value(double(interior->i_id)));
  }
}

TEST_F(LocalDeathTest, ADemonWithoutAMarkerOrAPlayer) {
  // No local player: nothing at all.
  game::global.player = kwl::Noone();
  EXPECT_FALSE(Deliver({0, 37, 1}));
  EXPECT_EQ(Count(kDemonIndicator), 0);
  // A marker already gone stays -4, nothing else destroyed.
  CInstance* local = MakeLocal(2);
  kwl::Call(kwl::kFn<"instance_destroy">, DeathLocal(local).reviveObj.value());
  // Destroying the marker does not change the variable that held its id, so the "no instance"
  // value -4 is written by hand.
  DeathLocal(local).reviveObj = -4;
  CInstance* puppet = MakePuppet(9);
  EXPECT_FALSE(Deliver({0, 37, 1}));
  EXPECT_EQ(DeathNum(DeathLocal(local).reviveObj), -4);
  // Clearing a marker of -4 must not reach another instance, so both the puppet and the player
  // have to survive.
  EXPECT_TRUE(kwl::instance_exists(Value(double(puppet->i_id))));
  EXPECT_TRUE(kwl::instance_exists(Value(double(local->i_id))));
}

// A killer has no revival marker: a rise naming it (a hostile server) changes
// its record and raises no script error.
TEST_F(LocalDeathTest, ARiseReachingTheKillerRaisesNoScriptError) {
  // The killer takes the local player's place, with character 0, which has no abilities to make
  // ready. Deliver turns a script error into a test failure, so the absence of one is checked as
  // well as the two values below.
  CInstance* killer = Instance_CreateDepth(kKiller, 0, nullptr, nullptr, 50, 60);
  game::global.player = Value(double(killer->i_id));
  game::global.character = 0;
  EXPECT_FALSE(Deliver({0, 37, 1}));
  EXPECT_EQ(DeathNum(DeathLocal(killer).reviveObj), -4);
  EXPECT_EQ(DeathNum(DeathLocal(killer).hp), 100);
}

// The demon's palette is its character's demon entry among the owned palettes
// (key character + 20); without one the palette stays as it was.
TEST_F(LocalDeathTest, TheDemonTakesItsOwnedDemonPalette) {
  ScriptDouble palette("kwl_Script_net_send_palette", &Record<kPalette>);
  const Value map = kwl::Call(kwl::kFn<"ds_map_create">);
  // Key 21 is character 1 plus 20. Character 2 would need key 22, which the map lacks, so its
  // palette name stays "kept".
  kwl::Call(kwl::kFn<"ds_map_set">, map, 21,
            kwl::Call(kwl::kFn<"json_parse">, R"({"from": 1, "to": 2, "name": "demon tails"})"));
  DeathUnlockables().palettes = map;
  struct Case {
    int character;
    const char* name;
  };
  for (const Case& c : {Case{1, "demon tails"}, Case{2, "kept"}}) {
    // The name is put back for each row, since the first one replaces it with "demon tails".
    game::global.palleteName = "kept";
    MakeLocal(c.character);
    EXPECT_FALSE(Deliver({0, 37, 1}));
    EXPECT_EQ(gametest::TextOf(game::global.palleteName.value()), c.name);
  }
  // A ds_map lives until it is destroyed explicitly, so the test releases the one it made.
  kwl::Call(kwl::kFn<"ds_map_destroy">, map);
}

}  // namespace
