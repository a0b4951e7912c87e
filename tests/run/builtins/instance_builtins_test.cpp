// Instance builtins from compiled code on the live room: creating, counting,
// finding and destroying, including destroying while the room's events walk
// the very instances being destroyed.
#include <string>
#include <vector>

#include "builtins/live_game_fixture.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/step.h"
#include "runtime/script/exception.h"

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

TEST_F(GameControlBuiltins, RestartAndTheEndsOfTheRoomOrder) {
  CInstance* a = CInstance_Find(100001);
  CallWith(a, a, "game_restart", {});
  EXPECT_EQ(g_NewRoom, ROOM_PENDING_RESTART);
  g_NewRoom = ROOM_PENDING_NONE;
  EXPECT_EQ(int32_t(uint32_t(CallWith(a, a, "room_next", {Real(0)}).v.i64)), 1);
  EXPECT_EQ(int32_t(uint32_t(CallWith(a, a, "room_next", {Real(1)}).v.i64)), -1);
  EXPECT_EQ(int32_t(uint32_t(CallWith(a, a, "room_previous", {Real(0)}).v.i64)), -1);
  CallWith(a, a, "room_goto_next", {});
  EXPECT_EQ(g_NewRoom, 1);
  g_NewRoom = ROOM_PENDING_NONE;
  EXPECT_EQ(ErrorOf("room_goto_previous", {}), "Moving to previous room before the first room.");
}

}  // namespace
