// Instance creation and destruction while a room runs.
#include <algorithm>

#include "run_fixture.h"
#include "runtime/run/instance_lists.h"

using runtest::RunTrace;
using runtest::TheTrace;
using Lines = std::vector<std::string>;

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
