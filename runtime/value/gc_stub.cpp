// Stub of the collector's services until the generational collector lands.
#include "runtime/value/gc_stub.h"

#include <cstdio>

#include "runtime/platform/memory_manager.h"

// Keeps the bookkeeping that a collector's callers rely on without tracing or collecting anything:
// barriers and mark requests only raise counters. Collected objects take a slot in a shared object
// table when constructed and give it up through GCObjectTable_Remove. Values that must be released
// later are queued on a GCDeferredList, and GCDeferredList_Flush releases them. Array holders join
// both paths, since FreeDeferred queues their strings and nested arrays first and then the holder
// itself. The state is plain globals with no locking here.
uint32_t g_GCEpoch = 1;
// Highest generation noted by GC_NoteDroppedRef. It starts at -1 so that even generation 0 raises
// it.
int32_t g_GCDroppedRefHint = -1;
int32_t g_GCAllocGeneration = 0;
int32_t g_GCCycleOldestGeneration = 5;
bool g_GCMarkForced = false;
int32_t g_GCMarkedCount = 0;
GCBarrierRecord g_GCStubLastBarrier = {nullptr, nullptr};
uint64_t g_GCStubBarrierCount = 0;
uint64_t g_GCStubQueuedCount = 0;
GCDeferredList g_GCDeferredList = {};

namespace {

QkObjectBase** g_OwnerStack = nullptr;
int g_OwnerCount = 0;
int g_OwnerCapacity = 0;

QkObjectBase** g_ObjectTable = nullptr;
int32_t g_ObjectTableCapacity = 0;
int32_t g_ObjectTableCount = 0;
// No slot below this one is free. The slot itself may be taken, so an add scans upward from here.
int32_t g_ObjectTableLowestFree = 0;

// Grows a memory-manager array of T to at least `needed` entries (doubling).
template <class T>
bool GrowArray(T** array, int32_t* capacity, int32_t needed, int32_t first) {
  if (needed <= *capacity) return true;
  // Doubles from the current capacity, or from `first` when nothing is allocated yet: needing 129
  // entries with 128 gives 256. `first` must be above zero or the doubling would never end.
  int32_t next = *capacity > 0 ? *capacity : first;
  while (next < needed) next *= 2;
  T* grown = static_cast<T*>(
      MemoryManager::ReAlloc(*array, sizeof(T) * size_t(next), __FILE__, __LINE__, true));
  // On failure the caller's pointer and capacity are untouched, so the old entries stay usable.
  if (grown == nullptr) return false;
  *array = grown;
  *capacity = next;
  return true;
}

struct NurseryBlock {
  NurseryBlock* previous;
  alignas(16) unsigned char bytes[1];
};
NurseryBlock* g_NurseryBlocks = nullptr;

}  // namespace

void GC_PushOwner(QkObjectBase* object) {
  if (!GrowArray(&g_OwnerStack, &g_OwnerCapacity, g_OwnerCount + 1, 1)) return;
  g_OwnerStack[g_OwnerCount++] = object;
}

void GC_PopOwners(int n) {
  // Popping more owners than were pushed leaves the stack empty, not negative.
  g_OwnerCount -= n;
  if (g_OwnerCount < 0) g_OwnerCount = 0;
}

QkObjectBase* GC_TopOwner() { return g_OwnerCount > 0 ? g_OwnerStack[g_OwnerCount - 1] : nullptr; }

int GC_OwnerCount() { return g_OwnerCount; }

void GC_WriteBarrier(QkObjectBase* container, QkObjectBase* stored) {
  g_GCStubLastBarrier = {container, stored};
  ++g_GCStubBarrierCount;
}

void GC_NoteDroppedRef(QkObjectBase* object) {
  if (object != nullptr && object->m_generation > g_GCDroppedRefHint) {
    g_GCDroppedRefHint = object->m_generation;
  }
}

int32_t GC_AllocGeneration() { return g_GCAllocGeneration; }

int32_t GCObjectTable_Add(QkObjectBase* object) {
  // Growth happens only when every slot is taken, so below this point a null entry exists and the
  // scan ends. With the hint at 3 and slots 3 and 4 taken, the object lands in slot 5.
  if (g_ObjectTableCount == g_ObjectTableCapacity &&
      !GrowArray(&g_ObjectTable, &g_ObjectTableCapacity, g_ObjectTableCount + 1, 128)) {
    return -1;
  }
  int32_t slot = g_ObjectTableLowestFree;
  while (g_ObjectTable[slot] != nullptr) slot = (slot + 1) % g_ObjectTableCapacity;
  g_ObjectTable[slot] = object;
  g_ObjectTableLowestFree = slot;
  ++g_ObjectTableCount;
  return slot;
}

void GCObjectTable_Remove(QkObjectBase* object) {
  int32_t slot = object->m_tableSlot;
  // The slot must still hold this very object. That makes a second removal, or one after a failed
  // add (slot -1), do nothing.
  if (slot < 0 || slot >= g_ObjectTableCapacity || g_ObjectTable[slot] != object) return;
  g_ObjectTable[slot] = nullptr;
  if (slot < g_ObjectTableLowestFree) g_ObjectTableLowestFree = slot;
  --g_ObjectTableCount;
}

QkObjectBase* GCObjectTable_Get(int32_t slot) {
  return slot >= 0 && slot < g_ObjectTableCapacity ? g_ObjectTable[slot] : nullptr;
}

int32_t GCObjectTable_Count() { return g_ObjectTableCount; }

void GCGeneration_NoteSlot(int32_t, int32_t) {}

void GC_QueueMark(QkObjectBase* object, bool) {
  if (object != nullptr) ++g_GCStubQueuedCount;
}

// Only non-null arrays, objects and accessors count as queued; other kinds are passed over.
void GC_MarkValue(const RValue* value, QkObjectBase*) {
  switch (RValue_Kind(value)) {
    case VALUE_ARRAY:
      if (value->arr != nullptr) ++g_GCStubQueuedCount;
      break;
    case VALUE_OBJECT:
    case VALUE_ACCESSOR:
      if (value->obj != nullptr) ++g_GCStubQueuedCount;
      break;
    default:
      break;
  }
}

// Each request gets its own block, linked in front of the previous one. The result points past the
// header and cannot be freed singly; it lasts until GC_NurseryReset.
void* GC_NurseryAlloc(size_t bytes) {
  auto* block = static_cast<NurseryBlock*>(
      MemoryManager::Alloc(sizeof(NurseryBlock) + bytes, __FILE__, __LINE__, false));
  if (block == nullptr) return nullptr;
  block->previous = g_NurseryBlocks;
  g_NurseryBlocks = block;
  return block->bytes;
}

void GC_NurseryReset() {
  while (g_NurseryBlocks != nullptr) {
    // The link is read before the block holding it is freed.
    NurseryBlock* previous = g_NurseryBlocks->previous;
    MemoryManager::Free(g_NurseryBlocks);
    g_NurseryBlocks = previous;
  }
}

void GCRootContainer_Add(QkObjectBase*) {}

// Stores the pointer, not a copy, so the value's storage must outlive the flush.
void GCDeferredList_QueueValue(GCDeferredList* list, RValue* value, bool returnSlot) {
  if (list->valueCount == list->valueCapacity) {
    int32_t capacity = list->valueCapacity;
    if (!GrowArray(&list->values, &capacity, list->valueCount + 1, 16)) return;
    // Both arrays share one valueCapacity, so each grows from its own copy of the old number.
    // Reusing the already raised one would make the second call return early, leaving the flags at
    // 16 entries beside 32 values.
    int32_t flagsCapacity = list->valueCapacity;
    if (!GrowArray(&list->returnSlot, &flagsCapacity, list->valueCount + 1, 16)) return;
    list->valueCapacity = capacity;
  }
  list->values[list->valueCount] = value;
  list->returnSlot[list->valueCount] = returnSlot ? 1 : 0;
  ++list->valueCount;
}

void GCDeferredList_Flush(GCDeferredList* list) {
  for (int32_t i = list->valueCount; i-- > 0;) {
    RValue* v = list->values[i];
    switch (RValue_Kind(v)) {
      case VALUE_STRING:
        RValue_Free(v);
        break;
      case VALUE_ARRAY:
        // A queued array only gives back its copy-on-write count here, and only while that mode is
        // on.
        if (g_ArrayCopyOnWrite && v->arr != nullptr) --v->arr->cowCount;
        break;
      default:
        std::printf("Invalid rval found in decref list\n");
        break;
    }
    RValue_SetUnset(v);
    if (list->returnSlot[i]) GCSlotList_Push(v, list);
  }
  list->valueCount = 0;
  // Slots collected on the list are handed on one by one with a null list. The next link is read
  // first because the push may relink the slot.
  while (list->slotHead != nullptr) {
    RValue* slot = list->slotHead;
    list->slotHead = slot->next;
    GCSlotList_Push(slot, nullptr);
  }
  list->slotTail = nullptr;
  list->slotCount = 0;
}

GCArrayThing::GCArrayThing() : QkObjectBase(0, VALUE_UNSET), m_array(nullptr) {
  m_objectKind = OBJECT_KIND_ARRAY;
  m_tableSlot = GCObjectTable_Add(this);
  m_generation = GC_AllocGeneration();
  m_array = new ArrayRef{this, nullptr, nullptr, 0, 0, 0, 0};
}

GCArrayThing::~GCArrayThing() {
  if (m_array != nullptr) {
    for (int32_t i = 0; i < m_array->length; ++i) {
      RValue_Free(&m_array->items[i]);
      RValue_SetUndefined(&m_array->items[i]);
    }
    // The element block belongs to the memory manager while the record came from `new`, so each is
    // released its own way.
    MemoryManager::Free(m_array->items);
    delete m_array;
    m_array = nullptr;
  }
  GCObjectTable_Remove(this);
}

void GCArrayThing::Free(bool keepMap) {
  FreeVariables(this, keepMap, nullptr);
  delete this;
}

void GCArrayThing::FreeDeferred(bool keepMap, GCDeferredList* list) {
  FreeVariables(this, keepMap, list);
  if (m_array != nullptr) {
    for (int32_t i = 0; i < m_array->length; ++i) {
      RValue* item = &m_array->items[i];
      uint32_t kind = RValue_Kind(item);
      if (list != nullptr && (kind == VALUE_STRING || kind == VALUE_ARRAY)) {
        GCDeferredList_QueueValue(list, item, false);
      } else {
        RValue_Free(item);
        RValue_SetUndefined(item);
      }
    }
    // Queued elements stay in the block until the flush releases them.
    m_array->length = 0;
  }
  if (list == nullptr) {
    delete this;
    return;
  }
  // The GC thread deletes the holder on its next pass, after the flush.
  int32_t capacity = list->arrayCapacity;
  if (GrowArray(&list->arrays, &capacity, list->arrayCount + 1, 16)) {
    list->arrayCapacity = capacity;
    list->arrays[list->arrayCount++] = this;
  }
}

CWeakRef::CWeakRef() : QkObjectBase(0, VALUE_UNSET), m_target(nullptr) {
  m_objectKind = OBJECT_KIND_WEAKREF;
  m_tableSlot = GCObjectTable_Add(this);
  m_generation = GC_AllocGeneration();
}
