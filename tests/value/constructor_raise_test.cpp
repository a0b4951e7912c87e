// Objects that register in the collector's table while they are made: when
// their making raises (memory running out at any allocation after the
// registration), the table keeps no entry for the freed memory and the object
// is in no list, and the collector's next cycle runs over a sound table.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "runtime/platform/memory_manager.h"
#include "runtime/platform/platform_hooks.h"
#include "runtime/script/code_error.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/weak_ref.h"
#include "support/raised_error.h"
#include "value/instance_fixture.h"

namespace {

// Out of memory raises, as the runner's bindings make it.
class RaisingAllocations {
 public:
  RaisingAllocations() : saved_(g_PlatformHooks.reportError) {
    g_PlatformHooks.reportError = [](const char* message) { Code_Error("%s", message); };
  }
  ~RaisingAllocations() {
    MemoryManager::FailAllocation(-1);
    g_PlatformHooks.reportError = saved_;
  }

 private:
  void (*saved_)(const char*);
};

// Makes the object in memory of its own with the n-th allocation failing, for
// n = 0, 1, ... until it is made; after each failure the table holds nothing at
// that memory (what else the making made is the collector's to free). The
// number of failures met (at least one, or the case tests nothing).
template <class T>
int FailEachAllocationInTurn(const char* name, const std::function<T*(void*)>& make, T** made, bool warmUp = true) {
  // One made first: the names and the class prototype it shares exist, and
  // the failures meet the object's own making.
  if (warmUp) {
    void* memory = ::operator new(sizeof(T), std::align_val_t(alignof(T)));
    make(memory)->~T();
    ::operator delete(memory, std::align_val_t(alignof(T)));
  }
  RaisingAllocations raising;
  for (int n = 0; n < 200; ++n) {
    void* memory = ::operator new(sizeof(T), std::align_val_t(alignof(T)));
    MemoryManager::FailAllocation(n);
    const std::string raised = RaisedErrorOf([&] { *made = make(memory); });
    MemoryManager::FailAllocation(-1);
    if (*made != nullptr) return n;
    EXPECT_NE(raised.find("Memory allocation failed"), std::string::npos) << name << " at allocation " << n;
    EXPECT_FALSE(GCObjectTable_Contains(static_cast<QkObjectBase*>(memory)))
        << name << " left its entry after allocation " << n << " failed";
    ::operator delete(memory, std::align_val_t(alignof(T)));
  }
  ADD_FAILURE() << name << " never made";
  return 0;
}

TEST(ConstructorRaise, CollectedObjectsLeaveNoTableEntry) {
  GCArrayThing* array = nullptr;
  EXPECT_GT(FailEachAllocationInTurn<GCArrayThing>(
                "array", [](void* at) { return ::new (at) GCArrayThing(); }, &array),
            0);
  CWeakRef* weak = nullptr;
  EXPECT_GT(FailEachAllocationInTurn<CWeakRef>("weak reference", [](void* at) { return ::new (at) CWeakRef(); }, &weak),
            0);
  // A full cycle over the table: every entry it holds is a live object.
  for (QkObjectBase* o : {static_cast<QkObjectBase*>(array), static_cast<QkObjectBase*>(weak)}) {
    if (o != nullptr) GCRootContainer_Add(o);
  }
  GC_Collect(-1);
  for (QkObjectBase* o : {static_cast<QkObjectBase*>(array), static_cast<QkObjectBase*>(weak)}) {
    if (o == nullptr) continue;
    GCRootContainer_Remove(o);
    o->~QkObjectBase();
    ::operator delete(o, std::align_val_t(alignof(QkObjectBase)));
  }
}

// A plain object whose table entry cannot be had (the table full, its growth
// failing) raises and is freed: nothing of it stays, which the leak check at
// the program's end would otherwise name.
TEST(ConstructorRaise, APlainObjectWithoutAnEntryIsFreed) {
  std::vector<QkObjectBase*> filler;
  do {
    filler.push_back(QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
    GCRootContainer_Add(filler.back());
  } while (GCObjectTable_Count() != GCObjectTable_Capacity());
  std::string raised;
  {
    RaisingAllocations raising;
    MemoryManager::FailAllocation(0);
    raised = RaisedErrorOf([&] { QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_ARRAY); });
  }
  EXPECT_NE(raised.find("Memory allocation failed"), std::string::npos) << raised;
  for (QkObjectBase* o : filler) GCRootContainer_Remove(o);
}

using ConstructorRaiseInstance = InstanceFixture;

// The first instance makes the prototype all instances share. With the table
// one entry short of full, the first of the two to register takes the last
// entry and the second must grow the table, which raises when memory runs out:
// the instance is then in neither the table nor its object's lists.
TEST_F(ConstructorRaiseInstance, AnInstanceWhoseMakingRaisesIsInNoListOrTable) {
  AddSprite(0, 8, 8);
  CObjectDef* object = AddObject(0, -1, OBJECT_DEF_FLAG_VISIBLE | OBJECT_DEF_FLAG_SOLID);
  object->m_spriteIndex = 0;
  Resolve();
  Instance_ResetPrototype();
  std::vector<QkObjectBase*> filler;
  do {
    filler.push_back(QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
    GCRootContainer_Add(filler.back());
  } while (GCObjectTable_Count() != GCObjectTable_Capacity() - 1);
  ASSERT_GT(GCObjectTable_Capacity(), 0);
  void* memory = ::operator new(sizeof(CInstance), std::align_val_t(alignof(CInstance)));
  std::string raised;
  {
    RaisingAllocations raising;
    MemoryManager::FailAllocation(0);
    raised = RaisedErrorOf([&] { ::new (memory) CInstance(5, 5, 100001, 0, true); });
  }
  EXPECT_NE(raised.find("Memory allocation failed"), std::string::npos) << raised;
  EXPECT_FALSE(GCObjectTable_Contains(static_cast<QkObjectBase*>(memory)));
  EXPECT_EQ(object->m_ownInstances.count, 0);
  EXPECT_EQ(object->m_allInstances.count, 0);
  ::operator delete(memory, std::align_val_t(alignof(CInstance)));
  // With memory to spare the next one is made whole.
  CInstance* made = Make(0, 5, 5);
  EXPECT_EQ(object->m_ownInstances.count, 1);
  EXPECT_TRUE(GCObjectTable_Contains(made));
  for (QkObjectBase* o : filler) GCRootContainer_Remove(o);
}

}  // namespace
