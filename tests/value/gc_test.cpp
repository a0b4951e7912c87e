#include "runtime/value/gc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <string>
#include <unordered_set>
#include <vector>

#include "runtime/boot/init_functions.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/data/ds_grid.h"
#include "runtime/data/ds_list.h"
#include "runtime/data/ds_map.h"
#include "runtime/data/ds_priority.h"
#include "runtime/data/ds_queue.h"
#include "runtime/data/ds_tables.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/run/frame.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/array_access.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/gc_slices.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"

namespace {

// ---- World ------------------------------------------------------------------------
// What the game-data loader sets up: a global-variables object in generation 4,
// the root container as its member, and the global object in generation 4's
// remembered set. Made once per process.
QkObjectBase* World() {
  static QkObjectBase* global = [] {
    const int32_t saved = g_GCAllocGeneration;
    GC_BeginLoading();
    QkObjectBase* g = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    g->m_className = "global";
    GCRootContainer_Create(g);
    g_GCAllocGeneration = saved;
    g->m_flags |= OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY;
    g_GCGenerations[4].remembered->Insert(g);
    return g;
  }();
  return global;
}

std::map<QkObjectBase*, int> g_DisposeCalls;

// Every registered object (one table scan).
std::unordered_set<const QkObjectBase*> Registered() {
  std::unordered_set<const QkObjectBase*> all;
  for (int32_t i = 0; i < GCObjectTable_Capacity(); ++i) {
    if (QkObjectBase* o = GCObjectTable_Get(i)) all.insert(o);
  }
  return all;
}

void CountDispose(RValue& result, CInstance* self, CInstance*, int, RValue*) {
  ++g_DisposeCalls[reinterpret_cast<QkObjectBase*>(self)];
  RValue_SetUndefined(&result);
}

int32_t DisposeBuiltin() {
  int32_t index = Function_FindBuiltin("gc_test_count_dispose");
  if (index < 0) {
    Function_Add("gc_test_count_dispose", CountDispose, 0, false);
    index = Function_FindBuiltin("gc_test_count_dispose");
  }
  return index;
}

// Each test runs with the objects that other tests left registered pinned (they
// may be caches such as the shared struct prototypes), default settings, no GC
// thread, and the game marked running so dispose methods are found.
class CollectorTest : public testing::Test {
 protected:
  void SetUp() override {
    World();
    savedAllocGeneration_ = g_GCAllocGeneration;
    g_GCAllocGeneration = 0;
    saved_ = g_GCSettings;
    g_GCSettings = GCSettings{};
    g_GCSettings.useGCThread = g_GCSettings.useGCThreadRequested = false;
    // Per-tick collections finish in one call unless a test asks for a small budget.
    g_GCSettings.timeBudget = 10000000;
    savedRunning_ = g_GameRunning;
    g_GameRunning = true;
    Variable_GetOrAddId("@@Dispose@@");
    Struct_GetSharedPrototype();
    Struct_CreateBasePrototype();
    pin_ = new GCObjectContainer();
    GCRootContainer_Add(pin_);
    for (int32_t i = 0; i < GCObjectTable_Capacity(); ++i) {
      QkObjectBase* o = GCObjectTable_Get(i);
      if (o != nullptr && o != pin_ && o != World() && o != g_GCRootContainer) pin_->Add(o);
    }
    temps_ = new GCObjectContainer();
    GCRootContainer_Add(temps_);
    g_DisposeCalls.clear();
    ownerBase_ = GC_OwnerCount();
  }

  void TearDown() override {
    g_GCSettings.stress = false;
    GC_PopOwners(GC_OwnerCount() - ownerBase_);
    GC_StopThread();
    GC_WaitThread();
    GC_FlushDecRefList();
    temps_->m_set->Clear();
    GCRootContainer_Remove(temps_);
    g_GCSettings.collectEveryTick = true;
    g_GCSettings.timeBudget = 100;
    // Everything this test made goes (a second pass after dispose calls).
    GC_Collect(4);
    GC_Collect(4);
    pin_->m_set->Clear();
    GCRootContainer_Remove(pin_);
    g_GameRunning = savedRunning_;
    g_GCSettings = saved_;
    g_GCAllocGeneration = savedAllocGeneration_;
  }

  QkObjectBase* NewStruct() {
    QkObjectBase* o = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Struct_Init(o);
    temps_->Add(o);
    return o;
  }
  void DropTemps() { temps_->m_set->Clear(); }
  static bool Alive(const QkObjectBase* o) { return GCObjectTable_Contains(o); }
  static void Link(QkObjectBase* from, const char* member, QkObjectBase* to) {
    RValue v;
    if (to == nullptr) {
      RValue_SetUndefined(&v);
    } else {
      v.obj = to;
      v.flags = 0;
      v.kind = VALUE_OBJECT;
    }
    from->AddValueMember(member, &v, 7);
  }
  // A rooted chain of 2000 structs, long enough that a zero budget spreads its
  // marking over ticks; the first tick has run when this returns.
  std::vector<QkObjectBase*> StartMarkingLongChain() {
    QkObjectBase* head = NewStruct();
    GCRootContainer_Add(head);
    std::vector<QkObjectBase*> chain{head};
    for (int i = 0; i < 2000; ++i) {
      QkObjectBase* next = NewStruct();
      Link(chain.back(), "next", next);
      chain.push_back(next);
    }
    DropTemps();
    GC_SetTargetFrameTime(0);
    // Nothing owed for the 2000 objects just made, or the first tick would mark them all.
    g_GCSettings.allocationWorkFactor = 0;
    GC_Collect(-1);
    return chain;
  }
  // Five links past the first one marking has not reached (0 when none).
  static size_t CutBeyondTheMarker(const std::vector<QkObjectBase*>& chain) {
    for (size_t i = 1; i < chain.size(); ++i) {
      if (chain[i]->m_markEpoch != g_GCEpoch) return i + 5;
    }
    return 0;
  }
  // Ticks until marking ends; the number of ticks.
  static int FinishMarking() {
    int ticks = 0;
    while (GC_State() == GC_STATE_MARKING && ticks < 10000) {
      GC_Collect(-1);
      ++ticks;
    }
    return ticks;
  }
  static void GiveDispose(QkObjectBase* o) {
    RValue method;
    Method_CreateForIndex(&method, DisposeBuiltin());
    o->AddValueMember("@@Dispose@@", &method, 7);
  }
  static void PushElement(ArrayRef* array, const RValue* value) {
    if (array->length == array->capacity) {
      int32_t capacity = array->capacity > 0 ? array->capacity * 2 : 4;
      array->items = static_cast<RValue*>(
          MemoryManager::ReAlloc(array->items, sizeof(RValue) * size_t(capacity), __FILE__, __LINE__, true));
      array->capacity = capacity;
    }
    GC_PushOwner(array->owner);
    RValue_CopyNew(&array->items[array->length++], value);
    GC_PopOwners(1);
  }
  static RValue StringValue(const char* text) {
    RValue v;
    RValue_SetUndefined(&v);
    RValue_SetString(&v, text);
    return v;
  }

  GCSettings saved_;
  int32_t savedAllocGeneration_ = 0;
  bool savedRunning_ = false;
  GCObjectContainer* pin_ = nullptr;
  GCObjectContainer* temps_ = nullptr;
  int ownerBase_ = 0;
};

// ---- Scenario table -------------------------------------------------------------------

enum class Op {
  New,         // a: a struct (held as a temporary until Drop)
  NewOld,      // a: a struct made in generation 4
  NewArray,    // a: an array holder
  NewWeak,     // a: a weak reference to b
  Link,        // a.member = b (b null: undefined)
  Element,     // a (array) gets element b
  ArrayValue,  // a.member = the array of holder b (or, when a is an array, a gets it as element)
  Root,        // a into the root container
  Unroot,      // a out of the root container
  OwnerPush,   // a on the owner stack
  OwnerPop,
  Dispose,     // a gets a "@@Dispose@@" method
  Drop,        // temporaries no longer held
  Collect,     // GC_Collect(n)
  Alive,       // a registered
  Dead,        // a gone
  DeadYoung,   // a gone (not checked under stress: its collections may have promoted a
               // before a young-only collection, which then rightly keeps it)
  WeakTarget,  // a (weak) reads b through "ref" (b null: undefined)
  Disposed,    // a's dispose method ran n times
  Generation,  // a is in generation n (not checked under stress, which collects on its own)
};

struct Step {
  Op op;
  const char* a = nullptr;
  const char* b = nullptr;
  int n = 0;
  const char* member = "x";
};

struct Scenario {
  const char* name;
  std::vector<Step> steps;
};

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> table = {
      {"unreachable cycle is freed",
       {{Op::New, "a"}, {Op::New, "b"}, {Op::Link, "a", "b"}, {Op::Link, "b", "a"}, {Op::Drop},
        {Op::Collect, nullptr, nullptr, 0}, {Op::DeadYoung, "a"}, {Op::DeadYoung, "b"},
        {Op::Collect, nullptr, nullptr, 4}, {Op::Dead, "a"}, {Op::Dead, "b"}}},
      {"unreachable cycle in an old generation is freed by a full collection",
       {{Op::New, "a"}, {Op::New, "b"}, {Op::Link, "a", "b"}, {Op::Link, "b", "a"}, {Op::Root, "a"}, {Op::Drop},
        {Op::Collect, nullptr, nullptr, 4}, {Op::Collect, nullptr, nullptr, 4}, {Op::Collect, nullptr, nullptr, 4},
        {Op::Alive, "b"}, {Op::Unroot, "a"}, {Op::Collect, nullptr, nullptr, 4}, {Op::Dead, "a"}, {Op::Dead, "b"}}},
      {"root keeps its graph alive",
       {{Op::New, "a"}, {Op::Root, "a"}, {Op::New, "b"}, {Op::Link, "a", "b"}, {Op::Drop},
        {Op::Collect, nullptr, nullptr, 0}, {Op::Alive, "a"}, {Op::Alive, "b"}, {Op::Collect, nullptr, nullptr, 4},
        {Op::Alive, "a"}, {Op::Alive, "b"}, {Op::Unroot, "a"}, {Op::Collect, nullptr, nullptr, 4},
        {Op::Dead, "a"}, {Op::Dead, "b"}}},
      {"struct held in an array lives with the array",
       {{Op::NewArray, "arr"}, {Op::Root, "arr"}, {Op::New, "s"}, {Op::Element, "arr", "s"}, {Op::New, "t"},
        {Op::Link, "s", "t"}, {Op::Drop}, {Op::Collect, nullptr, nullptr, 0}, {Op::Collect, nullptr, nullptr, 4},
        {Op::Alive, "s"}, {Op::Alive, "t"}, {Op::Unroot, "arr"}, {Op::Collect, nullptr, nullptr, 4},
        {Op::Dead, "arr"}, {Op::Dead, "s"}, {Op::Dead, "t"}}},
      {"struct, its array and a nested array die together",
       {{Op::New, "s"}, {Op::NewArray, "outer"}, {Op::NewArray, "inner"}, {Op::ArrayValue, "outer", "inner"},
        {Op::ArrayValue, "s", "outer"}, {Op::ArrayValue, "s", "inner", 0, "y"}, {Op::Drop},
        {Op::Collect, nullptr, nullptr, 4}, {Op::Dead, "s"}, {Op::Dead, "outer"}, {Op::Dead, "inner"}}},
      {"array held by a struct lives with the struct",
       {{Op::New, "s"}, {Op::Root, "s"}, {Op::NewArray, "arr"}, {Op::ArrayValue, "s", "arr"}, {Op::New, "t"},
        {Op::Element, "arr", "t"}, {Op::Drop}, {Op::Collect, nullptr, nullptr, 0}, {Op::Collect, nullptr, nullptr, 4},
        {Op::Alive, "arr"}, {Op::Alive, "t"}, {Op::Unroot, "s"}, {Op::Collect, nullptr, nullptr, 4},
        {Op::Dead, "s"}, {Op::Dead, "arr"}, {Op::Dead, "t"}}},
      {"owner-stack entry keeps its object alive",
       {{Op::New, "a"}, {Op::New, "b"}, {Op::Link, "a", "b"}, {Op::OwnerPush, "a"}, {Op::Drop},
        {Op::Collect, nullptr, nullptr, 4}, {Op::Alive, "a"}, {Op::Alive, "b"}, {Op::OwnerPop},
        {Op::Collect, nullptr, nullptr, 4}, {Op::Dead, "a"}, {Op::Dead, "b"}}},
      {"weak reference is cleared when its target dies",
       {{Op::New, "t"}, {Op::NewWeak, "w", "t"}, {Op::Root, "w"}, {Op::WeakTarget, "w", "t"}, {Op::Drop},
        {Op::Collect, nullptr, nullptr, 4}, {Op::Dead, "t"}, {Op::Alive, "w"}, {Op::WeakTarget, "w", nullptr}}},
      {"weak reference lives with its target and does not keep it",
       {{Op::New, "t"}, {Op::Root, "t"}, {Op::NewWeak, "w", "t"}, {Op::Drop}, {Op::Collect, nullptr, nullptr, 0},
        {Op::Collect, nullptr, nullptr, 4}, {Op::Alive, "t"}, {Op::Alive, "w"}, {Op::WeakTarget, "w", "t"},
        {Op::Unroot, "t"}, {Op::Collect, nullptr, nullptr, 4}, {Op::Dead, "t"}, {Op::Dead, "w"}}},
      {"dispose runs once, the object is freed by the next collection",
       {{Op::New, "a"}, {Op::Dispose, "a"}, {Op::New, "b"}, {Op::Link, "a", "b"}, {Op::Drop},
        {Op::Collect, nullptr, nullptr, 4}, {Op::Disposed, "a", nullptr, 1}, {Op::Alive, "a"}, {Op::Alive, "b"},
        {Op::Collect, nullptr, nullptr, 4}, {Op::Dead, "a"}, {Op::Dead, "b"}, {Op::Disposed, "a", nullptr, 1}}},
      {"reachable object with a dispose method is never disposed",
       {{Op::New, "a"}, {Op::Dispose, "a"}, {Op::Root, "a"}, {Op::Drop}, {Op::Collect, nullptr, nullptr, 4},
        {Op::Collect, nullptr, nullptr, 0}, {Op::Alive, "a"}, {Op::Disposed, "a", nullptr, 0}}},
      {"struct stored only in a generation-4 object survives a generation-0 collection",
       {{Op::NewOld, "inst"}, {Op::Root, "inst"}, {Op::New, "s"}, {Op::Link, "inst", "s"}, {Op::Drop},
        {Op::Generation, "inst", nullptr, 4}, {Op::Collect, nullptr, nullptr, 0}, {Op::Alive, "s"},
        {Op::Collect, nullptr, nullptr, 1}, {Op::Alive, "s"}, {Op::Link, "inst", nullptr},
        {Op::Collect, nullptr, nullptr, 4}, {Op::Dead, "s"}, {Op::Alive, "inst"}}},
      {"generations promote as collections widen",
       {{Op::New, "a"}, {Op::Root, "a"}, {Op::Drop}, {Op::Generation, "a", nullptr, 0},
        {Op::Collect, nullptr, nullptr, 0}, {Op::Generation, "a", nullptr, 0}, {Op::Collect, nullptr, nullptr, 1},
        {Op::Generation, "a", nullptr, 0}, {Op::Collect, nullptr, nullptr, 2}, {Op::Generation, "a", nullptr, 1},
        {Op::Collect, nullptr, nullptr, 2}, {Op::Generation, "a", nullptr, 1}, {Op::Collect, nullptr, nullptr, 3},
        {Op::Generation, "a", nullptr, 2}, {Op::Collect, nullptr, nullptr, 4}, {Op::Generation, "a", nullptr, 3},
        {Op::Collect, nullptr, nullptr, 4}, {Op::Generation, "a", nullptr, 3}, {Op::Alive, "a"}}},
      {"young object stored in a promoted one survives partial collections",
       {{Op::New, "old"}, {Op::Root, "old"}, {Op::Drop}, {Op::Collect, nullptr, nullptr, 4},
        {Op::Collect, nullptr, nullptr, 4}, {Op::New, "young"}, {Op::Link, "old", "young"}, {Op::Drop},
        {Op::Collect, nullptr, nullptr, 0}, {Op::Collect, nullptr, nullptr, 1}, {Op::Collect, nullptr, nullptr, 2},
        {Op::Alive, "young"}, {Op::Collect, nullptr, nullptr, 3}, {Op::Collect, nullptr, nullptr, 0},
        {Op::Alive, "young"}, {Op::Link, "old", nullptr}, {Op::Collect, nullptr, nullptr, 4}, {Op::Dead, "young"}}},
  };
  return table;
}

struct Mode {
  const char* name;
  bool stress;
};

class CollectorScenarios : public CollectorTest, public testing::WithParamInterface<Mode> {
 protected:
  void Run(const Scenario& s) {
    std::map<std::string, QkObjectBase*> objects;
    auto at = [&](const char* name) -> QkObjectBase* {
      if (name == nullptr) return nullptr;
      auto it = objects.find(name);
      return it == objects.end() ? nullptr : it->second;
    };
    g_GCSettings.stress = GetParam().stress;
    g_DisposeCalls.clear();  // addresses come back from the pool
    int owners = 0;
    int index = 0;
    std::vector<QkObjectBase*> rooted;
    for (const Step& step : s.steps) {
      SCOPED_TRACE(testing::Message() << s.name << ", step " << index++);
      switch (step.op) {
        case Op::New:
          objects[step.a] = NewStruct();
          break;
        case Op::NewOld: {
          const int32_t saved = g_GCAllocGeneration;
          g_GCAllocGeneration = 4;
          objects[step.a] = NewStruct();
          g_GCAllocGeneration = saved;
          break;
        }
        case Op::NewArray: {
          ArrayRef* array = ArrayRef_Create();
          temps_->Add(array->owner);
          objects[step.a] = array->owner;
          break;
        }
        case Op::NewWeak: {
          CWeakRef* w = WeakRef_Create(at(step.b));
          temps_->Add(w);
          objects[step.a] = w;
          break;
        }
        case Op::Link:
          Link(at(step.a), step.member, at(step.b));
          break;
        case Op::Element: {
          RValue v;
          v.obj = at(step.b);
          v.flags = 0;
          v.kind = VALUE_OBJECT;
          PushElement(static_cast<GCArrayThing*>(at(step.a))->m_array, &v);
          break;
        }
        case Op::ArrayValue: {
          RValue v;
          v.arr = static_cast<GCArrayThing*>(at(step.b))->m_array;
          v.flags = 0;
          v.kind = VALUE_ARRAY;
          QkObjectBase* to = at(step.a);
          if (to->m_objectKind == OBJECT_KIND_ARRAY) {
            PushElement(static_cast<GCArrayThing*>(to)->m_array, &v);
          } else {
            to->AddValueMember(step.member, &v, 7);
          }
          break;
        }
        case Op::Root:
          GCRootContainer_Add(at(step.a));
          rooted.push_back(at(step.a));
          break;
        case Op::Unroot:
          GCRootContainer_Remove(at(step.a));
          rooted.erase(std::remove(rooted.begin(), rooted.end(), at(step.a)), rooted.end());
          break;
        case Op::OwnerPush:
          GC_PushOwner(at(step.a));
          ++owners;
          break;
        case Op::OwnerPop:
          GC_PopOwners(1);
          --owners;
          break;
        case Op::Dispose:
          GiveDispose(at(step.a));
          break;
        case Op::Drop:
          DropTemps();
          break;
        case Op::Collect:
          GC_Collect(step.n);
          break;
        case Op::Alive:
          EXPECT_TRUE(Alive(at(step.a))) << step.a;
          break;
        case Op::Dead:
          EXPECT_FALSE(Alive(at(step.a))) << step.a;
          break;
        case Op::DeadYoung:
          if (!GetParam().stress) {
            EXPECT_FALSE(Alive(at(step.a))) << step.a;
          }
          break;
        case Op::WeakTarget: {
          QkObjectBase* w = at(step.a);
          ASSERT_TRUE(Alive(w));
          RValue* ref = w->GetSlot(Variable_FindId("ref"));
          ASSERT_NE(ref, nullptr);
          if (step.b == nullptr) {
            EXPECT_EQ(RValue_Kind(ref), VALUE_UNDEFINED);
          } else {
            EXPECT_EQ(RValue_Kind(ref), VALUE_OBJECT);
            EXPECT_EQ(ref->obj, at(step.b));
          }
          GC_NurseryReset();
          break;
        }
        case Op::Disposed:
          EXPECT_EQ(g_DisposeCalls[at(step.a)], step.n) << step.a;
          break;
        case Op::Generation:
          if (!GetParam().stress) {
            EXPECT_EQ(at(step.a)->m_generation, step.n) << step.a;
          }
          break;
      }
    }
    GC_PopOwners(owners);
    for (QkObjectBase* o : rooted) GCRootContainer_Remove(o);
  }
};

TEST_P(CollectorScenarios, Table) {
  for (const Scenario& s : Scenarios()) {
    Run(s);
    // Scenarios leave nothing for the next one.
    g_GCSettings.stress = false;
    DropTemps();
    GC_Collect(4);
    GC_Collect(4);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, CollectorScenarios,
                         testing::Values(Mode{"normal", false}, Mode{"stress", true}),
                         [](const testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

// ---- Random graphs against a model -----------------------------------------------------
// Random stores, drops and collections of every kind (full, per-tick with a tiny
// budget so marking spans several ticks, stress) checked after every step: every
// object the model reaches is registered; after full collections nothing it
// cannot reach is.

struct RandomMode {
  const char* name;
  bool stress;
  int64_t budget;
};

class CollectorRandom : public CollectorTest, public testing::WithParamInterface<RandomMode> {};

TEST_P(CollectorRandom, ModelReachabilityHolds) {
  std::mt19937 rng(1234);
  const int kMembers = 3;
  const char* names[kMembers] = {"m0", "m1", "m2"};
  struct Node {
    QkObjectBase* object;
    int edges[3];
    bool rooted;
    bool dead;
  };
  std::vector<Node> nodes;
  g_GCSettings.timeBudget = GetParam().budget;
  g_GCSettings.stress = GetParam().stress;

  auto reachable = [&]() {
    std::vector<char> seen(nodes.size(), 0);
    std::vector<int> stack;
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].rooted) {
        seen[i] = 1;
        stack.push_back(int(i));
      }
    }
    while (!stack.empty()) {
      int i = stack.back();
      stack.pop_back();
      for (int e : nodes[i].edges) {
        if (e >= 0 && !seen[e]) {
          seen[e] = 1;
          stack.push_back(e);
        }
      }
    }
    return seen;
  };
  auto check = [&](bool complete, int step) {
    std::vector<char> seen = reachable();
    const std::unordered_set<const QkObjectBase*> registered = Registered();
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].dead) {
        ASSERT_FALSE(seen[i]) << "step " << step << ": a reachable object was freed";
        continue;
      }
      const bool alive = registered.count(nodes[i].object) != 0;
      if (seen[i]) {
        ASSERT_TRUE(alive) << "step " << step << ": reachable node " << i << " was freed";
      } else if (!alive) {
        nodes[i].dead = true;
      } else if (complete) {
        ADD_FAILURE() << "step " << step << ": unreachable node " << i << " survived a full collection";
      }
    }
  };
  auto pickLive = [&](const std::vector<char>& seen) {
    std::vector<int> live;
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (seen[i]) live.push_back(int(i));
    }
    return live;
  };

  for (int step = 0; step < 1500; ++step) {
    std::vector<char> seen = reachable();
    std::vector<int> live = pickLive(seen);
    const int action = int(rng() % 100);
    if (action < 30 || live.empty()) {
      // New node, stored in a live node or rooted.
      QkObjectBase* o = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
      // An address handed out again means its old object was freed.
      for (size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].dead && nodes[i].object == o) {
          ASSERT_FALSE(seen[i]) << "step " << step << ": reachable node " << i << " was reused";
          nodes[i].dead = true;
        }
      }
      Node n{o, {-1, -1, -1}, false, false};
      nodes.push_back(n);
      const int id = int(nodes.size()) - 1;
      if (live.empty() || rng() % 4 == 0) {
        GCRootContainer_Add(o);
        nodes[id].rooted = true;
      } else {
        const int from = live[rng() % live.size()];
        const int member = int(rng() % kMembers);
        Link(nodes[from].object, names[member], o);
        nodes[from].edges[member] = id;
      }
    } else if (action < 60) {
      // Store one live node into another (or undefined).
      const int from = live[rng() % live.size()];
      const int member = int(rng() % kMembers);
      const int to = rng() % 5 == 0 ? -1 : live[rng() % live.size()];
      Link(nodes[from].object, names[member], to < 0 ? nullptr : nodes[to].object);
      nodes[from].edges[member] = to;
    } else if (action < 75) {
      // Unroot.
      std::vector<int> rooted;
      for (int i : live) {
        if (nodes[i].rooted) rooted.push_back(i);
      }
      if (!rooted.empty()) {
        const int i = rooted[rng() % rooted.size()];
        GCRootContainer_Remove(nodes[i].object);
        nodes[i].rooted = false;
      }
    } else if (action < 95) {
      GC_Collect(-1);
    } else {
      GC_Collect(int(rng() % 5));
    }
    check(false, step);
    if (HasFatalFailure()) return;
  }
  // Unroot everything still rooted except a few, then collect fully.
  g_GCSettings.stress = false;
  GC_Collect(4);
  GC_Collect(4);
  check(true, -1);
  for (Node& n : nodes) {
    if (!n.dead && n.rooted) GCRootContainer_Remove(n.object);
    n.rooted = false;
  }
  GC_Collect(4);
  check(true, -2);
}

INSTANTIATE_TEST_SUITE_P(Modes, CollectorRandom,
                         testing::Values(RandomMode{"budget100", false, 100}, RandomMode{"tinyBudget", false, 0},
                                         RandomMode{"stress", true, 0}),
                         [](const testing::TestParamInfo<RandomMode>& info) { return std::string(info.param.name); });

// ---- The root container before a game ------------------------------------------------------

// What the engine roots while no global object holds a root container (no game
// loaded yet, or between games) lives on: here the shared struct prototype, made
// first for the struct of an error raised before any game. The global object
// made later holds the container it is in.
TEST_F(CollectorTest, WhatIsRootedBeforeAnyGameLivesAndTheNextGlobalObjectHoldsIt) {
  GCObjectContainer* const held = g_GCRootContainer;
  g_GCRootContainer = nullptr;
  Struct_ForgetSharedPrototype();
  QkObjectBase* plain = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  Struct_Init(plain);
  QkObjectBase* const prototype = plain->m_prototype;
  GC_Collect(4);
  GC_Collect(4);
  EXPECT_EQ(Registered().count(prototype), 1u);
  EXPECT_EQ(Registered().count(plain), 0u) << "nothing holds the struct itself";

  QkObjectBase* global = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  GCRootContainer_Create(global);
  const RValue* roots = global->FindMember("@@ObjectContainer@@");
  ASSERT_NE(roots, nullptr);
  EXPECT_EQ(roots->obj, g_GCRootContainer);
  EXPECT_TRUE(g_GCRootContainer->Contains(prototype));
  // That global object is held by nothing here: it goes, and all it holds.
  Struct_ForgetSharedPrototype();
  g_GCRootContainer = held;
}

// ---- Incremental marking ------------------------------------------------------------------

TEST_F(CollectorTest, IncrementalCycleKeepsObjectsMovedBehindTheMarker) {
  std::vector<QkObjectBase*> chain = StartMarkingLongChain();
  QkObjectBase* head = chain.front();
  ASSERT_EQ(GC_State(), GC_STATE_MARKING) << "marking should not finish in one zero-budget tick";
  // Move a part of the chain that marking has not reached yet (not marked, not
  // queued) behind an object that is already marked.
  const size_t cut = CutBeyondTheMarker(chain);
  ASSERT_GT(cut, 5u);
  ASSERT_LT(cut, chain.size());
  ASSERT_NE(chain[cut]->m_markEpoch, g_GCEpoch);
  ASSERT_EQ(chain[cut]->m_flags & OBJECT_FLAG_QUEUED, 0u);
  ASSERT_EQ(head->m_markEpoch, g_GCEpoch);
  Link(head, "moved", chain[cut]);
  Link(chain[cut - 1], "next", nullptr);
  // An object made during the cycle and held by nothing.
  QkObjectBase* fresh = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  EXPECT_GT(FinishMarking(), 0);
  for (size_t i = 0; i < chain.size(); ++i) ASSERT_TRUE(Alive(chain[i])) << i;
  EXPECT_TRUE(Alive(fresh)) << "made during the cycle, so not freed by it";
  GC_SetTargetFrameTime(100);
  GC_Collect(4);
  EXPECT_FALSE(Alive(fresh));
  GCRootContainer_Remove(head);
}

TEST_F(CollectorTest, IncrementalCycleKeepsObjectsMovedIntoAnOlderGeneration) {
  // The older object is outside every per-tick cycle and never marked by one: a
  // store into it during marking must still keep the stored object.
  const int32_t saved = g_GCAllocGeneration;
  g_GCAllocGeneration = 4;
  QkObjectBase* old = NewStruct();
  g_GCAllocGeneration = saved;
  GCRootContainer_Add(old);
  std::vector<QkObjectBase*> chain = StartMarkingLongChain();
  QkObjectBase* head = chain.front();
  ASSERT_EQ(GC_State(), GC_STATE_MARKING);
  ASSERT_LT(g_GCCycleOldestGeneration, old->m_generation);
  const size_t cut = CutBeyondTheMarker(chain);
  ASSERT_GT(cut, 5u);
  ASSERT_LT(cut, chain.size());
  ASSERT_EQ(chain[cut]->m_flags & OBJECT_FLAG_QUEUED, 0u);
  Link(old, "held", chain[cut]);
  Link(chain[cut - 1], "next", nullptr);
  FinishMarking();
  for (size_t i = 0; i < chain.size(); ++i) ASSERT_TRUE(Alive(chain[i])) << i;
  GC_SetTargetFrameTime(100);
  GCRootContainer_Remove(head);
  GCRootContainer_Remove(old);
}

// ---- The end of a cycle over several ticks ------------------------------------------------
// With a zero budget, sweeping and packing stop after every object, so the game
// runs between each step. Live and dead structs alternate in the table so every
// step has both around it.

class CycleEndTest : public CollectorTest {
 protected:
  void SetUp() override {
    CollectorTest::SetUp();
    keep_ = new GCObjectContainer();
    GCRootContainer_Add(keep_);
    const int32_t saved = g_GCAllocGeneration;
    g_GCAllocGeneration = 4;
    old_ = NewStruct();
    g_GCAllocGeneration = saved;
    keep_->Add(old_);
  }
  void TearDown() override {
    keep_->m_set->Clear();
    GCRootContainer_Remove(keep_);
    CollectorTest::TearDown();
  }
  // n live structs (held by the keep container) and n dead ones in between,
  // each dead one holding a string and the next dead one.
  void MakeWorld(int n) {
    QkObjectBase* previous = nullptr;
    for (int i = 0; i < n; ++i) {
      QkObjectBase* l = NewStruct();
      keep_->Add(l);
      live_.push_back(l);
      QkObjectBase* d = NewStruct();
      RValue text = StringValue("held by a dead struct");
      d->AddValueMember("s", &text, 7);
      RValue_Free(&text);
      if (previous != nullptr) Link(d, "next", previous);
      previous = d;
      dead_.push_back(d);
    }
    DropTemps();
  }
  // Every call stops after its first unit of work.
  void Slow() {
    g_GCSettings.timeBudget = 0;
    g_GCSettings.clockCheckInterval = 1;
    g_GCSettings.quotaFactor = 0;
    g_GCSettings.allocationWorkFactor = 0;
  }
  // Per-tick collections until the state is reached (false when never).
  static bool TickUntil(int32_t state) {
    for (int i = 0; i < 100000; ++i) {
      if (GC_State() == state) return true;
      GC_Collect(-1);
    }
    return GC_State() == state;
  }
  static bool TickUntilIdle() { return TickUntil(GC_STATE_IDLE); }
  QkObjectBase* NewUnheld() {
    QkObjectBase* o = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Struct_Init(o);
    return o;
  }
  static QkObjectBase* WeakTarget(QkObjectBase* weak) {
    RValue* ref = weak->GetSlot(Variable_FindId("ref"));
    QkObjectBase* target = ref != nullptr && RValue_Kind(ref) == VALUE_OBJECT ? ref->obj : nullptr;
    GC_NurseryReset();
    return target;
  }

  GCObjectContainer* keep_ = nullptr;
  QkObjectBase* old_ = nullptr;  // generation 4
  std::vector<QkObjectBase*> live_;
  std::vector<QkObjectBase*> dead_;
};

struct SweepCase {
  const char* name;
  bool thread;
  bool finishByFullCollection;
};

class CycleEndSweep : public CycleEndTest, public testing::WithParamInterface<SweepCase> {};

TEST_P(CycleEndSweep, GameRunsSafelyBetweenSweepSteps) {
  if (GetParam().thread) {
    g_GCSettings.useGCThread = g_GCSettings.useGCThreadRequested = true;
    GC_StartThread();
  }
  CWeakRef* toDead = WeakRef_Create(nullptr);
  CWeakRef* toLive = WeakRef_Create(nullptr);
  keep_->Add(toDead);
  keep_->Add(toLive);
  GC_Collect(4);  // the world settles; what follows is made after it
  MakeWorld(300);
  // Dead arrays: one holding a dead struct and a string, held as a value by a
  // dead struct; a main-thread sweep frees array records last.
  ArrayRef* array = ArrayRef_Create();
  RValue element;
  element.obj = dead_[5];
  element.flags = 0;
  element.kind = VALUE_OBJECT;
  PushElement(array, &element);
  RValue text = StringValue("element");
  PushElement(array, &text);
  RValue_Free(&text);
  RValue held;
  held.arr = array;
  held.flags = 0;
  held.kind = VALUE_ARRAY;
  dead_[7]->AddValueMember("arr", &held, 7);
  QkObjectBase* lastDead = dead_.back();
  toDead->SetTarget(lastDead);
  lastDead->AddWeakRef(toDead);
  toLive->SetTarget(live_.back());
  live_.back()->AddWeakRef(toLive);
  // Dead and held by nothing at all.
  QkObjectBase* loner = NewStruct();
  DropTemps();

  Slow();
  ASSERT_TRUE(TickUntil(GC_STATE_SWEEPING));
  ASSERT_TRUE(Alive(lastDead)) << "the sweep has not reached the last slots yet";
  EXPECT_TRUE(GC_IsCondemned(lastDead));
  EXPECT_FALSE(GC_IsCondemned(live_.back()));
  EXPECT_EQ(WeakTarget(toDead), nullptr) << "a target waiting to be freed is not handed out";
  EXPECT_EQ(WeakTarget(toLive), live_.back());
  // Made and stored while sweeping: into an old object and a young one.
  QkObjectBase* fresh = NewUnheld();
  QkObjectBase* fresh2 = NewUnheld();
  Link(old_, "fresh", fresh);
  Link(live_[0], "fresh", fresh2);
  // A live object moved: its old holder lets it go.
  QkObjectBase* moved = live_[150];
  Link(old_, "moved", moved);
  keep_->Remove(moved);
  // A dead object released directly by the game before the sweep gets to it.
  ASSERT_TRUE(Alive(loner));
  loner->Release(false);

  if (GetParam().finishByFullCollection) {
    GC_Collect(4);
  } else {
    ASSERT_TRUE(TickUntilIdle());
  }
  ASSERT_TRUE(GC_CollectionCompleted() || GC_State() == GC_STATE_IDLE);
  GC_WaitThread();
  GC_FlushDecRefList();
  for (QkObjectBase* l : live_) EXPECT_TRUE(Alive(l));
  EXPECT_TRUE(Alive(fresh));
  EXPECT_TRUE(Alive(fresh2));
  EXPECT_FALSE(Alive(dead_[10]));
  EXPECT_FALSE(Alive(lastDead));
  EXPECT_EQ(toDead->m_target, nullptr);
  // Later young-only collections keep what the old object holds.
  g_GCSettings.timeBudget = 10000000;
  GC_Collect(0);
  GC_Collect(1);
  EXPECT_TRUE(Alive(fresh));
  EXPECT_TRUE(Alive(moved));
  EXPECT_TRUE(Alive(fresh2));
  Link(old_, "fresh", nullptr);
  Link(old_, "moved", nullptr);
  GC_Collect(4);
  EXPECT_FALSE(Alive(fresh));
  EXPECT_FALSE(Alive(moved));
}

INSTANTIATE_TEST_SUITE_P(Modes, CycleEndSweep,
                         testing::Values(SweepCase{"mainThread", false, false}, SweepCase{"gcThread", true, false},
                                         SweepCase{"mainThreadFullMidway", false, true},
                                         SweepCase{"gcThreadFullMidway", true, true}),
                         [](const testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

TEST_F(CycleEndTest, CollectionsKeepUpWithAllocationWhateverTheBudget) {
  // Each call still owes work for what was made since the previous one: with a
  // zero budget, garbage made every tick must not pile up tick after tick. The
  // pause limit is off: it stops a call by the clock, so a preempted test
  // process would carry work over and the bound would depend on the load.
  g_GCSettings.timeBudget = 0;
  g_GCSettings.pauseLimit = -1;
  const int kPerTick = 300;
  const int32_t base = GCObjectTable_Count();
  int32_t most = 0;
  for (int tick = 0; tick < 60; ++tick) {
    for (int i = 0; i < kPerTick; ++i) NewUnheld();
    GC_Collect(-1);
    most = std::max(most, GCObjectTable_Count() - base);
  }
  EXPECT_LT(most, kPerTick * 6);
}

TEST_F(CycleEndTest, PauseLimitStopsTheQuotaUntilTheUnpaidWorkOutgrowsTheTable) {
  // A zero pause limit and budget: a call stops at its first clock read however
  // much the objects made since the previous call owe, and carries the rest.
  MakeWorld(1000);
  GC_Collect(4);  // what the world's objects owe is paid here
  g_GCSettings.timeBudget = 0;
  g_GCSettings.pauseLimit = 0;
  g_GCSettings.clockCheckInterval = 1;
  g_GCSettings.quotaFactor = 0;
  g_GCSettings.allocationWorkFactor = 3.0;
  const int32_t base = GCObjectTable_Count();
  int calls = 0;
  int stoppedEarly = 0;
  while (GC_State() != GC_STATE_IDLE || calls == 0) {
    // Each tick's garbage owes 3 units an object: far more than one unit a call.
    for (int i = 0; i < 50; ++i) NewUnheld();
    GC_Collect(-1);
    ++calls;
    if (GC_State() != GC_STATE_IDLE) ++stoppedEarly;
    ASSERT_LT(calls, 100000) << "the cycle never ended";
  }
  EXPECT_GT(stoppedEarly, 10) << "calls should stop at the limit, not pay the quota";
  // Once the unpaid units passed two per registered object, a call paid them
  // all and the cycle ended: with three units owed per object made, the
  // garbage made meanwhile stays near twice what the table held before.
  EXPECT_LT(GCObjectTable_Count() - base, 3 * base);
  for (QkObjectBase* l : live_) EXPECT_TRUE(Alive(l));

  // With the limit off the same quota is paid in the call that owes it.
  g_GCSettings.pauseLimit = -1;
  for (int i = 0; i < 3000; ++i) NewUnheld();
  GC_Collect(-1);
  EXPECT_NE(GC_State(), GC_STATE_MARKING);
}

TEST_F(CycleEndTest, GarbageStaysWithinItsBoundWhenCallsStopAtTheirLimit) {
  // Every call stops at its first clock read (zero budget and pause limit) and
  // each tick makes garbage owing far more than that; a dropped reference to
  // an old object every tenth tick makes the next cycles cover the older
  // generations, whose cycles run over many ticks, the objects made meanwhile
  // being promoted with the survivors. The unpaid work was bounded by the
  // table's size, which the garbage itself grew: cycle after cycle the table
  // grew. The garbage bound holds it at the live set times the growth limit
  // plus the floor, and a tick's garbage beyond.
  MakeWorld(1000);
  GC_Collect(4);
  GC_Collect(4);  // the live estimate: what this full collection left
  g_GCSettings.timeBudget = 0;
  g_GCSettings.pauseLimit = 0;
  g_GCSettings.clockCheckInterval = 1;
  g_GCSettings.quotaFactor = 0;
  g_GCSettings.allocationWorkFactor = 3.0;
  g_GCSettings.heapGrowthLimit = 2.0;
  g_GCSettings.heapGrowthFloor = 500;
  const int32_t live = GCObjectTable_Count();
  constexpr int kPerTick = 200;
  int32_t most = 0;
  int completed = 0;
  for (int tick = 0; tick < 1500; ++tick) {
    for (int i = 0; i < kPerTick; ++i) NewUnheld();
    if (tick % 10 == 9) GC_NoteDroppedRef(old_);
    GC_Collect(-1);
    if (GC_CollectionCompleted()) ++completed;
    most = std::max(most, GCObjectTable_Count());
  }
  EXPECT_GT(completed, 10);
  EXPECT_LE(most, 2 * live + 500 + kPerTick);
  for (QkObjectBase* l : live_) EXPECT_TRUE(Alive(l));
  // With no bound the same ticks leave the table growing.
  g_GCSettings.heapGrowthLimit = -1;
  int32_t unbounded = 0;
  for (int tick = 0; tick < 1500; ++tick) {
    for (int i = 0; i < kPerTick; ++i) NewUnheld();
    if (tick % 10 == 9) GC_NoteDroppedRef(old_);
    GC_Collect(-1);
    unbounded = std::max(unbounded, GCObjectTable_Count());
  }
  EXPECT_GT(unbounded, 2 * most) << "the scenario no longer outgrows the bound without it";
}

TEST_F(CycleEndTest, GarbageBoundFollowsTheLiveSetAsItGrows) {
  // A live set that outgrows the bound is not garbage: the cycles that end
  // past it (whole, in one call) measure the new live set, and the bound
  // follows it instead of making every later call pay a whole cycle.
  MakeWorld(200);
  GC_Collect(4);
  g_GCSettings.timeBudget = 0;
  g_GCSettings.pauseLimit = 0;
  g_GCSettings.clockCheckInterval = 1;
  g_GCSettings.quotaFactor = 0;
  g_GCSettings.heapGrowthLimit = 2.0;
  g_GCSettings.heapGrowthFloor = 100;
  const int64_t before = GC_HeapBound();
  ASSERT_GT(before, 0);
  std::vector<QkObjectBase*> grown;
  for (int i = 0; i < 3000; ++i) {
    QkObjectBase* l = NewStruct();
    keep_->Add(l);
    grown.push_back(l);
  }
  DropTemps();
  ASSERT_GT(GCObjectTable_Count(), before);
  for (int tick = 0; tick < 20; ++tick) GC_Collect(-1);
  EXPECT_GE(GC_HeapBound(), 2 * int64_t(grown.size()));
  for (QkObjectBase* l : grown) EXPECT_TRUE(Alive(l));
  // Past that, calls stop at their limit again: a few objects made per tick
  // leave cycles under way between ticks.
  int stopped = 0;
  for (int tick = 0; tick < 50; ++tick) {
    for (int i = 0; i < 20; ++i) NewUnheld();
    GC_Collect(-1);
    if (GC_State() != GC_STATE_IDLE) ++stopped;
  }
  EXPECT_GT(stopped, 10);
}

// The bound in bytes counts what objects and values hold. Garbage a young
// collection freed waits in the pools for the next objects (the bytes in use
// stay where they were): it is no garbage a cycle must end for, and slow calls
// go on stopping at their limit. Values still held past the bound are: the
// next calls end their cycles whole and free them.
TEST_F(CycleEndTest, TheByteBoundCountsWhatIsHeldNotWhatThePoolsKeep) {
  // The live set: a chain of 2,000 structs, whose marking takes an entry each.
  std::vector<QkObjectBase*> chain{NewStruct()};
  keep_->Add(chain.back());
  for (int i = 0; i < 2000; ++i) {
    QkObjectBase* next = NewStruct();
    Link(chain.back(), "next", next);
    chain.push_back(next);
  }
  DropTemps();
  GC_Collect(4);
  GC_Collect(4);  // the live level: what this full collection left
  constexpr int64_t kFloor = int64_t(4) << 20;
  g_GCSettings.heapBytesGrowthLimit = 1.0;
  g_GCSettings.heapBytesGrowthFloor = kFloor;
  const int64_t inUse = MemoryManager::GetBytesInUse();
  const int64_t held = GC_BytesHeld();
  const int32_t members[] = {Variable_GetOrAddId("px"), Variable_GetOrAddId("py"), Variable_GetOrAddId("pz")};
  for (int i = 0; i < 60000; ++i) {
    QkObjectBase* o = NewUnheld();
    for (int32_t id : members) o->AddRealMemberById(id, i, 7);
  }
  GC_Collect(0);
  // (Earlier work may have left free pool elements these structs took.)
  ASSERT_GT(MemoryManager::GetBytesInUse() - inUse, 2 * kFloor) << "the pools keep far more than the floor";
  EXPECT_LT(GC_BytesHeld() - held, kFloor);

  Slow();
  g_GCSettings.quotaSmoothing = 1.0;  // nothing left owed for the structs just freed
  GC_NoteDroppedRef(old_);  // the cycle covers the old generations, the chain a unit a call
  GC_Collect(-1);
  for (int tick = 0; tick < 5; ++tick) {
    ASSERT_EQ(GC_State(), GC_STATE_MARKING) << "tick " << tick << ": the pools' reserve ended the cycle";
    GC_Collect(-1);
  }

  ASSERT_TRUE(TickUntilIdle());

  // Unheld structs holding 8,192 values each: past the bound.
  const int64_t beforeArrays = GC_BytesHeld();
  std::vector<QkObjectBase*> holders;
  for (int i = 0; i < 64; ++i) {
    QkObjectBase* holder = NewUnheld();
    RValue value;
    RValue_SetUndefined(&value);
    ArrayRef* array = Array_NewValue(&value, 8192);
    for (int32_t e = 0; e < 8192; ++e) RValue_SetReal(&array->items[e], e);
    holder->AddValueMember("values", &value, 7);
    RValue_Free(&value);
    holders.push_back(holder);
  }
  ASSERT_GT(GC_BytesHeld(), GC_ByteBound());
  // A slow call runs the whole cycle and frees them.
  GC_Collect(-1);
  EXPECT_EQ(GC_State(), GC_STATE_IDLE);
  for (QkObjectBase* h : holders) EXPECT_FALSE(Alive(h));
  EXPECT_LT(GC_BytesHeld(), beforeArrays + kFloor / 2);
  for (QkObjectBase* c : chain) EXPECT_TRUE(Alive(c));
}

TEST_F(CycleEndTest, ContainerEditsDuringItsSlicedMarkingLoseNoObject) {
  // A container whose set marking looks at in two chunks (512 entries, 256 a
  // chunk), laid out so that edits between the chunks carry an entry not
  // looked at yet below the scan position: removing the entry at 255 pulls
  // the one at 256 (home 255) down, and an insert with home 510 pushes the
  // entry at 511 round to 0.
  GC_Collect(4);
  GC_Collect(4);
  constexpr int32_t kMask = 511;
  auto withHome = [&](int32_t lo, int32_t hi) {
    for (;;) {
      QkObjectBase* o = NewUnheld();
      const int32_t home = ObjectSet_Hash(o) & kMask;
      if (home >= lo && home <= hi) return o;
    }
  };
  auto* container = new GCObjectContainer();
  GCRootContainer_Add(container);
  for (int i = 0; i < 200; ++i) container->Add(withHome(300, 450));
  QkObjectBase* atHome255 = withHome(255, 255);
  QkObjectBase* pulledDown = withHome(255, 255);
  QkObjectBase* atHome510 = withHome(510, 510);
  QkObjectBase* pushedRound = withHome(511, 511);
  QkObjectBase* inserted = withHome(510, 510);
  for (QkObjectBase* o : {atHome255, pulledDown, atHome510, pushedRound}) container->Add(o);
  const ObjectSet* set = container->m_set;
  ASSERT_EQ(set->capacity, kMask + 1);
  ASSERT_EQ(set->entries[256].value, pulledDown);
  ASSERT_EQ(set->entries[511].value, pushedRound);

  Slow();
  g_GCSettings.quotaSmoothing = 1.0;
  auto lookedAt = [](const QkObjectBase* o) {
    return o->m_markEpoch == g_GCEpoch || (o->m_flags & OBJECT_FLAG_QUEUED) != 0;
  };
  for (int i = 0; i < 100000; ++i) {
    GC_Collect(-1);
    if (g_GCSlicedHolder == container && lookedAt(atHome255)) break;
  }
  ASSERT_EQ(g_GCSlicedHolder, container) << "marking should stop inside the container";
  ASSERT_FALSE(lookedAt(pulledDown));
  ASSERT_FALSE(lookedAt(pushedRound));
  container->Remove(atHome255);
  container->Add(inserted);
  ASSERT_EQ(set->entries[255].value, pulledDown);
  ASSERT_EQ(set->entries[0].value, pushedRound);
  ASSERT_TRUE(TickUntilIdle());
  EXPECT_TRUE(Alive(pulledDown));
  EXPECT_TRUE(Alive(pushedRound));
  EXPECT_TRUE(Alive(inserted));
  GCRootContainer_Remove(container);
}

TEST_F(CycleEndTest, DisposeCallsOverSeveralTicksComeBeforeAnyFree) {
  MakeWorld(200);
  // The last dead object in the table has the dispose method; the sweep meets
  // every other dead object first.
  QkObjectBase* disposing = dead_.back();
  GiveDispose(disposing);
  Slow();
  ASSERT_TRUE(TickUntil(GC_STATE_SWEEPING));
  int ticks = 0;
  while (GC_State() == GC_STATE_SWEEPING && ticks < 100000) {
    // Made during the dispose pass and held by nothing but an old object.
    if (ticks == 3) Link(old_, "fresh", NewUnheld());
    GC_Collect(-1);
    ++ticks;
  }
  EXPECT_GT(ticks, 3) << "the pass should span ticks at a zero budget";
  EXPECT_EQ(GC_State(), GC_STATE_IDLE) << "dispose calls end the cycle";
  EXPECT_EQ(g_DisposeCalls[disposing], 1);
  for (QkObjectBase* d : dead_) ASSERT_TRUE(Alive(d)) << "nothing is freed by a cycle that called dispose";
  ASSERT_TRUE(TickUntil(GC_STATE_SWEEPING));
  ASSERT_TRUE(TickUntilIdle());
  for (QkObjectBase* d : dead_) EXPECT_FALSE(Alive(d));
  EXPECT_EQ(g_DisposeCalls[disposing], 1);
  RValue* fresh = old_->FindMember("fresh");
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(Alive(fresh->obj));
}

TEST_F(CycleEndTest, PromotionOverSeveralTicksKeepsTheBarrierRight) {
  MakeWorld(300);
  Slow();
  // Widen the next tick's collection to generations 0..2: survivors of
  // generation 0 are promoted while the table is packed.
  g_GCDroppedRefHint = 1;
  ASSERT_TRUE(TickUntil(GC_STATE_PACKING));
  // A live object the pack has not reached: still in generation 0.
  QkObjectBase* ahead = nullptr;
  for (auto it = live_.rbegin(); it != live_.rend() && ahead == nullptr; ++it) {
    if ((*it)->m_generation == 0) ahead = *it;
  }
  ASSERT_NE(ahead, nullptr) << "the pack should not finish in one zero-budget tick";
  const int32_t aheadSlot = ahead->m_tableSlot;
  // Made while packing, stored only in that object and in the old one.
  QkObjectBase* young = NewUnheld();
  QkObjectBase* young2 = NewUnheld();
  Link(ahead, "young", young);
  Link(old_, "young", young2);
  // A live object released directly before the pack reaches it; its slot is
  // not handed out again while the pack is under way.
  QkObjectBase* gone = live_.back() == ahead ? live_[live_.size() - 2] : live_.back();
  keep_->Remove(gone);
  const int32_t goneSlot = gone->m_tableSlot;
  gone->Release(false);
  QkObjectBase* late = NewUnheld();
  EXPECT_NE(late->m_tableSlot, goneSlot);
  late->Release(false);
  ASSERT_TRUE(TickUntilIdle());
  EXPECT_EQ(ahead->m_generation, 1);
  EXPECT_LE(ahead->m_tableSlot, aheadSlot);
  EXPECT_EQ(young->m_generation, 0) << "made after the promotion";
  for (QkObjectBase* l : live_) {
    if (l != gone) {
      EXPECT_EQ(l->m_generation, 1);
    }
  }
  // Generation-0 collections now mark from the remembered sets only.
  g_GCSettings.timeBudget = 10000000;
  GC_Collect(0);
  EXPECT_TRUE(Alive(young)) << "held by a promoted object";
  EXPECT_TRUE(Alive(young2));
  GC_Collect(1);
  EXPECT_TRUE(Alive(young));
  EXPECT_TRUE(Alive(young2));
  Link(ahead, "young", nullptr);
  Link(old_, "young", nullptr);
  GC_Collect(4);
  EXPECT_FALSE(Alive(young));
}

// ---- Long holders marked in slices ---------------------------------------------------------
// A rooted array (or ds list, ds queue, ds map, ds grid, ds priority queue,
// keep-alive container, or struct with many members) of structs that nothing
// else holds,
// its marking stopped part way (at a zero budget every call looks at one chunk
// of values); builtins then move, insert, delete, sort and store values before
// marking goes on. Every struct the holder has when the cycle ends must have
// survived it.

void ByIndexDescending(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  auto index = [](const RValue& v) {
    const RValue* i = RValue_Kind(&v) == VALUE_OBJECT ? v.obj->FindMember("i") : nullptr;
    return i != nullptr ? i->real : -1.0;
  };
  RValue_SetReal(&result, index(args[1]) - index(args[0]));
}

enum class Holder { Array, List, Queue, Map, Struct, Grid, Priority, Container };

// The grid's shape: as many cells as the other holders have values.
constexpr int32_t kGridWidth = 40;

// What a case has at hand between two slices.
struct SlicedScene {
  RValue handle;      // the array value, the structure's reference, or the struct
  int32_t cut = 0;    // the first value marking has not looked at
  RValue comparator;  // method value of ByIndexDescending
  RValue extra[2];    // structs made before marking began, held by nothing else
};

struct SlicedCase {
  const char* name;
  Holder holder;
  void (*act)(SlicedScene& scene);
};

RValue Number(double d) {
  RValue v;
  RValue_SetReal(&v, d);
  return v;
}

RValue Counted(const RValue& v) {
  RValue copy;
  RValue_CopyNew(&copy, &v);
  return copy;
}

// Calls a builtin by name; the arguments are released after the call.
RValue CallBuiltin(const char* name, std::vector<RValue> args) {
  RValue result;
  RValue_SetUndefined(&result);
  const int32_t index = Function_FindBuiltin(name);
  EXPECT_GE(index, 0) << name;
  if (index >= 0) Function_CallBuiltin(index, result, nullptr, nullptr, int(args.size()), args.data());
  for (RValue& a : args) RValue_Free(&a);
  return result;
}

void CallAndDrop(const char* name, std::vector<RValue> args) {
  RValue result = CallBuiltin(name, std::move(args));
  RValue_Free(&result);
}

constexpr int32_t kSlicedLength = 1200;

RValue Str(const char* text) {
  RValue v;
  RValue_SetUndefined(&v);
  RValue_SetString(&v, text);
  return v;
}

// "ds_list_create", "ds_queue_destroy", ...
const char* DsName(Holder h, const char* verb) {
  static std::string name;
  name = std::string(h == Holder::List       ? "ds_list_"
                     : h == Holder::Queue    ? "ds_queue_"
                     : h == Holder::Grid     ? "ds_grid_"
                     : h == Holder::Priority ? "ds_priority_"
                                             : "ds_map_") +
         verb;
  return name.c_str();
}

int32_t DsIndex(const RValue& handle) { return int32_t(uint32_t(uint64_t(handle.i64))); }

// The holder's collected object and its values (a queue's from head to tail).
QkObjectBase* HolderObject(Holder h, const RValue& handle) {
  switch (h) {
    case Holder::Array:
      return handle.arr->owner;
    case Holder::List:
      return DS_GetList(DsIndex(handle))->gcProxy;
    case Holder::Queue: {
      int slots = 0;
      return DS_GetQueueTable(&slots)[DsIndex(handle)]->gcProxy;
    }
    case Holder::Map:
      return DS_GetMap(DsIndex(handle))->gcProxy;
    case Holder::Struct:
    case Holder::Container:
      return handle.obj;
    case Holder::Grid: {
      int slots = 0;
      return DS_GetGridTable(&slots)[DsIndex(handle)]->gcProxy;
    }
    case Holder::Priority: {
      int slots = 0;
      return DS_GetPriorityTable(&slots)[DsIndex(handle)]->gcProxy;
    }
  }
  return nullptr;
}

std::vector<RValue*> HeldValues(Holder h, const RValue& handle) {
  std::vector<RValue*> values;
  switch (h) {
    case Holder::Array:
      for (int32_t i = 0; i < handle.arr->length; ++i) values.push_back(&handle.arr->items[i]);
      break;
    case Holder::List: {
      CDS_List* l = DS_GetList(DsIndex(handle));
      for (int32_t i = 0; i < l->count; ++i) values.push_back(&l->items[i]);
      break;
    }
    case Holder::Queue: {
      int slots = 0;
      CDS_Queue* q = DS_GetQueueTable(&slots)[DsIndex(handle)];
      for (int32_t i = q->head; i < q->tail; ++i) values.push_back(&q->items[i]);
      break;
    }
    case Holder::Map:
      DS_GetMap(DsIndex(handle))->ForEach([&](DsMapNode* n) { values.push_back(&n->value); });
      break;
    case Holder::Struct: {
      const VariableMap* map = handle.obj->m_variables;
      for (int32_t i = 0; i < map->capacity; ++i) {
        if (map->entries[i].hash != 0) values.push_back(map->entries[i].slot);
      }
      break;
    }
    case Holder::Grid: {
      int slots = 0;
      CDS_Grid* g = DS_GetGridTable(&slots)[DsIndex(handle)];
      for (int32_t i = 0; i < g->CellCount(); ++i) values.push_back(&g->cells[i]);
      break;
    }
    case Holder::Priority: {
      int slots = 0;
      CDS_Priority* q = DS_GetPriorityTable(&slots)[DsIndex(handle)];
      for (int32_t i = 0; i < q->count; ++i) values.push_back(&q->values[i]);
      break;
    }
    case Holder::Container: {
      // The set holds objects, not values: views of them, in entry order,
      // valid until the next call.
      static std::vector<RValue> views;
      views.clear();
      const ObjectSet* set = static_cast<GCObjectContainer*>(handle.obj)->m_set;
      for (int32_t i = 0; i < set->capacity; ++i) {
        if (set->entries[i].hash == 0) continue;
        RValue v;
        v.obj = set->entries[i].value;
        v.flags = 0;
        v.kind = VALUE_OBJECT;
        views.push_back(v);
      }
      for (RValue& v : views) values.push_back(&v);
      break;
    }
  }
  return values;
}

// The container's objects in entry order.
std::vector<QkObjectBase*> ContainerObjects(const RValue& handle) {
  std::vector<QkObjectBase*> objects;
  for (RValue* v : HeldValues(Holder::Container, handle)) objects.push_back(v->obj);
  return objects;
}

const SlicedCase kSlicedCases[] = {
    {"array: delete below the scan position", Holder::Array,
     [](SlicedScene& s) { CallAndDrop("array_delete", {Counted(s.handle), Number(0), Number(20)}); }},
    {"array: delete across the scan position", Holder::Array,
     [](SlicedScene& s) { CallAndDrop("array_delete", {Counted(s.handle), Number(s.cut - 5), Number(10)}); }},
    {"array: shift three times", Holder::Array,
     [](SlicedScene& s) {
       for (int i = 0; i < 3; ++i) CallAndDrop("array_shift", {Counted(s.handle)});
     }},
    {"array: insert at the front", Holder::Array,
     [](SlicedScene& s) {
       CallAndDrop("array_insert", {Counted(s.handle), Number(0), Counted(s.extra[0]), Counted(s.extra[1])});
     }},
    {"array: pop and insert at the front", Holder::Array,
     [](SlicedScene& s) {
       RValue last = CallBuiltin("array_pop", {Counted(s.handle)});
       CallAndDrop("array_insert", {Counted(s.handle), Number(0), last});
     }},
    {"array: sort by a comparator (the order reversed)", Holder::Array,
     [](SlicedScene& s) { CallAndDrop("array_sort", {Counted(s.handle), Counted(s.comparator)}); }},
    {"array: reverse in place", Holder::Array,
     [](SlicedScene& s) { CallAndDrop("array_reverse_ext", {Counted(s.handle)}); }},
    {"array: shuffle in place", Holder::Array,
     [](SlicedScene& s) { CallAndDrop("array_shuffle_ext", {Counted(s.handle)}); }},
    {"array: store an element below, clear its place", Holder::Array,
     [](SlicedScene& s) {
       RValue moved = CallBuiltin("array_get", {Counted(s.handle), Number(s.cut + 7)});
       CallAndDrop("array_set", {Counted(s.handle), Number(0), moved});
       CallAndDrop("array_set", {Counted(s.handle), Number(s.cut + 7), Number(0)});
     }},
    {"array: copy a range below, then shrink", Holder::Array,
     [](SlicedScene& s) {
       CallAndDrop("array_copy", {Counted(s.handle), Number(0), Counted(s.handle), Number(s.cut), Number(50)});
       CallAndDrop("array_resize", {Counted(s.handle), Number(s.cut)});
     }},
    {"array: new structs pushed, the looked-at part deleted", Holder::Array,
     [](SlicedScene& s) {
       CallAndDrop("array_push", {Counted(s.handle), Counted(s.extra[0]), Counted(s.extra[1])});
       CallAndDrop("array_delete", {Counted(s.handle), Number(0), Number(s.cut)});
     }},
    {"ds list: delete below the scan position", Holder::List,
     [](SlicedScene& s) {
       for (int i = 0; i < 5; ++i) CallAndDrop("ds_list_delete", {Counted(s.handle), Number(0)});
     }},
    {"ds list: shuffle", Holder::List, [](SlicedScene& s) { CallAndDrop("ds_list_shuffle", {Counted(s.handle)}); }},
    {"ds list: sort", Holder::List,
     [](SlicedScene& s) { CallAndDrop("ds_list_sort", {Counted(s.handle), Number(0)}); }},
    {"ds list: insert at the front", Holder::List,
     [](SlicedScene& s) { CallAndDrop("ds_list_insert", {Counted(s.handle), Number(0), Counted(s.extra[0])}); }},
    {"ds queue: dequeue until the values are packed down", Holder::Queue,
     [](SlicedScene& s) {
       for (int i = 0; i < 700; ++i) CallAndDrop("ds_queue_dequeue", {Counted(s.handle)});
     }},
    {"ds map: a value moved to another key, pairs deleted and added", Holder::Map,
     [](SlicedScene& s) {
       RValue far = CallBuiltin("ds_map_find_value", {Counted(s.handle), Number(kSlicedLength - 1)});
       CallAndDrop("ds_map_replace", {Counted(s.handle), Number(0), far});
       for (int i = 1; i < 100; ++i) CallAndDrop("ds_map_delete", {Counted(s.handle), Number(kSlicedLength - 1 - i)});
       CallAndDrop("ds_map_add", {Counted(s.handle), Str("new0"), Counted(s.extra[0])});
       CallAndDrop("ds_map_add", {Counted(s.handle), Str("new1"), Counted(s.extra[1])});
     }},
    {"ds grid: resized narrower (cells move down)", Holder::Grid,
     [](SlicedScene& s) { CallAndDrop("ds_grid_resize", {Counted(s.handle), Number(kGridWidth / 2), Number(60)}); }},
    {"ds grid: shuffled", Holder::Grid, [](SlicedScene& s) { CallAndDrop("ds_grid_shuffle", {Counted(s.handle)}); }},
    {"ds grid: rows sorted in reverse", Holder::Grid,
     [](SlicedScene& s) { CallAndDrop("ds_grid_sort", {Counted(s.handle), Number(0), Number(0)}); }},
    {"ds grid: a far cell copied onto the first, then cleared", Holder::Grid,
     [](SlicedScene& s) {
       CallAndDrop("ds_grid_set_grid_region", {Counted(s.handle), Counted(s.handle), Number(kGridWidth - 1),
                                               Number(29), Number(kGridWidth - 1), Number(29), Number(0), Number(0)});
       CallAndDrop("ds_grid_set", {Counted(s.handle), Number(kGridWidth - 1), Number(29), Number(0)});
     }},
    {"ds priority: minimums deleted (the last pair moves in)", Holder::Priority,
     [](SlicedScene& s) {
       for (int i = 0; i < 10; ++i) CallAndDrop("ds_priority_delete_min", {Counted(s.handle)});
     }},
    {"container: entries below the scan position removed", Holder::Container,
     [](SlicedScene& s) {
       auto* container = static_cast<GCObjectContainer*>(s.handle.obj);
       const std::vector<QkObjectBase*> objects = ContainerObjects(s.handle);
       for (int32_t i = 0; i < s.cut; ++i) container->Remove(objects[size_t(i)]);
     }},
    {"container: entries added until the set grows, then removed", Holder::Container,
     [](SlicedScene& s) {
       auto* container = static_cast<GCObjectContainer*>(s.handle.obj);
       const int32_t idI = Variable_GetOrAddId("i");
       std::vector<QkObjectBase*> added;
       for (int i = 0; i < 1500; ++i) {
         QkObjectBase* o = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
         Struct_Init(o);
         o->AddRealMemberById(idI, -2, 7);
         container->Add(o);
         added.push_back(o);
       }
       for (QkObjectBase* o : added) container->Remove(o);
     }},
    {"container: entries removed until the set shrinks", Holder::Container,
     [](SlicedScene& s) {
       // Smaller than when marking began: the last entries (not looked at yet)
       // land at low positions.
       auto* container = static_cast<GCObjectContainer*>(s.handle.obj);
       const std::vector<QkObjectBase*> objects = ContainerObjects(s.handle);
       for (size_t i = 0; i + 100 < objects.size(); ++i) container->Remove(objects[i]);
     }},
    {"struct: members added until its map grows", Holder::Struct,
     [](SlicedScene& s) {
       for (int i = 0; i < 1000; ++i) {
         s.handle.obj->AddValueMember(("added" + std::to_string(i)).c_str(), &s.extra[i % 2], 7);
       }
     }},
    {"struct: a value moved to a new member, its old member cleared", Holder::Struct,
     [](SlicedScene& s) {
       const std::vector<RValue*> values = HeldValues(Holder::Struct, s.handle);
       RValue moved = *values[size_t(s.cut) + 7];
       s.handle.obj->AddValueMember("moved", &moved, 7);
       RValue none;
       RValue_SetUndefined(&none);
       RValue_Assign(values[size_t(s.cut) + 7], &none);
     }},
};

struct SlicedMode {
  const char* name;
  bool stress;
};

class SlicedMarking : public CycleEndTest, public testing::WithParamInterface<SlicedMode> {
 protected:
  static void SetUpTestSuite() {
    if (Function_FindBuiltin("array_delete") < 0) InitKwLFunctions();
    if (Function_FindBuiltin("gc_test_by_index_desc") < 0) {
      Function_Add("gc_test_by_index_desc", ByIndexDescending, 2, false);
    }
  }
};

TEST_P(SlicedMarking, ValuesMovedBetweenSlicesSurvive) {
  constexpr int32_t kLength = kSlicedLength;
  const int32_t idI = Variable_GetOrAddId("i");
  for (const SlicedCase& c : kSlicedCases) {
    SCOPED_TRACE(c.name);
    g_GCSettings.stress = false;
    g_GCSettings.timeBudget = 10000000;
    GC_Collect(4);
    GC_Collect(4);
    SlicedScene scene;
    if (c.holder == Holder::Array) {
      ArrayRef* array = ArrayRef_Create();
      GCRootContainer_Add(array->owner);
      scene.handle.arr = array;
      scene.handle.flags = 0;
      scene.handle.kind = VALUE_ARRAY;
    } else if (c.holder == Holder::Struct || c.holder == Holder::Container) {
      scene.handle.obj = c.holder == Holder::Struct ? NewStruct() : new GCObjectContainer();
      scene.handle.flags = 0;
      scene.handle.kind = VALUE_OBJECT;
      GCRootContainer_Add(scene.handle.obj);
    } else if (c.holder == Holder::Grid) {
      scene.handle = CallBuiltin("ds_grid_create", {Number(kGridWidth), Number(kLength / kGridWidth)});
    } else {
      scene.handle = CallBuiltin(DsName(c.holder, "create"), {});
    }
    // Made unheld (not through the fixture's container, whose barrier would
    // put them in the remembered set and so mark them from there).
    for (int32_t i = 0; i < kLength; ++i) {
      QkObjectBase* o = NewUnheld();
      o->AddRealMemberById(idI, i, 7);
      RValue v;
      v.obj = o;
      v.flags = 0;
      v.kind = VALUE_OBJECT;
      if (c.holder == Holder::Array) {
        PushElement(scene.handle.arr, &v);
      } else if (c.holder == Holder::Struct) {
        scene.handle.obj->AddValueMember(("m" + std::to_string(i)).c_str(), &v, 7);
      } else if (c.holder == Holder::Container) {
        static_cast<GCObjectContainer*>(scene.handle.obj)->Add(o);
      } else if (c.holder == Holder::Grid) {
        CallAndDrop("ds_grid_set", {Counted(scene.handle), Number(i % kGridWidth), Number(i / kGridWidth), v});
      } else if (c.holder == Holder::Priority) {
        CallAndDrop("ds_priority_add", {Counted(scene.handle), v, Number(i)});
      } else {
        if (c.holder == Holder::Map) {
          CallAndDrop("ds_map_add", {Counted(scene.handle), Number(i), v});
        } else {
          CallAndDrop(c.holder == Holder::List ? "ds_list_add" : "ds_queue_enqueue", {Counted(scene.handle), v});
        }
      }
    }
    for (RValue& e : scene.extra) {
      e.obj = NewUnheld();
      e.flags = 0;
      e.kind = VALUE_OBJECT;
      e.obj->AddRealMemberById(idI, -1, 7);
    }
    // Shared for the run and kept by the root container.
    Method_CreateForIndex(&scene.comparator, Function_FindBuiltin("gc_test_by_index_desc"));
    DropTemps();
    QkObjectBase* holder = HolderObject(c.holder, scene.handle);
    ASSERT_NE(holder, nullptr);
    g_GCSettings.stress = GetParam().stress;

    // Marking stops with the holder part way looked at: every call stops after
    // its first chunk (nothing owed from the objects just made).
    Slow();
    g_GCSettings.quotaSmoothing = 1.0;
    auto inside = [&] {
      return g_GCSlicedHolder == holder || (g_GCSlicedMap != nullptr && g_GCSlicedMap == holder->m_variables);
    };
    // Until the holder's first value has been looked at and the rest not.
    auto lookedAt = [](const RValue* v) {
      return v->obj->m_markEpoch == g_GCEpoch || (v->obj->m_flags & OBJECT_FLAG_QUEUED) != 0;
    };
    for (int i = 0; i < 100000; ++i) {
      GC_Collect(-1);
      if (inside() && lookedAt(HeldValues(c.holder, scene.handle).front())) break;
    }
    ASSERT_TRUE(inside()) << "marking should stop inside the holder";
    const std::vector<RValue*> before = HeldValues(c.holder, scene.handle);
    while (scene.cut < int32_t(before.size()) && lookedAt(before[size_t(scene.cut)])) ++scene.cut;
    ASSERT_GT(scene.cut, 20);
    ASSERT_LT(scene.cut, kLength - 300);

    c.act(scene);
    ASSERT_TRUE(TickUntilIdle());
    const std::unordered_set<const QkObjectBase*> registered = Registered();
    const std::vector<RValue*> held = HeldValues(c.holder, scene.handle);
    ASSERT_FALSE(held.empty());
    for (size_t i = 0; i < held.size(); ++i) {
      if (RValue_Kind(held[i]) != VALUE_OBJECT) continue;
      ASSERT_EQ(registered.count(held[i]->obj), 1u) << "value " << i << " was freed";
    }
    // The next cycles keep them too (nothing was left half marked).
    g_GCSettings.stress = false;
    g_GCSettings.timeBudget = 10000000;
    GC_Collect(0);
    GC_Collect(4);
    const std::unordered_set<const QkObjectBase*> after = Registered();
    for (RValue* v : HeldValues(c.holder, scene.handle)) {
      if (RValue_Kind(v) == VALUE_OBJECT) {
        ASSERT_EQ(after.count(v->obj), 1u);
      }
    }
    if (c.holder == Holder::Array) {
      GCRootContainer_Remove(scene.handle.arr->owner);
      RValue_Free(&scene.handle);
    } else if (c.holder == Holder::Struct || c.holder == Holder::Container) {
      GCRootContainer_Remove(scene.handle.obj);
    } else {
      CallAndDrop(DsName(c.holder, "destroy"), {scene.handle});
    }
    RValue_Free(&scene.comparator);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SlicedMarking,
                         testing::Values(SlicedMode{"normal", false}, SlicedMode{"stress", true}),
                         [](const testing::TestParamInfo<SlicedMode>& info) { return std::string(info.param.name); });

// ---- Collection requests and the planner --------------------------------------------------

TEST_F(CollectorTest, RequestRunsFullOverGenerationsZeroToThreeEvenWhenDisabled) {
  GC_Enable(false);
  GCStats before;
  GC_GetStats(&before);
  GC_Collect(-1);
  GCStats after;
  GC_GetStats(&after);
  EXPECT_EQ(after.gcFrame, before.gcFrame) << "disabled: no per-tick collection";
  EXPECT_FALSE(GC_IsEnabled());
  GC_RequestCollection();
  GC_Collect(-1);
  GC_GetStats(&after);
  EXPECT_EQ(after.generationCollected, 3);
  EXPECT_EQ(after.gcFrame, before.gcFrame + 1);
  EXPECT_EQ(after.numGenerations, 5);
  GC_Enable(true);
}

TEST_F(CollectorTest, StatsCountObjectsPerGeneration) {
  QkObjectBase* a = NewStruct();
  GCStats before;
  GC_GetStats(&before);
  a->m_generation = 2;
  GCStats after;
  GC_GetStats(&after);
  EXPECT_EQ(after.objectsInGeneration[2], before.objectsInGeneration[2] + 1);
  EXPECT_EQ(after.objectsInGeneration[0], before.objectsInGeneration[0] - 1);
  a->m_generation = 0;
}

TEST_F(CollectorTest, DroppedReferenceHintWidensTheNextTick) {
  QkObjectBase* a = NewStruct();
  GC_Collect(4);  // a finished cycle; the planner's choice is replaced below
  a->m_generation = 1;
  g_GCDroppedRefHint = -1;
  GC_NoteDroppedRef(a);
  GC_NoteDroppedRef(nullptr);
  EXPECT_EQ(g_GCDroppedRefHint, 1);
  a->m_generation = 0;
  GC_Collect(-1);
  EXPECT_EQ(g_GCDroppedRefHint, -1);
  GCStats stats;
  GC_GetStats(&stats);
  EXPECT_GE(stats.generationCollected, 2) << "hint + 1";
}

// A young collection that neither the cheap rule nor the growth test settles
// grows the record's decay ratio by the decay factor whether or not the ratio
// test widens the next collection, so that steady young collections widen one
// in the end.
TEST_F(CollectorTest, YoungCollectionsGrowTheDecayRatioPromotingOrNot) {
  GCGeneration& young = g_GCGenerations[0];
  const float savedDecay = young.decayRatio;
  const int32_t savedTouched = young.baselineTouched, savedCollected = young.baselineCollected;
  struct Case {
    const char* name;
    float decay;           // the record's ratio before the collection
    int expectGeneration;  // the next tick's collection
  };
  const Case cases[] = {
      {"ratio test passes: stays young", 1e-6f, 0},
      {"ratio test fails: widens", 1e6f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A cheap young collection first: the next one is young and follows it
    // directly, so it refreshes no baseline.
    g_GCSettings.touchedLimit = INT_MAX;
    g_GCSettings.timeLimit = INT64_MAX;
    GC_Collect(0);
    g_GCDroppedRefHint = -1;
    g_GCSettings.touchedLimit = -1;
    g_GCSettings.timeLimit = -1;
    // Only the ratio decides: how many objects the collection keeps beside the
    // eight it frees depends on what the heap held before this test.
    g_GCSettings.collectedShareLimit = 1e9;
    young.decayRatio = c.decay;
    young.baselineTouched = INT_MAX;  // the growth test never fires
    young.baselineCollected = 0;
    for (int i = 0; i < 8; ++i) NewStruct();
    DropTemps();
    GC_Collect(-1);
    GCStats stats;
    GC_GetStats(&stats);
    ASSERT_EQ(stats.generationCollected, 0);
    ASSERT_GT(stats.objectsCollected, 0);
    EXPECT_FLOAT_EQ(young.decayRatio, c.decay * 1.1f);
    GC_Collect(-1);
    GC_GetStats(&stats);
    EXPECT_EQ(stats.generationCollected, c.expectGeneration);
  }
  g_GCSettings = GCSettings{};
  g_GCSettings.useGCThread = g_GCSettings.useGCThreadRequested = false;
  g_GCSettings.timeBudget = 10000000;
  young.decayRatio = savedDecay;
  young.baselineTouched = savedTouched;
  young.baselineCollected = savedCollected;
}

// ---- Write barrier -------------------------------------------------------------------------

TEST_F(CollectorTest, BarrierRemembersYoungObjectsStoredInOlderOnes) {
  struct Case {
    int32_t container;
    int32_t stored;
    std::vector<int32_t> containerSets;  // sets that hold the container afterwards
    bool storedRemembered;
  };
  const Case cases[] = {
      {0, 0, {}, false},
      {1, 3, {}, false},
      {1, 0, {}, true},
      {4, 0, {1, 2, 3}, true},
      {3, 1, {2}, true},
  };
  for (const Case& c : cases) {
    QkObjectBase* a = NewStruct();
    QkObjectBase* b = NewStruct();
    a->m_generation = c.container;
    b->m_generation = c.stored;
    GC_WriteBarrier(a, b);
    SCOPED_TRACE(testing::Message() << c.container << " <- " << c.stored);
    EXPECT_EQ((b->m_flags & OBJECT_FLAG_REMEMBERED) != 0, c.storedRemembered);
    EXPECT_EQ(g_GCGenerations[c.stored].remembered->Contains(b), c.storedRemembered);
    for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) {
      bool expected = false;
      for (int32_t s : c.containerSets) expected |= s == g;
      EXPECT_EQ(g_GCGenerations[g].remembered->Contains(a), expected) << "set " << g;
    }
    GC_ForgetRemembered(a);
    GC_ForgetRemembered(b);
    a->m_generation = b->m_generation = 0;
  }
  GC_WriteBarrier(nullptr, NewStruct());
  GC_WriteBarrier(NewStruct(), nullptr);
}

// A remembered-set insert the barrier could not make (the set full and unable to
// grow) costs no live object: the next collection covers every generation, so
// it reaches what the old holder keeps; the one after is young again.
TEST_F(CollectorTest, ARememberedEntryTheBarrierCouldNotStoreCostsNoLiveObject) {
  QkObjectBase* old = NewStruct();
  GCRootContainer_Add(old);
  // Old: only the barrier's entries stand for what it holds in a young
  // collection (the root container's own entry for it went with its youth).
  old->m_generation = 4;
  GC_ForgetRemembered(old);
  ObjectSet* young = g_GCGenerations[0].remembered;
  const bool swallow = g_CodeErrorSwallow;
  g_CodeErrorSwallow = true;  // the failed growths are reported as errors
  std::vector<QkObjectBase*> held;
  // Young objects stored into it, each set growth failing, until the set is full.
  while (held.empty() || young->Contains(held.back())) {
    ASSERT_LT(held.size(), 100000u);
    held.push_back(NewStruct());
    old->m_generation = 0;  // the store itself remembers nothing
    Link(old, ("held" + std::to_string(held.size())).c_str(), held.back());
    old->m_generation = 4;
    MemoryManager::FailAllocation(0);
    GC_WriteBarrier(old, held.back());
    MemoryManager::FailAllocation(-1);
  }
  g_CodeErrorSwallow = swallow;
  DropTemps();
  GC_Collect(0);
  for (size_t i = 0; i < held.size(); ++i) EXPECT_TRUE(Alive(held[i])) << i;
  GCStats stats;
  GC_GetStats(&stats);
  EXPECT_EQ(stats.generationCollected, 4);
  GC_Collect(0);
  GC_GetStats(&stats);
  EXPECT_EQ(stats.generationCollected, 0);
  GC_ForgetRemembered(old);
  old->m_generation = 0;
  GCRootContainer_Remove(old);
}

TEST_F(CollectorTest, OwnerStackNeverGoesBelowEmpty) {
  QkObjectBase* a = NewStruct();
  const int base = GC_OwnerCount();
  GC_PushOwner(a);
  EXPECT_EQ(GC_TopOwner(), a);
  GC_PopOwners(1);
  EXPECT_EQ(GC_OwnerCount(), base);
  if (base == 0) {
    GC_PopOwners(3);
    EXPECT_EQ(GC_OwnerCount(), 0);
    EXPECT_EQ(GC_TopOwner(), nullptr);
  }
}

TEST_F(CollectorTest, DirectReleaseLeavesNoDanglingRememberedEntry) {
  QkObjectBase* old = NewStruct();
  QkObjectBase* young = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  old->m_generation = 2;
  GC_WriteBarrier(old, young);
  ASSERT_TRUE(g_GCGenerations[0].remembered->Contains(young));
  young->Release(false);
  EXPECT_FALSE(g_GCGenerations[0].remembered->Contains(young));
  GC_ForgetRemembered(old);
  old->m_generation = 0;
}

// ---- Containers and sets ----------------------------------------------------------------------

TEST(ObjectSetTest, ContainerShrinksWhenMostlyEmpty) {
  GCObjectContainer* c = new GCObjectContainer();
  std::vector<QkObjectBase*> objects;
  for (int i = 0; i < 30; ++i) objects.push_back(QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
  for (QkObjectBase* o : objects) c->m_set->InsertInContainer(o);
  EXPECT_EQ(c->m_set->capacity, 64);
  for (int i = 1; i < 30; ++i) c->m_set->Remove(objects[i]);
  EXPECT_EQ(c->m_set->used, 1);
  EXPECT_EQ(c->m_set->capacity, 64);
  c->Remove(objects[0]);
  EXPECT_EQ(c->m_set->capacity, 8) << "removing the only element of a 64-entry set";
  c->Remove(objects[0]);  // not held: nothing
  EXPECT_EQ(c->m_set->used, 0);
  for (QkObjectBase* o : objects) o->Release(false);
  c->Release(false);
}

// A container whose set cannot grow keeps taking objects into its free entries;
// once full, an object it cannot hold is refused and the add says so (nothing
// would keep it alive), while one it holds already is still taken.
TEST(ObjectSetTest, AFullContainerThatCannotGrowRefusesAndSaysSo) {
  const bool swallow = g_CodeErrorSwallow;
  g_CodeErrorSwallow = true;  // the failed growths are reported as errors
  GCObjectContainer* c = new GCObjectContainer();
  std::vector<QkObjectBase*> objects;
  for (int i = 0; i < 9; ++i) objects.push_back(QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(c->Add(objects[size_t(i)]));
  for (int i = 5; i < 8; ++i) {
    MemoryManager::FailAllocation(0);
    EXPECT_TRUE(c->Add(objects[size_t(i)])) << i;
  }
  ASSERT_EQ(c->m_set->capacity, 8);
  MemoryManager::FailAllocation(0);
  g_CodeErrorFlag = false;
  EXPECT_FALSE(c->Add(objects[8]));
  EXPECT_TRUE(g_CodeErrorFlag);
  EXPECT_FALSE(c->Contains(objects[8]));
  MemoryManager::FailAllocation(0);
  EXPECT_TRUE(c->Add(objects[3]));
  MemoryManager::FailAllocation(-1);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(c->Contains(objects[size_t(i)])) << i;
  g_CodeErrorSwallow = swallow;
  for (QkObjectBase* o : objects) o->Release(false);
  c->Release(false);
}

TEST(ObjectSetTest, InsertRemoveAndProbeRulesKeepEveryMember) {
  ObjectSet* set = ObjectSet::Create(16);
  // Addresses 64 bytes apart collide heavily in the low bits of the hash.
  std::vector<char> storage(64 * 400 + 64);
  auto at = [&](int i) { return reinterpret_cast<QkObjectBase*>(storage.data() + 64 * i); };
  std::mt19937 rng(7);
  std::unordered_set<int> held;
  for (int round = 0; round < 4000; ++round) {
    const int i = int(rng() % 400);
    if (rng() % 3 == 0) {
      EXPECT_EQ(set->Remove(at(i)), held.erase(i) == 1);
    } else {
      set->Insert(at(i));
      held.insert(i);
    }
    ASSERT_EQ(set->used, int32_t(held.size()));
  }
  for (int i = 0; i < 400; ++i) EXPECT_EQ(set->Contains(at(i)), held.count(i) == 1) << i;
  ObjectSet::Destroy(set);
}

TEST(ObjectSetTest, CompactionShrinksToAPowerOfTwoAboveTheFloor) {
  ObjectSet* set = ObjectSet::Create(16);
  std::vector<char> storage(64 * 40);
  auto at = [&](int i) { return reinterpret_cast<QkObjectBase*>(storage.data() + 64 * i); };
  for (int i = 0; i < 39; ++i) set->Insert(at(i));
  ASSERT_EQ(set->capacity, 64);
  for (int i = 3; i < 39; ++i) set->Remove(at(i));
  set->Compact(16);
  EXPECT_EQ(set->capacity, 16) << "64 entries holding 3";
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(set->Contains(at(i)));
  set->Compact(16);
  EXPECT_EQ(set->capacity, 16) << "never below the floor";
  ObjectSet::Destroy(set);
}

TEST_F(CollectorTest, SparseRememberedSetsAreCompactedBeforeACollection) {
  ObjectSet* set = g_GCGenerations[0].remembered;
  std::vector<QkObjectBase*> objects;
  for (int i = 0; i < 80; ++i) objects.push_back(NewStruct());
  for (QkObjectBase* o : objects) set->Insert(o);
  ASSERT_GE(set->capacity, 128);
  for (QkObjectBase* o : objects) set->Remove(o);
  GC_Collect(1);
  set = g_GCGenerations[0].remembered;
  EXPECT_FALSE(set->capacity >= 17 && set->capacity > 16 * set->used) << set->capacity << " " << set->used;
}

// ---- Weak references -------------------------------------------------------------------------

TEST_F(CollectorTest, WeakRefSetTargetAndIndexing) {
  QkObjectBase* t = NewStruct();
  QkObjectBase* u = NewStruct();
  CWeakRef* w = WeakRef_Create(t);
  temps_->Add(w);
  EXPECT_STREQ(w->m_className, "WeakRef");
  EXPECT_EQ(w->m_objectKind, OBJECT_KIND_WEAKREF);
  ASSERT_EQ(t->m_weakRefCount, 1u);
  w->SetTarget(t);
  EXPECT_EQ(t->m_weakRefCount, 1u) << "same target: lists unchanged";
  w->SetTarget(u);
  u->AddWeakRef(w);
  EXPECT_EQ(t->m_weakRefCount, 0u);
  EXPECT_EQ(u->m_weakRefCount, 1u);
  // Indexing "ref" as an array is an error.
  RValue* property = w->FindMember("ref");
  ASSERT_NE(property, nullptr);
  ASSERT_EQ(RValue_Kind(property), VALUE_OBJECT);
  ASSERT_EQ(property->obj->m_objectKind, OBJECT_KIND_PROPERTY);
  CodeErrorSwallowScope swallow;
  g_CodeErrorFlag = false;
  RValue out;
  RValue_SetUndefined(&out);
  RValue_GetProperty(&out, property, reinterpret_cast<CInstance*>(w), 3);
  EXPECT_TRUE(g_CodeErrorFlag);
  EXPECT_EQ(RValue_Kind(&out), VALUE_UNDEFINED);
}

// ---- GC thread and deferred releases -----------------------------------------------------

TEST_F(CollectorTest, StringsOfObjectsFreedOnTheThreadWaitForTheFlush) {
  g_GCSettings.useGCThread = g_GCSettings.useGCThreadRequested = true;
  GC_StartThread();
  ASSERT_TRUE(GC_ThreadRunning());
  RValue text = StringValue("held by a dead struct");
  RValue element = StringValue("held by a dead array");
  QkObjectBase* a = NewStruct();
  a->AddValueMember("s", &text, 7);
  ArrayRef* array = ArrayRef_Create();
  temps_->Add(array->owner);
  PushElement(array, &element);
  Link(a, "arr", array->owner);
  ASSERT_EQ(text.str->refcount, 2);
  ASSERT_EQ(element.str->refcount, 2);
  DropTemps();
  GC_Collect(-1);
  ASSERT_TRUE(GC_CollectionCompleted());
  EXPECT_FALSE(Alive(a));
  EXPECT_FALSE(Alive(array->owner));
  GC_WaitThread();
  EXPECT_EQ(text.str->refcount, 2) << "released only by the main thread's flush";
  EXPECT_EQ(element.str->refcount, 2);
  // The next collection flushes before it sweeps.
  GC_Collect(-1);
  EXPECT_EQ(text.str->refcount, 1);
  EXPECT_EQ(element.str->refcount, 1);
  GC_WaitThread();  // the holder itself goes on the thread's next pass
  GC_FlushDecRefList();
  RValue_Free(&text);
  RValue_Free(&element);
}

// How many times the thread named "GC Thread" has given up the processor of its
// own accord (each sleep it wakes from), or -1 when there is none.
long GCThreadWakeUps() {
  std::error_code ignored;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name != "GC Thread") continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    }
  }
  return -1;
}

// With nothing handed over the thread sleeps (an idle menu costs it nothing);
// a hand-over wakes it, it frees the batch, and it sleeps again.
TEST_F(CollectorTest, TheThreadSleepsUntilABatchIsHandedOver) {
  g_GCSettings.useGCThread = g_GCSettings.useGCThreadRequested = true;
  GC_StartThread();
  ASSERT_TRUE(GC_ThreadRunning());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "before a batch" : "after a batch");
    const long before = GCThreadWakeUps();
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_LE(GCThreadWakeUps() - before, 2);
    QkObjectBase* dead = NewStruct();
    DropTemps();
    GC_Collect(-1);
    ASSERT_TRUE(GC_CollectionCompleted());
    EXPECT_FALSE(Alive(dead));
    GC_WaitThread();
    GC_FlushDecRefList();
  }
}

RValue* NothingToDo(CInstance*, CInstance*, RValue* result, int, RValue**) { return result; }

// An instance out of the game (retired) is the collector's: a method bound to it
// keeps it, and once nothing reaches either, the GC thread frees both without
// touching the engine's lists.
TEST_F(CollectorTest, ARetiredInstanceLivesWhileAMethodReachesItThenTheThreadFreesIt) {
  g_GCSettings.useGCThread = g_GCSettings.useGCThreadRequested = true;
  GC_StartThread();
  ASSERT_TRUE(GC_ThreadRunning());
  auto* instance = new CInstance(0, 0, 300100, -1, false);
  Instance_TableAdd(instance);
  auto* self = reinterpret_cast<QkObjectBase*>(instance);
  RValue method;
  CScriptRef_CreateMethod(&method, NothingToDo, self);
  QkObjectBase* function = method.obj;
  NewStruct()->AddValueMember("m", &method, 7);
  instance->Retire();
  EXPECT_EQ(CInstance_Find(300100), nullptr);
  for (int tick = 0; tick < 3; ++tick) GC_Collect(-1);
  EXPECT_TRUE(Alive(self));
  EXPECT_EQ(Method_BoundSelf(reinterpret_cast<CScriptRef*>(function)), self);
  DropTemps();
  for (int tick = 0; tick < 1000 && (Alive(self) || Alive(function)); ++tick) GC_Collect(-1);
  EXPECT_FALSE(Alive(self));
  EXPECT_FALSE(Alive(function));
  GC_WaitThread();
  GC_FlushDecRefList();
}

TEST_F(CollectorTest, ThreadTurnedOffFreesAtOnce) {
  g_GCSettings.useGCThread = g_GCSettings.useGCThreadRequested = true;
  GC_StartThread();
  GC_RequestThreadUse(false);
  RValue text = StringValue("freed at once");
  QkObjectBase* a = NewStruct();
  a->AddValueMember("s", &text, 7);
  DropTemps();
  GC_Collect(-1);
  ASSERT_TRUE(GC_CollectionCompleted());
  EXPECT_FALSE(Alive(a));
  EXPECT_EQ(text.str->refcount, 1);
  EXPECT_FALSE(g_GCSettings.useGCThread);
  RValue_Free(&text);
}

TEST_F(CollectorTest, PooledObjectsFreedOnTheThreadReturnToTheirPool) {
  g_GCSettings.useGCThread = g_GCSettings.useGCThreadRequested = true;
  GC_StartThread();
  QkObjectBase* a = NewStruct();
  a->AddRealMemberById(Variable_GetOrAddId("px"), 1, 7);
  a->AddRealMemberById(Variable_GetOrAddId("py"), 2, 7);
  DropTemps();
  GC_Collect(-1);
  ASSERT_FALSE(Alive(a));
  GC_WaitThread();
  const int64_t freeSlots = GCSlots_FreeCount();
  GC_FlushDecRefList();
  EXPECT_GE(GCSlots_FreeCount(), freeSlots + 2) << "its variable slots are free again";
  bool pooled = false;
  for (QkObjectBase* o = QkObjectBase_PoolHead(OBJECT_KIND_STRUCT); o != nullptr; o = o->m_next) pooled |= o == a;
  EXPECT_TRUE(pooled);
  EXPECT_EQ(a->m_tableSlot, -1);
  // Its small map stays with it, emptied, as a main-thread sweep leaves it.
  ASSERT_NE(a->m_variables, nullptr);
  EXPECT_EQ(a->m_variables->used, 0);
  EXPECT_EQ(a->m_prototype, nullptr);
  EXPECT_EQ(a->m_className, nullptr) << "pooled as a direct release would leave it";
  EXPECT_EQ(a->m_flags, uint32_t(OBJECT_FLAG_EXTENSIBLE));
  QkObjectBase* b = NewStruct();
  ASSERT_EQ(b, a) << "made from the pool";
  EXPECT_EQ(b->FindSlot(Variable_GetOrAddId("px")), nullptr);
  b->AddRealMemberById(Variable_GetOrAddId("pz"), 3, 7);
  ASSERT_NE(b->FindSlot(Variable_GetOrAddId("pz")), nullptr);
  EXPECT_EQ(b->FindSlot(Variable_GetOrAddId("pz"))->real, 3.0);
}

TEST_F(CollectorTest, PooledObjectsSweptOnTheMainThreadComeBackEmpty) {
  // The sweep keeps a pooled object's small map for the next object made from
  // the pool: emptied, its slots and what they held released.
  RValue text = StringValue("held by a dead struct");
  QkObjectBase* a = NewStruct();
  const int32_t px = Variable_GetOrAddId("px");
  a->AddRealMemberById(px, 1, 7);
  a->AddValueMember("s", &text, 7);
  ASSERT_EQ(text.str->refcount, 2);
  DropTemps();
  const int64_t freeSlots = GCSlots_FreeCount();
  GC_Collect(-1);
  ASSERT_FALSE(Alive(a));
  EXPECT_EQ(text.str->refcount, 1);
  EXPECT_GE(GCSlots_FreeCount(), freeSlots + 2) << "its variable slots are free again";
  EXPECT_EQ(a->m_tableSlot, -1);
  EXPECT_EQ(a->m_prototype, nullptr);
  EXPECT_EQ(a->m_flags, uint32_t(OBJECT_FLAG_EXTENSIBLE));
  ASSERT_EQ(QkObjectBase_PoolHead(OBJECT_KIND_STRUCT), a);
  QkObjectBase* b = NewStruct();
  ASSERT_EQ(b, a) << "made from the pool";
  EXPECT_EQ(b->FindSlot(px), nullptr);
  EXPECT_EQ(b->FindSlot(Variable_GetOrAddId("s")), nullptr);
  b->AddRealMemberById(Variable_GetOrAddId("py"), 2, 7);
  ASSERT_NE(b->FindSlot(Variable_GetOrAddId("py")), nullptr);
  EXPECT_EQ(b->FindSlot(Variable_GetOrAddId("py"))->real, 2.0);
  EXPECT_EQ(b->FindSlot(px), nullptr);
  RValue_Free(&text);
}

// The pools' figure in bytes is what their objects hold, however they came
// there (a main-thread sweep, the thread's frees spliced by the flush) and
// however they leave (made again, trimmed).
TEST_F(CollectorTest, ThePoolsFigureIsWhatThePooledObjectsHold) {
  const auto walked = [] {
    int64_t bytes = 0;
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) {
      for (QkObjectBase* o = QkObjectBase_PoolHead(kind); o != nullptr; o = o->m_next) {
        bytes += QkObjectBase_PooledBytes(o);
      }
    }
    return bytes;
  };
  const auto makeAndDrop = [&](int count) {
    for (int i = 0; i < count; ++i) {
      QkObjectBase* o = NewStruct();
      // Maps of several sizes.
      for (int m = 0; m < i % 12; ++m) o->AddRealMemberById(Variable_GetOrAddId(("m" + std::to_string(m)).c_str()), m, 7);
    }
    DropTemps();
    GC_Collect(4);
  };
  makeAndDrop(300);
  EXPECT_GT(QkObjectBase_PoolBytes(), 300 * int64_t(sizeof(QkObjectBase)));
  EXPECT_EQ(QkObjectBase_PoolBytes(), walked()) << "after a main-thread sweep";
  g_GCSettings.useGCThread = g_GCSettings.useGCThreadRequested = true;
  GC_StartThread();
  for (int i = 0; i < 200; ++i) NewStruct();  // taken from the pool
  EXPECT_EQ(QkObjectBase_PoolBytes(), walked()) << "after objects were made from the pool";
  DropTemps();
  makeAndDrop(500);
  GC_Collect(-1);
  GC_WaitThread();
  GC_FlushDecRefList();
  EXPECT_EQ(QkObjectBase_PoolBytes(), walked()) << "after the thread's frees were spliced";
  QkObjectBase_FreePools();
  EXPECT_EQ(QkObjectBase_PoolBytes(), 0);
}

// The thread's hand-over list grows in blocks: more dead objects than one block
// holds, twice (the second time into the blocks the first left), all reach
// their pool - none skipped at a block's edge, none freed twice.
TEST_F(CollectorTest, EveryObjectOfALargeHandOverIsFreedOnTheThread) {
  g_GCSettings.useGCThread = g_GCSettings.useGCThreadRequested = true;
  GC_StartThread();
  for (int count : {9000, 4097}) {
    SCOPED_TRACE(count);
    std::set<QkObjectBase*> dead;
    for (int i = 0; i < count; ++i) dead.insert(NewStruct());
    DropTemps();
    auto anyAlive = [&] { return std::any_of(dead.begin(), dead.end(), [](QkObjectBase* o) { return Alive(o); }); };
    for (int tick = 0; tick < 1000 && anyAlive(); ++tick) GC_Collect(-1);
    ASSERT_FALSE(anyAlive());
    GC_WaitThread();
    GC_FlushDecRefList();
    GC_HandOver();
    GC_WaitThread();
    GC_FlushDecRefList();
    int pooled = 0;
    for (QkObjectBase* o = QkObjectBase_PoolHead(OBJECT_KIND_STRUCT); o != nullptr; o = o->m_next) {
      pooled += dead.count(o) != 0 ? 1 : 0;
    }
    EXPECT_EQ(pooled, count);
  }
}

// A sweep pushes a free range for every slot it frees. The list has room for
// every slot of the table from the moment the table grows, so that a sweep
// never stops inside a pause to copy it.
TEST_F(CollectorTest, ASweepNeverGrowsTheFreeRangeList) {
  g_GCSettings.useGCThread = g_GCSettings.useGCThreadRequested = false;
  const int32_t count = GCObjectTable_Capacity() + 1000;  // the table grows
  for (int32_t i = 0; i < count; ++i) NewStruct();
  EXPECT_GE(GCObjectTable_FreeRangeCapacity(), GCObjectTable_Capacity());
  const int32_t room = GCObjectTable_FreeRangeCapacity();
  const int32_t registered = GCObjectTable_Count();
  DropTemps();
  GC_Collect(4);
  ASSERT_LE(GCObjectTable_Count(), registered - count) << "all of them swept on the main thread";
  EXPECT_EQ(GCObjectTable_FreeRangeCapacity(), room);
  // Calls that find nothing made let the marking quota this burst raised decay
  // again, as frames after a burst would, for the tests that follow.
  for (int i = 0; i < 400; ++i) GC_Collect(-1);
}

TEST_F(CollectorTest, CollectAllAndDisposeLeavesNothingPendingUnlessHeadless) {
  g_GCSettings.useGCThread = g_GCSettings.useGCThreadRequested = true;
  GC_StartThread();
  // A batch on the thread with an array holder that needs a second pass.
  ArrayRef* array = ArrayRef_Create();
  GCArrayThing* holder = array->owner;
  DropTemps();
  GC_Collect(-1);
  ASSERT_FALSE(Alive(holder));
  GC_Enable(false);
  g_GCHeadless = true;
  GC_CollectAllAndDispose();
  EXPECT_FALSE(GC_ThreadIdle() && g_GCDeferredList.arrayCount == 0 && GC_HandOverPending() == 0)
      << "headless: nothing done";
  g_GCHeadless = false;
  QkObjectBase* dead = NewStruct();
  DropTemps();
  GC_CollectAllAndDispose();
  EXPECT_FALSE(Alive(dead));
  EXPECT_TRUE(GC_ThreadIdle());
  EXPECT_EQ(g_GCDeferredList.arrayCount, 0);
  EXPECT_EQ(GC_HandOverPending(), 0);
  EXPECT_FALSE(GC_IsEnabled()) << "the collect-every-tick setting is restored";
  GC_Enable(true);
}

TEST(DeferredListTest, ArrayElementsWaitForTheFlush) {
  ArrayRef* array = ArrayRef_Create();
  RValue text;
  RValue_SetUndefined(&text);
  RValue_SetString(&text, "element");
  array->items = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * 2, __FILE__, __LINE__, true));
  array->capacity = 2;
  RValue_CopyNew(&array->items[0], &text);
  RValue_SetReal(&array->items[1], 2);
  array->length = 2;
  GCArrayThing* holder = array->owner;
  GCObjectTable_Remove(holder);
  holder->m_tableSlot = -1;
  GCDeferredList list = {};
  holder->FreeDeferred(false, &list);
  EXPECT_EQ(array->length, 0);
  EXPECT_EQ(text.str->refcount, 2);
  ASSERT_EQ(list.arrayCount, 1);
  EXPECT_EQ(list.arrays[0], holder);
  GCDeferredList_Flush(&list);
  EXPECT_EQ(text.str->refcount, 1);
  delete holder;
  RValue_Free(&text);
  MemoryManager::Free(list.values);
  MemoryManager::Free(list.returnSlot);
  MemoryManager::Free(list.arrays);
}

// ---- Scratch arena ---------------------------------------------------------------------------

TEST(ScratchArenaTest, GrowsByChainingThenSettlesOnOneBlock) {
  GC_NurseryReset();
  const size_t before = GC_NurseryCurrentSize();
  const size_t big = before + 4096;
  void* p = GC_NurseryAlloc(big);
  ASSERT_NE(p, nullptr);
  const size_t grown = GC_NurseryCurrentSize();
  EXPECT_GE(grown, big * 3 / 2);
  std::memset(p, 0xAB, big);
  GC_NurseryReset();
  EXPECT_EQ(GC_NurseryCurrentSize(), grown);
  EXPECT_EQ(GC_NurseryRemaining(), grown) << "one block of the grown size serves the next frame";
  void* q = GC_NurseryAlloc(big);
  EXPECT_EQ(GC_NurseryCurrentSize(), grown) << "no new block needed";
  std::memset(q, 0xCD, big);
  GC_NurseryReset();
}

TEST(ScratchArenaTest, OnlyTheMostRecentAllocationIsGivenBack) {
  GC_NurseryReset();
  void* first = GC_NurseryAlloc(32);
  void* second = GC_NurseryAlloc(48);
  const size_t left = GC_NurseryRemaining();
  GC_NurseryRelease(first);
  EXPECT_EQ(GC_NurseryRemaining(), left) << "not the most recent: nothing";
  GC_NurseryRelease(second);
  EXPECT_EQ(GC_NurseryRemaining(), left + 48);
  EXPECT_EQ(GC_NurseryAlloc(16), second);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
  GC_NurseryReset();
}

}  // namespace
