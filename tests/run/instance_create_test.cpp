// Instance creation and destruction while a room runs.
#include <algorithm>
#include <functional>

#include "run_fixture.h"
#include "support/capture_console.h"
#include "runtime/rollback/rollback_flags.h"
#include "runtime/run/builtins/instance_builtins.h"
#include "runtime/value/instance_lists.h"
#include "runtime/script/method_call.h"
#include "runtime/value/gc.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"
#include "script/vm_test_support.h"

using runtest::RunTrace;
using runtest::TheTrace;
using Lines = std::vector<std::string>;

namespace {
// The message of the error a call raises, whether it is thrown or reported on
// the console (which of the two depends on the error state earlier runs left).
std::string ErrorRaised(const std::function<void()>& call) {
  CaptureConsole console;
  const std::string thrown = script_test::ErrorOf(call);
  return thrown.empty() ? console.text : thrown;
}

// Answers its self, as a pointer.
void SelfOf(RValue& result, CInstance* self, CInstance*, int, RValue*) { result = script_test::Ptr(self); }
}  // namespace

TEST_F(RunTrace, CreateRunsPreCreateThenCreateAndJoinsTheRoom) {
  Start(runtest::DefaultGame());
  Take();
  CInstance* made = Instance_CreateDepth(runtest::OBJ_A, -10, nullptr, nullptr, 7, 8);
  ASSERT_NE(made, nullptr);
  const std::string id = std::to_string(made->i_id);
  EXPECT_EQ(Take(), (Lines{"a.precreate:" + id, "a.create:" + id}));
  EXPECT_NE(made->i_flags & INSTANCE_FLAG_CREATED, 0u);
  EXPECT_EQ(made->i_depth, -10.0f);
  EXPECT_EQ(CInstance_Find(made->i_id), made);
  EXPECT_TRUE(g_RunRoom->active.Contains(made));
}

TEST_F(RunTrace, CreationErrorsCreateNothing) {
  Start(runtest::DefaultGame());
  Take();
  g_CodeErrorSwallow = true;
  const int32_t count = g_RunRoom->active.count;
  g_CodeErrorFlag = false;
  EXPECT_EQ(Instance_CreateDepth(42, 0, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_TRUE(g_CodeErrorFlag);
  g_CodeErrorFlag = false;
  EXPECT_EQ(Instance_CreateLayer(runtest::OBJ_A, 12345, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_TRUE(g_CodeErrorFlag);
  g_CodeErrorFlag = false;
  EXPECT_EQ(Instance_CreateLayerByName(runtest::OBJ_A, "no such layer", nullptr, nullptr, 0, 0), nullptr);
  EXPECT_TRUE(g_CodeErrorFlag);
  EXPECT_EQ(g_RunRoom->active.count, count);
  EXPECT_TRUE(Take().empty());
}

TEST_F(RunTrace, InstanceDestroyedInItsCreateStaysUntilThePassButGetsNoEvents) {
  Start(runtest::DefaultGame());
  Take();
  On("a.create", [](CInstance* self) { Instance_Destroy(self); });
  CInstance* made = Instance_CreateDepth(runtest::OBJ_A, 0, nullptr, nullptr, 1, 1);
  ASSERT_NE(made, nullptr);
  const std::string id = std::to_string(made->i_id);
  const int32_t madeId = made->i_id;
  EXPECT_EQ(Take(), (Lines{"a.precreate:" + id, "a.create:" + id, "a.destroy:" + id, "a.cleanup:" + id}));
  EXPECT_EQ(CInstance_Find(madeId), made);
  Run_Frame();
  Lines lines = Take();
  // Lines are "event:id"; compare whole ids (one id can be a prefix of another).
  for (const std::string& l : lines) EXPECT_NE(l.substr(l.find(':') + 1), id) << l;
  EXPECT_EQ(CInstance_Find(madeId), nullptr);
}

TEST_F(RunTrace, ChangeObjectWithEventsAndIntoItsOwnObject) {
  Start(runtest::DefaultGame());
  Take();
  CInstance* a = CInstance_Find(100001);
  Instance_ChangeObject(a, runtest::OBJ_A, true);  // its own object: nothing
  EXPECT_TRUE(Take().empty());
  Instance_ChangeObject(a, runtest::OBJ_B, true);
  EXPECT_EQ(Take(), (Lines{"a.destroy:100001", "a.cleanup:100001", "b.create:100001"}));
  EXPECT_EQ(a->i_objindex, runtest::OBJ_B);
  Run_ProcessDeferred();
  EXPECT_EQ(a->i_flags & INSTANCE_FLAG_OBJECT_CHANGED, 0u);
  EXPECT_EQ(Run_GetChangedObjectInstance(0), nullptr) << "the applied list is emptied";
  EXPECT_EQ(Object_Get(runtest::OBJ_B)->m_ownInstances.count, 1);
  // The next step walks it as an obj_b.
  Run_Frame();
  Lines lines = Take();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "b.step:100001"), lines.end());
}

// Methods bound to the struct of variables are bound to the new instance, in the
// instance (a method of its own) and in the struct (its own method, rebound),
// whatever runs them: native code or bytecode.
TEST_F(RunTrace, MethodsBoundToTheCreationStructAreBoundToTheInstance) {
  Start(runtest::DefaultGame());
  Take();
  vm_test::Unit unit = vm_test::Assemble("push.v self.mcv_tag\nret.v");
  ASSERT_NE(unit, nullptr);
  QkObjectBase* vars = Struct_New();
  vars->AddRealMember("mcv_tag", 3, 7);
  RValue bytecode;
  CScriptRef_CreateBytecode(&bytecode, unit.get(), vars);
  vars->AddValueMember("mcv_bytecode", &bytecode, 7);
  vars->AddObjectMember("mcv_native", Function_CreateNative(SelfOf, 0, false), 7);
  Method_SetBoundSelf(reinterpret_cast<CScriptRef*>(vars->FindMember("mcv_native")->obj), vars);
  GCOwnerScope keep(vars);
  QkObjectBase* const held[2] = {vars->FindMember("mcv_native")->obj, vars->FindMember("mcv_bytecode")->obj};

  CInstance* made = Instance_CreateDepth(runtest::OBJ_A, 0, nullptr, vars, 1, 1);
  ASSERT_NE(made, nullptr);
  QkObjectBase* instance = Instance_AsObject(made);
  instance->FindMember("mcv_tag")->real = 9;  // tells the two selves apart
  auto call = [](const RValue* method) {
    RValue result;
    RValue_SetUndefined(&result);
    Code_CallMethod(nullptr, nullptr, &result, 0, method, nullptr);
    return result;
  };
  for (QkObjectBase* holder : {instance, vars}) {
    const char* who = holder == instance ? "the instance's" : "the struct's";
    const RValue* native = holder->FindMember("mcv_native");
    const RValue* interpreted = holder->FindMember("mcv_bytecode");
    ASSERT_TRUE(Method_IsMethod(native) && Method_IsMethod(interpreted)) << who;
    EXPECT_EQ(call(native).ptr, static_cast<void*>(made)) << who;
    RValue tag = call(interpreted);
    EXPECT_EQ(tag.real, 9) << who;
    RValue_Free(&tag);
  }
  // Two method values: the instance's own, and the struct's, which was bound to
  // the instance in place (so another holder of it calls the instance too).
  for (const char* name : {"mcv_native", "mcv_bytecode"}) {
    EXPECT_NE(instance->FindMember(name)->obj, vars->FindMember(name)->obj) << name;
    EXPECT_EQ(vars->FindMember(name)->obj, held[name == std::string("mcv_native") ? 0 : 1]) << name;
  }
}

// An instance whose depth changed and that is freed before the frame gets to
// depth changes leaves the pending list with it (the list held a freed
// instance, which the depth pass then read).
TEST_F(RunTrace, AFreedInstanceLeavesThePendingDepthChanges) {
  Start(runtest::DefaultGame());
  CInstance* kept = Instance_CreateDepth(runtest::OBJ_A, 0, nullptr, nullptr, 1, 1);
  CInstance* freed = Instance_CreateDepth(runtest::OBJ_A, 0, nullptr, nullptr, 2, 2);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(freed, nullptr);
  Run_ClearDepthChanged();
  Run_AddDepthChanged(freed);
  Run_AddDepthChanged(kept);
  Instance_Destroy(freed);
  g_RunRoom->RemoveDestroyedInstances(true);
  ASSERT_EQ(Run_DepthChangedCount(), 1);
  EXPECT_EQ(Run_DepthChangedAt(0), kept);
  Run_Frame();
}

// A managed instance destroyed under rollback waits for its frame to be
// confirmed; then its Destroy event runs only when the destruction asked for it.
TEST_F(RunTrace, ManagedDestructionWaitsForTheConfirmedFrame) {
  const struct {
    const char* what;
    bool runEvent;
    int64_t confirmed;  // the destruction is stamped with frame 5
    bool force;
    std::vector<std::string> events;  // of the pass; none: the instance stays
  } cases[] = {
      {"confirmed, with the Destroy event", true, 6, false, {"a.destroy", "a.cleanup"}},
      {"confirmed, without the Destroy event", false, 6, false, {"a.cleanup"}},
      {"not yet confirmed", true, 5, false, {}},
      {"not yet confirmed, forced at room end", false, 5, true, {"a.cleanup"}},
  };
  Start(runtest::DefaultGame());
  for (const auto& c : cases) {
    CInstance* made = Instance_CreateDepth(runtest::OBJ_A, 0, nullptr, nullptr, 1, 1);
    ASSERT_NE(made, nullptr) << c.what;
    const int32_t id = made->i_id;
    made->i_flags |= INSTANCE_FLAG_MANAGED;
    g_RollbackManagedChecks = true;
    Run_SetKeepDestroyedManaged(true);
    Run_SetRollbackFrame(5);
    Run_SetConfirmedRollbackFrame(c.confirmed);
    Take();
    Instance_DestroyOne(made, c.runEvent, false);
    EXPECT_TRUE(Take().empty()) << c.what << ": the destruction waits for the pass";
    g_RunRoom->RemoveDestroyedInstances(c.force);
    Lines expected;
    for (const std::string& e : c.events) expected.push_back(e + ":" + std::to_string(id));
    EXPECT_EQ(Take(), expected) << c.what;
    EXPECT_EQ(CInstance_Find(id) == nullptr, !c.events.empty()) << c.what;
    g_RollbackManagedChecks = false;
    Run_SetKeepDestroyedManaged(false);
    Run_SetRollbackFrame(0);
    Run_SetConfirmedRollbackFrame(0);
    if (CInstance* left = CInstance_Find(id)) {
      left->i_flags &= ~uint32_t(INSTANCE_FLAG_MANAGED | INSTANCE_FLAG_DESTROYED_KEPT);
      g_PendingDestroyCount = 0;
      Instance_Destroy(left);
      g_RunRoom->RemoveDestroyedInstances(true);
    }
  }
}

// Managed instances cannot be made while the rollback glue locks them.
TEST_F(RunTrace, ManagedCreationWhileLockedRaisesTheLockReason) {
  Start(runtest::DefaultGame());
  Object_Get(runtest::OBJ_A)->m_flags |= OBJECT_DEF_FLAG_MANAGED;
  g_RollbackReadOnly = 1;
  g_RollbackReadOnlyReason = "while drawing";
  const std::string error = ErrorRaised([] { Instance_CreateDepth(runtest::OBJ_A, 0, nullptr, nullptr, 1, 1); });
  EXPECT_NE(error.find("Unable to create managed object during draw or destroy event and before the rollback start "
                       "event. while drawing"),
            std::string::npos)
      << error;
  g_RollbackReadOnly = 0;
  g_CodeErrorFlag = false;
  Instance_CreateDepth(runtest::OBJ_A, 0, nullptr, nullptr, 1, 1);
  EXPECT_FALSE(g_CodeErrorFlag);
  Object_Get(runtest::OBJ_A)->m_flags &= ~uint32_t(OBJECT_DEF_FLAG_MANAGED);
  g_RollbackReadOnlyReason = nullptr;
  g_CodeErrorAbort = false;
}

TEST_F(RunTrace, LegacyCreateRunsPreCreateAndCreateAtTheObjectsDepth) {
  Start(runtest::DefaultGame());
  Take();
  CInstance* made = Instance_Create(runtest::OBJ_A, 3, 4);
  ASSERT_NE(made, nullptr);
  const std::string id = std::to_string(made->i_id);
  EXPECT_EQ(Take(), (Lines{"a.precreate:" + id, "a.create:" + id}));
  EXPECT_EQ(made->i_x, 3.0f);
  EXPECT_TRUE(g_RunRoom->active.Contains(made));
  CInstance* none = nullptr;
  const std::string error = ErrorRaised([&] { none = Instance_Create(42, 0, 0); });
  EXPECT_EQ(none, nullptr);
  EXPECT_NE(error.find("Creating instance for non-existing object: 42"), std::string::npos) << error;
}
