// Instance builtins from compiled code on the live room: creating, counting,
// finding and destroying, including destroying while the room's events walk
// the very instances being destroyed.
#include <string>
#include <vector>

#include "builtins/live_game_fixture.h"
#include "runtime/debug/debugger_link.h"
#include "runtime/platform/game_header.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/step.h"
#include "runtime/script/exception.h"
#include "runtime/value/struct.h"

using namespace builtin_test;
using runtest::OBJ_A;
using runtest::OBJ_B;
using Lines = std::vector<std::string>;

namespace {

class InstanceBuiltins : public LiveGame {
 protected:
  static double Num(const Held& h) { return RValue_ToReal(&h.v); }
  static int32_t Id(const Held& h) {
    return RValue_Kind(&h.v) == VALUE_REF ? int32_t(uint32_t(h.v.i64)) : int32_t(RValue_ToReal(&h.v));
  }
  static CInstance* Inst(int32_t id) { return CInstance_Find(id); }
};

TEST_F(InstanceBuiltins, CreateCountFindAndDestroy) {
  CInstance* a = Inst(100001);
  Held made = CallWith(a, a, "instance_create_depth", {Real(70), Real(80), Real(5), Real(OBJ_B)});
  const int32_t id = Id(made);
  EXPECT_EQ(Take(), (Lines{"b.create:" + std::to_string(id)}));
  EXPECT_EQ(Num(CallWith(a, a, "instance_number", {Real(OBJ_B)})), 1);
  EXPECT_EQ(Num(CallWith(a, a, "instance_number", {Real(OBJ_A)})), 2);
  EXPECT_EQ(Id(CallWith(a, a, "instance_find", {Real(OBJ_A), Real(1)})), 100002);
  EXPECT_EQ(Id(CallWith(a, a, "instance_find", {Real(OBJ_A), Real(2)})), -4);
  EXPECT_EQ(Id(CallWith(a, a, "instance_nearest", {Real(60), Real(60), Real(OBJ_A)})), 100002);
  EXPECT_EQ(Id(CallWith(a, a, "instance_furthest", {Real(60), Real(60), Real(OBJ_A)})), 100001);

  CallWith(a, a, "instance_destroy", {Real(id)});
  EXPECT_EQ(Take(), Lines{});  // obj_b has no Destroy event
  EXPECT_EQ(Num(CallWith(a, a, "instance_exists", {Real(id)})), 0);
  EXPECT_EQ(Num(CallWith(a, a, "instance_number", {Real(OBJ_B)})), 0);
  // A second destroy of the same instance does nothing.
  CallWith(a, a, "instance_destroy", {Real(id)});
  EXPECT_EQ(Take(), Lines{});
}

TEST_F(InstanceBuiltins, DestroyDuringTheStepWalk) {
  const struct {
    const char* what;
    int32_t victim;  // destroyed by 100001's step (-1: itself)
    Lines steps;     // the step events that still run afterwards in this pass
  } cases[] = {
      // The next instance of the walk is destroyed before its turn: it never steps.
      {"the next one", 100002, {"a.step:100001", "a.destroy:100002", "a.cleanup:100002"}},
      {"itself", -1, {"a.step:100001", "a.destroy:100001", "a.cleanup:100001", "a.step:100002"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (&c != &cases[0]) {
      TearDown();
      SetUp();
    }
    On("a.step", [victim = c.victim](CInstance* self) {
      if (self->i_id != 100001) return;
      CallWith(self, self, "instance_destroy", victim < 0 ? std::vector<RValue>{} : std::vector<RValue>{Real(victim)});
    });
    Run_StepEvents(0);
    Lines steps;
    for (const std::string& line : Take()) {
      if (line.rfind("a.", 0) == 0) steps.push_back(line);
    }
    EXPECT_EQ(steps, c.steps);
    Run_ProcessDeferred();
    runtest::TheTrace().actions.clear();
    Run_StepEvents(0);
    Lines next;
    for (const std::string& line : Take()) {
      if (line.rfind("a.", 0) == 0) next.push_back(line);
    }
    // Only the survivor steps on the next pass.
    EXPECT_EQ(next, (Lines{c.victim < 0 ? "a.step:100002" : "a.step:100001"}));
  }
}

TEST_F(InstanceBuiltins, CopiesTakeAFreshIdAndTheSourcesLayer) {
  CInstance* a = Inst(100001);
  a->i_x = 12.5f;
  const struct {
    bool events;
    Lines trace;  // what the copy's events print (with its id appended below)
  } cases[] = {{false, {}}, {true, {"a.precreate", "a.create"}}};
  for (const auto& c : cases) {
    Held made = CallWith(a, a, "instance_copy", {Bool(c.events)});
    ASSERT_EQ(RValue_Kind(made.get()), uint32_t(VALUE_REF));
    const int32_t id = Id(made);
    CInstance* copy = Inst(id);
    ASSERT_NE(copy, nullptr) << c.events;
    EXPECT_GT(id, 100003);
    EXPECT_EQ(copy->i_objindex, OBJ_A);
    EXPECT_EQ(copy->i_x, 12.5f);
    EXPECT_EQ(copy->i_layerid, a->i_layerid);
    EXPECT_NE(copy->i_flags & INSTANCE_FLAG_ON_LAYER, 0u);
    Lines expected;
    for (const std::string& line : c.trace) expected.push_back(line + ":" + std::to_string(id));
    EXPECT_EQ(Take(), expected) << c.events;
  }
  // Without an instance behind self there is nothing to copy.
  QkObjectBase* plain = Struct_New();
  auto* notInstance = reinterpret_cast<CInstance*>(plain);
  EXPECT_EQ(script_test::ErrorOf([&] { CallWith(notInstance, nullptr, "instance_copy", {Bool(false)}); }),
            "instance_copy : source is not an instance");
}

TEST_F(InstanceBuiltins, MotionWrapSnapAndPathsOfTheCaller) {
  CInstance* a = Inst(100001);
  // The room is 320 wide: one pixel off the left edge comes in at the right.
  a->SetPosition(-1, 20);
  CallWith(a, a, "move_wrap", {Bool(true), Bool(false), Real(0)});
  EXPECT_EQ(a->i_x, 319);
  EXPECT_EQ(a->i_y, 20);
  a->SetPosition(32, 48);
  EXPECT_EQ(Num(CallWith(a, a, "place_snapped", {Real(0), Real(0)})), 1);
  EXPECT_EQ(Num(CallWith(a, a, "place_snapped", {Real(16), Real(16)})), 1);
  EXPECT_EQ(Num(CallWith(a, a, "place_snapped", {Real(16), Real(20)})), 0);
  // Direction 90 is up the screen; adding motion recomputes speed and direction.
  CallWith(a, a, "motion_set", {Real(90), Real(2)});
  EXPECT_NEAR(a->i_vspeed, -2, 1e-5);
  EXPECT_NEAR(a->i_hspeed, 0, 1e-5);
  CallWith(a, a, "motion_add", {Real(0), Real(2)});
  EXPECT_NEAR(a->i_direction, 45, 1e-4);
  EXPECT_NEAR(a->i_speed, 2.8284271, 1e-5);

  // A path followed at a negative speed starts at its end; path_end drops it.
  const int32_t path = int32_t(uint32_t(Call("path_add").v.i64));
  Call("path_add_point", {Real(path), Real(0), Real(0), Real(100)});
  Call("path_add_point", {Real(path), Real(100), Real(0), Real(100)});
  CallWith(a, a, "path_start", {Real(path), Real(-4), Real(0), Bool(true)});
  EXPECT_EQ(a->PathTimeline()->pathIndex, path);
  EXPECT_EQ(a->PathTimeline()->pathPosition, 1);
  CallWith(a, a, "path_end", {});
  EXPECT_EQ(a->PathTimeline()->pathIndex, -1);
  QkObjectBase* plain = Struct_New();
  auto* notInstance = reinterpret_cast<CInstance*>(plain);
  EXPECT_EQ(script_test::ErrorOf([&] { CallWith(notInstance, nullptr, "path_end", {}); }),
            "path_end :: function cannot be called from outside the scope of an instance");
  EXPECT_EQ(script_test::ErrorOf([&] { CallWith(notInstance, nullptr, "motion_set", {Real(0), Real(1)}); }),
            "motion_set() can only be called from an instance\n");
}

TEST_F(InstanceBuiltins, DestroyingAWholeObjectDuringItsOwnWalk) {
  // 100001's step destroys every obj_a: both run their Destroy events once.
  On("a.step", [](CInstance* self) {
    if (self->i_id == 100001) CallWith(self, self, "instance_destroy", {Real(OBJ_A)});
  });
  Run_StepEvents(0);
  EXPECT_EQ(Take(), (Lines{"a.step:100001", "a.destroy:100001", "a.cleanup:100001", "a.destroy:100002",
                           "a.cleanup:100002", "p.step:100003"}));
  Run_ProcessDeferred();
  EXPECT_EQ(Num(Call("instance_number", {Real(OBJ_A)})), 0);
}

}  // namespace

namespace {

// game_end from code: the status it is given, the game-end code run once, the
// pending end and its console line; game_restart and leaving the room order.
class GameControlBuiltins : public runtest::RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    SetUpBuiltins();
    g_ExitStatus = 0;
    orvbuild::GameFileBuilder b = runtest::DefaultGame();
    b.add_game_end_code(runtest::R_A_USER0);
    // Room slot 2 holds no room; 3 is outside the room order.
    b.add_room(3, "room3", 320, 240);
    b.header().room_order = std::vector<int>{0, 1};
    Start(b);
    Game_Prepare();  // takes the game-end code list, as start-up does
    Take();
  }
  void TearDown() override {
    g_ExitStatus = 0;
    Run_SetGameEndScripts(0, nullptr);
    RunTrace::TearDown();
  }
};

TEST_F(GameControlBuiltins, GameEndKeepsItsStatusAndRunsTheEndCodeOnce) {
  CInstance* a = CInstance_Find(100001);
  // The game-end code itself calls game_end again: it does not run twice.
  On("a.user0", [](CInstance* self) { CallWith(self, self, "game_end", {}); });
  CaptureConsole console;
  CallWith(a, a, "game_end", {Real(3)});
  EXPECT_EQ(Take().size(), 1u);
  EXPECT_EQ(g_NewRoom, ROOM_PENDING_END);
  EXPECT_NE(console.text.find("###game_end###3\n"), std::string::npos) << console.text;
  CallWith(a, a, "game_end", {});
  EXPECT_EQ(Take(), Lines{});
  EXPECT_EQ(g_ExitStatus, 3);
  // While the game is ending the room cannot change.
  CallWith(a, a, "room_goto", {Real(1)});
  EXPECT_EQ(g_NewRoom, ROOM_PENDING_END);
}

TEST_F(GameControlBuiltins, GameEndDuringADebuggerRestartRunsNoEndCode) {
  CInstance* a = CInstance_Find(100001);
  g_DebuggerRestartPending = [] { return true; };
  CallWith(a, a, "game_end", {});
  g_DebuggerRestartPending = nullptr;
  EXPECT_EQ(Take(), Lines{});
  EXPECT_NE(g_NewRoom, ROOM_PENDING_END);
  // Once the restart is done the end code runs as ever.
  CallWith(a, a, "game_end", {});
  EXPECT_EQ(Take().size(), 1u);
  EXPECT_EQ(g_NewRoom, ROOM_PENDING_END);
}

TEST_F(GameControlBuiltins, RestartAndTheEndsOfTheRoomOrder) {
  CInstance* a = CInstance_Find(100001);
  Debug_ClearEvents();
  const uint8_t flags = g_GameHeader.flagByte;
  g_GameHeader.flagByte = 0;  // a game built with debugging
  CallWith(a, a, "game_restart", {});
  g_GameHeader.flagByte = flags;
  EXPECT_EQ(g_NewRoom, ROOM_PENDING_RESTART);
  ASSERT_EQ(Debug_EventCount(), 1);
  EXPECT_STREQ(Debug_EventText(0), "Game restarted");
  g_NewRoom = ROOM_PENDING_NONE;
  EXPECT_EQ(int32_t(uint32_t(CallWith(a, a, "room_next", {Real(0)}).v.i64)), 1);
  EXPECT_EQ(int32_t(uint32_t(CallWith(a, a, "room_next", {Real(1)}).v.i64)), -1);
  EXPECT_EQ(int32_t(uint32_t(CallWith(a, a, "room_previous", {Real(0)}).v.i64)), -1);
  CallWith(a, a, "room_goto_next", {});
  EXPECT_EQ(g_NewRoom, 1);
  g_NewRoom = ROOM_PENDING_NONE;
  EXPECT_EQ(ErrorOf("room_goto_previous", {}), "Moving to previous room before the first room.");
  // A room index inside the bound that holds no room: the abort is set before
  // the error, so a script that catches the error still ends the game.
  g_NewRoom = ROOM_PENDING_NONE;
  EXPECT_EQ(ErrorOf("room_goto", {Real(2)}), "Unexisting room number: 2");
  EXPECT_EQ(g_NewRoom, ROOM_PENDING_ABORT);
  g_NewRoom = ROOM_PENDING_NONE;
}

// A room argument is a room reference bounded by the number of room slots: past
// the bound every room builtin raises the reference error and no room change is
// asked for.
TEST_F(GameControlBuiltins, RoomArgumentsOutsideTheBoundAreBadReferences) {
  for (const char* builtin : {"room_goto", "room_next", "room_previous"}) {
    for (const double room : {4.0, 99.0, -5.0}) {
      g_NewRoom = ROOM_PENDING_NONE;
      EXPECT_EQ(ErrorOf(builtin, {Real(room)}), std::string(builtin) + " argument 1 invalid reference to (room) - requested " +
                                                    std::to_string(int32_t(room)) + " max is 4");
      EXPECT_EQ(g_NewRoom, ROOM_PENDING_NONE) << builtin << " " << room;
    }
  }
  // A room in the bound but outside the room order goes ahead.
  CallWith(CInstance_Find(100001), nullptr, "room_goto", {Real(3)});
  EXPECT_EQ(g_NewRoom, 3);
  g_NewRoom = ROOM_PENDING_NONE;
}

// The scheduler's resolution is not ours to set: any call does nothing, with
// or without its argument.
TEST_F(GameControlBuiltins, SchedulerResolutionIsAcceptedAndIgnored) {
  EXPECT_EQ(ErrorOf("scheduler_resolution_set", {}), "");
  EXPECT_EQ(ErrorOf("scheduler_resolution_set", {Real(1)}), "");
  EXPECT_EQ(CallWith(nullptr, nullptr, "scheduler_resolution_get", {}).v.real, -1);
}

}  // namespace
