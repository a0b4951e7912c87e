// Instances that leave the game (destroyed, or their room ended) while a method
// bound to one lives on: the collector keeps a retired instance while anything
// reaches it, a call of the method runs on it, no new instance is given its
// memory meanwhile, and it is freed once nothing reaches it. Collections free on
// the main thread or on the GC thread.
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "run_fixture.h"
#include "runtime/run/instance_create.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/array_access.h"
#include "runtime/value/gc.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"
#include "script/script_test_support.h"

using script_test::Obj;

namespace {

using runtest::RunTrace;

struct RetiredCall {
  QkObjectBase* self = nullptr;
  QkObjectBase* other = nullptr;
  int32_t selfId = 0;
  int count = 0;
};
RetiredCall g_Call;

RValue* RecordCall(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  g_Call.self = reinterpret_cast<QkObjectBase*>(self);
  g_Call.other = reinterpret_cast<QkObjectBase*>(other);
  g_Call.selfId = CInstance_GetId(g_Call.self);
  ++g_Call.count;
  return result;
}

QkObjectBase* AsObject(CInstance* instance) { return reinterpret_cast<QkObjectBase*>(instance); }

void Keep(QkObjectBase* holder, const char* member, const RValue& value) { holder->AddValueMember(member, &value, 0); }

void Drop(QkObjectBase* holder, const char* member) {
  RValue none;
  RValue_SetUndefined(&none);
  holder->AddValueMember(member, &none, 0);
}

// Where the method bound to the instance that leaves is kept.
enum class Holder { Itself, Global, Persistent, WeakInAGlobal };
// How the instance leaves.
enum class Leaves { Destroyed, RoomEnds };

struct Case {
  const char* name;
  Holder holder;
  Leaves leaves;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"ItsOwnVariable_Destroyed", Holder::Itself, Leaves::Destroyed},  // a ring's break method
    {"ItsOwnVariable_RoomEnds", Holder::Itself, Leaves::RoomEnds},
    {"AGlobal_Destroyed", Holder::Global, Leaves::Destroyed},
    {"AGlobal_RoomEnds", Holder::Global, Leaves::RoomEnds},
    {"APersistentInstance_Destroyed", Holder::Persistent, Leaves::Destroyed},
    {"APersistentInstance_RoomEnds", Holder::Persistent, Leaves::RoomEnds},
    {"AWeakReference_Destroyed", Holder::WeakInAGlobal, Leaves::Destroyed},  // keeps nothing alive
    {"AWeakReference_RoomEnds", Holder::WeakInAGlobal, Leaves::RoomEnds},
};

// Collections until what nothing reaches is freed: full ones freeing on the
// main thread, or per-tick ones handing their frees to the GC thread.
void CollectAll(bool onThread) {
  if (!onThread) {
    GC_Collect(4);
    GC_Collect(4);
    return;
  }
  ASSERT_TRUE(GC_ThreadRunning());
  int completed = 0;
  for (int tick = 0; tick < 200 && completed < 2; ++tick) {
    GC_Collect(-1);
    if (GC_CollectionCompleted()) ++completed;
  }
  ASSERT_EQ(completed, 2);
  GC_DrainThread();
}

// Collector settings of a running game (the tests run headless, which turns
// collecting off); `onThread`: whether the GC thread does the frees.
class CollectingGame : public RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    m_saved = g_GCSettings;
    g_Call = RetiredCall{};
  }
  void TearDown() override {
    RunTrace::TearDown();
    g_GCSettings = m_saved;
  }
  // After the game started (its command line is applied then).
  void Collecting(bool onThread) {
    g_GCSettings.collectEveryTick = true;
    g_GCSettings.timeBudget = 10000000;
    g_GCSettings.useGCThread = g_GCSettings.useGCThreadRequested = onThread;
  }

  GCSettings m_saved;
};

class RetiredInstances : public CollectingGame, public testing::WithParamInterface<std::tuple<Case, bool>> {};

TEST_P(RetiredInstances, BindLeaveCollectReuseCall) {
  const auto& [c, onThread] = GetParam();
  Start(runtest::DefaultGame());
  Collecting(onThread);
  CInstance* ring = CInstance_Find(100001);
  CInstance* persistent = CInstance_Find(100003);
  ASSERT_NE(ring, nullptr);
  ASSERT_NE(persistent, nullptr);
  RValue method;
  CScriptRef_CreateMethod(&method, RecordCall, AsObject(ring));
  QkObjectBase* function = method.obj;
  QkObjectBase* holder = c.holder == Holder::Itself       ? AsObject(ring)
                         : c.holder == Holder::Persistent ? AsObject(persistent)
                                                          : g_GlobalObject;
  CWeakRef* weak = nullptr;
  if (c.holder == Holder::WeakInAGlobal) {
    weak = WeakRef_Create(AsObject(ring));
    Keep(holder, "kept", Obj(weak));
  } else {
    Keep(holder, "kept", method);
  }

  if (c.leaves == Leaves::Destroyed) {
    Instance_Destroy(ring);
    g_RunRoom->RemoveDestroyedInstances(false);
  } else {
    Room_Goto(1);
    Run_ApplyRoomChange();
    ASSERT_EQ(g_CurrentRoomIndex, 1);
  }
  EXPECT_EQ(CInstance_Find(100001), nullptr);
  CollectAll(onThread);

  if (c.holder == Holder::Itself || weak != nullptr) {
    // Nothing reaches the ring or its method: both are freed, and a weak
    // reference to the ring lets go of it.
    EXPECT_FALSE(GCObjectTable_Contains(AsObject(ring)));
    EXPECT_FALSE(GCObjectTable_Contains(function));
    if (weak != nullptr) {
      ASSERT_TRUE(GCObjectTable_Contains(weak));
      EXPECT_EQ(weak->m_target, nullptr);
    }
    return;
  }
  EXPECT_TRUE(GCObjectTable_Contains(AsObject(ring)));
  // New instances never take the memory of one a method still reaches.
  std::vector<CInstance*> made;
  for (int k = 0; k < 4; ++k) made.push_back(Instance_CreateDepth(runtest::OBJ_B, 0, nullptr, nullptr, 5, 5));
  for (CInstance* i : made) EXPECT_NE(i, ring);
  CollectAll(onThread);

  const RValue* kept = holder->FindMember("kept");
  ASSERT_NE(kept, nullptr);
  ASSERT_TRUE(Method_IsMethod(kept));
  RValue result;
  RValue_SetUndefined(&result);
  CInstance* caller = made.front();
  EXPECT_EQ(Method_Call(caller, caller, &result, kept, 0, nullptr), 0);
  EXPECT_EQ(g_Call.count, 1);
  EXPECT_EQ(g_Call.self, AsObject(ring));
  EXPECT_EQ(g_Call.selfId, 100001);
  EXPECT_EQ(g_Call.other, AsObject(caller));
  EXPECT_TRUE(ring->IsRetired());
  EXPECT_NE(ring->i_flags & INSTANCE_FLAG_MARKED, 0u);
  EXPECT_EQ(ring->i_object, nullptr);

  // Once nothing reaches it, the retired instance is freed.
  Drop(holder, "kept");
  CollectAll(onThread);
  EXPECT_FALSE(GCObjectTable_Contains(AsObject(ring)));
  EXPECT_FALSE(GCObjectTable_Contains(function));
}

INSTANTIATE_TEST_SUITE_P(Cases, RetiredInstances, testing::Combine(testing::ValuesIn(kCases), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<Case, bool>>& info) {
                           std::string name = std::string(std::get<0>(info.param).name) +
                                              (std::get<1>(info.param) ? "_OnTheGCThread" : "_OnTheMainThread");
                           return name;
                         });

class QueuedMethod : public CollectingGame, public testing::WithParamInterface<bool> {};

// The ring's own case, as play meets it: the ring was marked by a collection
// under way, its break method queued behind a wide array, when the ring goes.
TEST_P(QueuedMethod, BeforeItsInstanceLeftIsMarkedSafely) {
  Start(runtest::DefaultGame());
  Collecting(GetParam());
  CInstance* ring = CInstance_Find(100001);
  ASSERT_NE(ring, nullptr);
  RValue method;
  CScriptRef_CreateMethod(&method, RecordCall, AsObject(ring));
  QkObjectBase* function = method.obj;
  Keep(AsObject(ring), "ringBreak", method);
  {
    // Marking the array queues its 3000 structs at once, ahead of the method.
    RValue* wide = g_GlobalObject->GetOrAddMember("wide");
    GCOwnerScope owner(g_GlobalObject);
    for (int i = 2999; i >= 0; --i) {
      const RValue v = Obj(Struct_New());
      RValue_SetIndexed(wide, &v, nullptr, i);
    }
  }
  g_GCSettings.timeBudget = 0;
  g_GCSettings.allocationWorkFactor = 0;
  bool queued = false;
  for (int tick = 0; tick < 10000 && !queued; ++tick) {
    GC_Collect(-1);
    queued = GC_State() == GC_STATE_MARKING && ring->m_markEpoch == g_GCEpoch && function->m_markEpoch != g_GCEpoch;
  }
  ASSERT_TRUE(queued) << "the ring marked and its method not yet";

  Instance_Destroy(ring);
  g_RunRoom->RemoveDestroyedInstances(false);
  for (int tick = 0; tick < 10000 && GC_State() != GC_STATE_IDLE; ++tick) GC_Collect(-1);
  EXPECT_EQ(GC_State(), GC_STATE_IDLE);
  // Marked in that collection, so kept by it; freed by later ones.
  g_GCSettings.timeBudget = 10000000;
  Drop(g_GlobalObject, "wide");
  CollectAll(GetParam());
  EXPECT_FALSE(GCObjectTable_Contains(AsObject(ring)));
  EXPECT_FALSE(GCObjectTable_Contains(function));
}

INSTANTIATE_TEST_SUITE_P(Frees, QueuedMethod, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("OnTheGCThread") : std::string("OnTheMainThread");
                         });

}  // namespace
