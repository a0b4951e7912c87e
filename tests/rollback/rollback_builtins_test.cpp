/*
 * Calls the rollback script functions and reads the rollback variables through the tables that
 * register them, then checks results, raised messages and console text. The functions work on
 * g_Glue and a few global flags, so the fixtures replace g_Glue before and after a test, and
 * several tests clear it again between cases. A typical check goes from Call or Error to a row's
 * function, then looks at g_Glue for what was stored. The second fixture adds real instances, for
 * calls that take their player from the calling instance.
 */
#include "runtime/rollback/builtins/rollback_builtins.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../script/script_test_support.h"
#include "runtime/rollback/glue/glue_state.h"
#include "runtime/rollback/glue/rollback_game.h"
#include "runtime/rollback/rollback_flags.h"
#include "runtime/run/frame.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/value/arguments.h"
#include "runtime/value/struct.h"
#include "support/capture_console.h"
#include "value/instance_fixture.h"

namespace Rollback {
namespace {

using script_test::ErrorOf;
using script_test::Real;

class RollbackBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    script_test::EnableRaising();
    g_Glue = GlueState();
  }
  void TearDown() override {
    CaptureConsole quiet;
    // The reset comes first because g_Glue still holds the session then; a fresh GlueState
    // assigned before it would lose that pointer. The assignment is still needed afterwards, since
    // a reset keeps the input definition and the player object.
    Rollback_ResetGameState();
    Rollback_SetRollbackMode(false);
    g_RandomSeedReadOnly = false;
    g_Glue = GlueState();
  }
  // Finds the function by name in the registered group and runs it with no calling instance. The
  // result starts as undefined, so a function that sets nothing gives undefined back. The
  // arguments are not freed here; Error does that for its own calls.
  static RValue Call(const char* name, std::vector<RValue> args = {}) {
    BuiltinGroup group = Rollback_Builtins();
    for (size_t i = 0; i < group.count; i++) {
      if (strcmp(group.rows[i].name, name) != 0) continue;
      RValue result;
      RValue_SetUndefined(&result);
      group.rows[i].function(result, nullptr, nullptr, int(args.size()), args.empty() ? nullptr : args.data());
      return result;
    }
    ADD_FAILURE() << name << " is not registered";
    return RValue{};
  }
  // Gives the raised message, or an empty string when the call went through. ErrorOf returns in
  // both cases, so the arguments are freed after a raise too.
  static std::string Error(const char* name, std::vector<RValue> args = {}) {
    std::string error = ErrorOf([&] { Call(name, args); });
    for (RValue& a : args) RValue_Free(&a);
    return error;
  }
  static RValue Variable(const char* name) {
    // The variable table is filled on demand: a failed search runs the initialisation, and only a
    // second failed search counts as an error.
    if (BuiltinVariable_Find(name) < 0) BuiltinVariable_Init();
    const int32_t index = BuiltinVariable_Find(name);
    RValue out;
    RValue_SetUndefined(&out);
    if (index < 0) {
      ADD_FAILURE() << name << " is not a variable";
      return out;
    }
    EXPECT_EQ(g_BuiltinVariables[index].setter, nullptr) << name;
    g_BuiltinVariables[index].getter(nullptr, 0, &out);
    return out;
  }
};

TEST_F(RollbackBuiltins, TwentyFunctionsInTheirOrder) {
  const char* names[] = {"rollback_use_manual_start", "rollback_use_late_join", "rollback_chat",
                         "rollback_use_player_prefs", "rollback_set_player_prefs", "rollback_get_player_prefs",
                         "rollback_define_player", "rollback_define_input", "rollback_define_mock_input",
                         "rollback_define_input_frame_delay", "rollback_define_extra_network_latency",
                         "rollback_create_game", "rollback_join_game", "rollback_start_game", "rollback_leave_game",
                         "rollback_get_input", "rollback_get_info", "rollback_use_random_input",
                         "rollback_display_events", "rollback_sync_on_frame"};
  BuiltinGroup group = Rollback_Builtins();
  // The test has to stop here when the count differs: the loop runs to group.count, and with 21
  // rows it would read names[20], past the end of a list of 20.
  ASSERT_EQ(group.count, std::size(names));
  for (size_t i = 0; i < group.count; i++) {
    EXPECT_STREQ(group.rows[i].name, names[i]);
    EXPECT_NE(group.rows[i].function, nullptr);
  }
}

TEST_F(RollbackBuiltins, CallsOutOfTurnRaiseTheirMessages) {
  CaptureConsole console;
  // Player counts 0 and 5 lie just outside the range at each end. The count 2 passes that check
  // and is refused for another reason: the second argument false turns the local sync test off,
  // which leaves only a networked game for two.
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* message;
  } before[] = {
      {"rollback_set_player_prefs", {Real(1)}, "rollback_use_player_prefs must be called before rollback_set_player_prefs."},
      {"rollback_get_player_prefs", {}, "rollback_use_player_prefs must be called before rollback_get_player_prefs."},
      {"rollback_get_input", {Real(0)}, "Do not read player input before the game has started. Call to rollback_get_input()."},
      {"rollback_get_info", {Real(0)}, "Do not read player info before the game has started. Call to rollback_get_info()."},
      {"rollback_create_game", {Real(5)}, "rollback_create_game, number of players set to 5 but must be in the range 1 to 4."},
      {"rollback_create_game", {Real(0)}, "rollback_create_game, number of players set to 0 but must be in the range 1 to 4."},
      {"rollback_create_game", {Real(2), script_test::Bool(false)}, "Multiplayer rollback is only supported in the veltrax target."},
  };
  for (const Case& c : before) {
    // A refused rollback_create_game still leaves the state marked as created, so the next row
    // needs a new one.
    g_Glue = GlueState();
    EXPECT_EQ(Error(c.name, c.args), c.message) << c.name;
  }
  g_Glue = GlueState();
  g_Glue.playerObject = 3;
  // The join fails with a warning and returns false instead of raising, yet it still closes the
  // setup phase: the definitions tried below are refused after it.
  RValue join = Call("rollback_join_game", {Real(0)});
  EXPECT_EQ(join.kind, VALUE_BOOL);
  EXPECT_EQ(join.real, 0);
  EXPECT_NE(console.text.find("Warning: You can only join multiplayer games in the veltrax target.\n"), std::string::npos);
  for (const char* name : {"rollback_use_manual_start", "rollback_use_late_join", "rollback_use_player_prefs",
                           "rollback_define_input", "rollback_define_mock_input"}) {
    EXPECT_EQ(Error(name, {Real(0), Real(0)}),
              std::string(name) + " must be called before rollback_create_game and rollback_join_game.");
  }
  EXPECT_EQ(Error("rollback_define_player", {Real(4)}),
            "rollback_define_player must be called before rollback_create_game and rollback_join_game.");
  // The same object may be given again, with a new layer.
  EXPECT_EQ(Error("rollback_define_player", {Real(3), script_test::Str("Players")}), "");
  EXPECT_EQ(g_Glue.playerLayer, "Players");
}

// The game counts as created (rollback mode, the seed read-only) before the
// arguments are read, and the number of players is checked before the flag
// and the text are read.
TEST_F(RollbackBuiltins, CreatingAGameMarksItCreatedBeforeReadingItsArguments) {
  // The text cannot be read as a number of players, so the call raises before a session exists,
  // but the flags set ahead of that read stay set.
  const std::string kindError = Error("rollback_create_game", {script_test::Str("two")});
  EXPECT_NE(kindError, "");
  EXPECT_TRUE(g_Glue.created);
  EXPECT_TRUE(g_RollbackManagedChecks);
  EXPECT_TRUE(g_RandomSeedReadOnly);
  EXPECT_EQ(g_Glue.session, nullptr);
  g_Glue = GlueState();
  // The second and third arguments are of the wrong kinds as well. Getting the range message for 5
  // shows that neither was read before the count was checked.
  EXPECT_EQ(Error("rollback_create_game", {Real(5), script_test::Str("yes"), Real(1)}),
            "rollback_create_game, number of players set to 5 but must be in the range 1 to 4.");
}

TEST_F(RollbackBuiltins, DefinitionsThatNameNoInstanceAreIgnored) {
  // Handles of other kinds name no instance, whatever their index; numbers
  // and instance handles naming none are passed over without an error.
  const auto handle = [](const char* kind, int32_t index) {
    RValue v;
    RValue_SetRef(&v, RefType_FindTag(kind), index);
    return v;
  };
  struct Case {
    const char* what;
    RValue definition;
  } cases[] = {
      {"ds_map handle", handle("ds_map", 5)},
      {"buffer handle", handle("buffer", 100001)},
      {"instance handle naming none", handle("instance", 100001)},
      {"number naming none", Real(123456)},
  };
  for (Case& c : cases) {
    g_Glue = GlueState();
    EXPECT_EQ(Error("rollback_define_input", {c.definition}), "") << c.what;
    // The empty mockInputs below shows that a definition naming nothing does not even leave an
    // empty entry for player 0.
    EXPECT_EQ(Error("rollback_define_mock_input", {Real(0), c.definition}), "") << c.what;
    EXPECT_TRUE(g_Glue.inputDefinition.empty()) << c.what;
    EXPECT_TRUE(g_Glue.mockInputs.empty()) << c.what;
  }
}

TEST_F(RollbackBuiltins, SettingsAndVariablesBeforeAndDuringAGame) {
  CaptureConsole console;
  RValue confirmed = Variable("rollback_confirmed_frame");
  EXPECT_EQ(confirmed.kind, VALUE_INT64);
  EXPECT_EQ(confirmed.i64, -1);
  EXPECT_EQ(Variable("rollback_current_frame").i64, 0);
  EXPECT_EQ(Variable("rollback_game_running").real, 0);
  RValue server = Variable("rollback_api_server");
  ASSERT_EQ(server.kind, VALUE_STRING);
  EXPECT_EQ(std::string(server.str->text).rfind("https://", 0), 0u);
  RValue_Free(&server);
  EXPECT_EQ(Call("rollback_sync_on_frame").real, 0);  // no game

  // Switched off first, so that the call without an argument is seen to turn it on.
  g_Glue.displayEvents = false;
  Call("rollback_display_events");
  EXPECT_TRUE(g_Glue.displayEvents);
  Call("rollback_define_input_frame_delay", {Real(3)});  // stored for the session
  EXPECT_EQ(g_Glue.inputFrameDelay, 3);

  Call("rollback_create_game", {Real(1), script_test::Bool(false)});
  EXPECT_NE(console.text.find("Starting in single player mode.\n"), std::string::npos);
  EXPECT_TRUE(g_Glue.created);
  EXPECT_TRUE(g_RandomSeedReadOnly);
  EXPECT_EQ(g_Glue.kind, kKindSinglePlayer);
  EXPECT_EQ(g_Glue.inputDefinition.size(), 12u);  // the default
  EXPECT_EQ(Call("rollback_sync_on_frame").real, 1);
  EXPECT_EQ(Variable("rollback_confirmed_frame").i64, -1);  // nothing confirmed yet

  // Leaving marks the game as ended, and rollback mode is off before another tick runs. Dropping
  // the session is left to the next Rollback_Tick, as the sync-test case below checks.
  Call("rollback_leave_game", {Real(0)});
  EXPECT_TRUE(g_Glue.ended);
  EXPECT_FALSE(g_RollbackManagedChecks);
}

TEST_F(RollbackBuiltins, CreatingASyncTestGameAddsEveryPlayer) {
  CaptureConsole console;
  // With the second argument left out, the local sync test is chosen, so three players are
  // accepted here where two with false were refused.
  Call("rollback_create_game", {Real(3)});
  EXPECT_NE(console.text.find("Starting in local synctest mode, all events will fire twice.\n"), std::string::npos);
  EXPECT_EQ(g_Glue.kind, kKindSyncTest);
  ASSERT_EQ(g_Glue.players.size(), 3u);
  EXPECT_EQ(g_Glue.players[0].name, "player 0");
  EXPECT_FALSE(g_Glue.players[0].guest);
  EXPECT_TRUE(g_Glue.players[2].guest);
  EXPECT_EQ(g_Glue.players[1].status, "JOINED");
  // A second game after the reset keeps the definition and player object.
  g_Glue.playerObject = 7;
  Call("rollback_leave_game", {Real(0)});
  Rollback_Tick(nullptr);
  EXPECT_NE(console.text.find("Resetting the game state\n"), std::string::npos);
  EXPECT_EQ(g_Glue.session, nullptr);
  EXPECT_FALSE(g_Glue.created);
  EXPECT_EQ(g_Glue.playerObject, 7);
  EXPECT_EQ(g_Glue.inputDefinition.size(), 12u);
}

// A player or key code given as NaN, an infinity or a real beyond 32 bits
// becomes a saturated number (NaN 0), as an argument and as the calling
// instance's player_id.
class RollbackBuiltinsExtremes : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    AddObject(0);
    Resolve();
    script_test::EnableRaising();
    g_Glue = GlueState();
  }
  void TearDown() override {
    g_Glue = GlueState();
    InstanceFixture::TearDown();
  }
  // Unlike Call, this passes a calling instance, which may be null. An unknown name also returns
  // an empty string, the same as a call without an error, so ADD_FAILURE is what tells the two
  // apart.
  static std::string ErrorFrom(CInstance* self, const char* name, std::vector<RValue> args) {
    BuiltinGroup group = Rollback_Builtins();
    for (size_t i = 0; i < group.count; i++) {
      if (strcmp(group.rows[i].name, name) != 0) continue;
      RValue result;
      RValue_SetUndefined(&result);
      return ErrorOf([&] {
        group.rows[i].function(result, self, nullptr, int(args.size()), args.empty() ? nullptr : args.data());
      });
    }
    ADD_FAILURE() << name << " is not registered";
    return "";
  }
};

// For example, 3e9 is above 2147483647 and becomes that limit, -1e300 becomes -2147483648, and
// NaN, which has no nearest number, becomes 0.
TEST_F(RollbackBuiltinsExtremes, PlayersSaturate) {
  CaptureConsole console;
  struct Case {
    double value;
    int32_t player;
  } cases[] = {{std::nan(""), 0}, {HUGE_VAL, INT32_MAX}, {-1e300, INT32_MIN}, {3e9, INT32_MAX}};
  for (const Case& c : cases) {
    g_Glue = GlueState();
    QkObjectBase* mock = Struct_New();
    mock->AddRealMember("up", 38, 0);
    EXPECT_EQ(ErrorFrom(nullptr, "rollback_define_mock_input", {Real(c.value), script_test::Obj(mock)}), "")
        << c.value;
    EXPECT_EQ(g_Glue.mockInputs.count(c.player), 1u) << c.value;

    // Without this, rollback_get_input would raise its message about reading before the game has
    // started instead of the one about the player number.
    g_Glue.running = true;
    CInstance* self = Make(0);
    self->AddRealMember("player_id", c.value, 0);
    // With no arguments the function takes the player from self. Even player 0 is out of range,
    // since the fresh state has no players.
    EXPECT_EQ(ErrorFrom(self, "rollback_get_input", {}), "Input player_id " + std::to_string(c.player) + " is out of range.")
        << c.value;
  }
}

}  // namespace
}  // namespace Rollback
