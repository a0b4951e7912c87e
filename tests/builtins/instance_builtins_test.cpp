// Instance builtins from compiled code on the live room: creating, counting,
// finding and destroying, including destroying while the room's events walk
// the very instances being destroyed.
#include <string>
#include <vector>

#include "builtin_test_support.h"
#include "run/run_fixture.h"
#include "runtime/run/room.h"
#include "runtime/run/step.h"

using namespace builtin_test;
using runtest::OBJ_A;
using runtest::OBJ_B;
using Lines = std::vector<std::string>;

namespace {

class InstanceBuiltins : public runtest::RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    SetUpBuiltins();
    Start(runtest::DefaultGame());
    Take();
  }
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
