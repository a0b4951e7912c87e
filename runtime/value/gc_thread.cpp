// The GC thread and the deferred-release list.
#include "runtime/value/gc_thread.h"

#include <atomic>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/mutex.h"
#include "runtime/platform/thread.h"
#include "runtime/platform/timing.h"
#include "runtime/value/gc.h"
#include "runtime/value/pool_splice.h"

GCDeferredList g_GCDeferredList = {};

namespace {

// Pooled kinds freed by the thread wait here until the main thread's flush puts
// them back into their pools (the pools themselves are main-thread only).
struct PendingList {
  QkObjectBase* head;
  QkObjectBase* tail;
  int64_t bytes;  // what the list's objects hold, for the pools' figure
};
PendingList g_Pending[OBJECT_KIND_COUNT] = {};

// Objects for the thread: the waiting list is the main thread's, filled at any
// time; the batch is the thread's while it is open. A hand-over swaps them. A
// list is a chain of fixed-size blocks kept for reuse: growing it adds a block
// and never copies (a sweep that frees many objects would otherwise copy the
// whole list, megabytes, inside one pause).
constexpr int32_t kBlockObjects = 4096;
struct ObjectBlock {
  ObjectBlock* next;
  QkObjectBase* objects[kBlockObjects];
};
struct ObjectList {
  ObjectBlock* head;
  ObjectBlock* filling;  // the block the next object goes into
  int32_t count;
};
ObjectList g_Waiting = {};
ObjectList g_Batch = {};

bool Append(ObjectList* list, QkObjectBase* object) {
  const int32_t at = list->count % kBlockObjects;
  if (at == 0) {  // a new block starts (the first one too)
    ObjectBlock** link = list->count == 0 ? &list->head : &list->filling->next;
    if (*link == nullptr) {
      auto* block = static_cast<ObjectBlock*>(MemoryManager::Alloc(sizeof(ObjectBlock), __FILE__, __LINE__, false));
      if (block == nullptr) return false;
      block->next = nullptr;
      *link = block;
    }
    list->filling = *link;
  }
  list->filling->objects[at] = object;
  ++list->count;
  return true;
}

// Empty again, its blocks kept.
void Rewind(ObjectList* list) {
  list->count = 0;
  list->filling = nullptr;
}

int32_t g_HandOverSnapshot = 0;

std::atomic<int32_t> g_Requested{0};
std::atomic<int32_t> g_Done{0};
std::atomic<int64_t> g_LastWorkTime{0};

Thread* g_GCThread = nullptr;

bool IsPooledKind(int32_t kind) {
  return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_ACCESSOR || kind == OBJECT_KIND_PROPERTY;
}

// Doubles a memory-manager array (from 1) until it holds `needed` entries.
template <class T>
bool Grow(T** array, int32_t* capacity, int32_t needed) {
  if (needed <= *capacity) return true;
  int32_t next = *capacity > 0 ? *capacity : 1;
  while (next < needed) next *= 2;
  T* grown = static_cast<T*>(MemoryManager::ReAlloc(*array, sizeof(T) * size_t(next), __FILE__, __LINE__, false));
  if (grown == nullptr) return false;
  *array = grown;
  *capacity = next;
  return true;
}

// One batch: the array holders queued by the previous batch, then the objects.
void WorkBatch() {
  GCDeferredList& list = g_GCDeferredList;
  for (int32_t i = 0; i < list.arrayCount; ++i) {
    GCArrayThing* holder = list.arrays[i];
    if (holder == nullptr) {
      g_Console->Output("NULL array found in free list\n");
      continue;
    }
    if (holder->m_array == nullptr) g_Console->Output("Array in free list is malformed\n");
    delete holder;
  }
  list.arrayCount = 0;
  int32_t left = g_HandOverSnapshot;
  for (ObjectBlock* block = g_Batch.head; block != nullptr && left > 0; block = block->next) {
    const int32_t n = left < kBlockObjects ? left : kBlockObjects;
    for (int32_t i = 0; i < n; ++i) QkObjectBase_ReleaseDeferred(block->objects[i]);
    left -= n;
  }
}

// Works each batch it is handed and otherwise sleeps until the next hand-over
// wakes it: with nothing to free (an idle menu) the thread costs nothing. The
// counters are read under the wake lock, so a hand-over made after this read
// finds the thread waiting and its wake is not lost; a stop is requested before
// its wake, so the read sees it.
void GC_ThreadMain(void* arg) {
  auto* self = static_cast<Thread*>(arg);
  while (!self->TerminateRequested()) {
    if (g_Done.load() < g_Requested.load()) {
      const int64_t d = Timing_GetMicroseconds();
      WorkBatch();
      g_Done.fetch_add(1);
      g_LastWorkTime.store(Timing_GetMicroseconds() - d);
    }
    self->LockWake();
    if (g_Done.load() >= g_Requested.load() && !self->TerminateRequested()) {
      self->WaitForWake(-1);
    } else {
      self->UnlockWake();
    }
  }
}

}  // namespace

// ---- Deferred list ---------------------------------------------------------------

void GCDeferredList_QueueValue(GCDeferredList* list, RValue* value, bool returnSlot) {
  if (list->valueCount == list->valueCapacity) {
    int32_t capacity = list->valueCapacity;
    int32_t flagsCapacity = list->valueCapacity;
    if (!Grow(&list->values, &capacity, list->valueCount + 1)) return;
    if (!Grow(&list->returnSlot, &flagsCapacity, list->valueCount + 1)) return;
    list->valueCapacity = capacity;
  }
  list->values[list->valueCount] = value;
  list->returnSlot[list->valueCount] = returnSlot ? 1 : 0;
  ++list->valueCount;
}

void GCDeferredList_QueueArray(GCDeferredList* list, GCArrayThing* holder) {
  if (!Grow(&list->arrays, &list->arrayCapacity, list->arrayCount + 1)) return;
  list->arrays[list->arrayCount++] = holder;
}

namespace {

// Each step below does at most *units pieces of work and says whether it is done.

// Pending pooled objects go back into their pools, a whole list at a time (the
// thread left them as Release would).
bool SplicePending(int64_t* units) {
  for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) {
    PendingList& p = g_Pending[kind];
    if (p.head == nullptr) continue;
    if ((*units)-- <= 0) return false;
    QkObjectBase_PoolSplice(kind, p.head, p.tail, p.bytes);
    p.head = p.tail = nullptr;
    p.bytes = 0;
  }
  return true;
}

bool FlushList(GCDeferredList* list, int64_t* units) {
  while (list->valueCount > 0) {
    if ((*units)-- <= 0) return false;
    const int32_t i = --list->valueCount;
    RValue* v = list->values[i];
    switch (RValue_Kind(v)) {
      case VALUE_STRING:
        RValue_Free(v);
        break;
      case VALUE_ARRAY:
        // A dead object's array reference is dropped without touching the
        // array: by the time this list is flushed the array may have died
        // with it and gone. Its count then stays one high, which costs at
        // most one copy on the next write through a live reference.
        break;
      default:
        g_Console->Output("Invalid rval found in decref list\n");
        break;
    }
    RValue_SetUnset(v);
    if (list->returnSlot[i]) GCSlotList_Push(v, list);
  }
  GCSlotList_Splice(list->slotHead, list->slotTail, list->slotCount);
  list->slotHead = list->slotTail = nullptr;
  list->slotCount = 0;
  return true;
}

}  // namespace

void GCDeferredList_Flush(GCDeferredList* list) {
  int64_t units = INT64_MAX;
  FlushList(list, &units);
}

void GC_FlushDecRefList() { GC_FlushDecRefListSome(INT64_MAX); }

bool GC_FlushDecRefListSome(int64_t units) {
  if (!SplicePending(&units) || !FlushList(&g_GCDeferredList, &units)) return false;
  Rewind(&g_Batch);
  g_HandOverSnapshot = 0;
  return true;
}

void QkObjectBase_ReleaseDeferred(QkObjectBase* object) {
  // Read before FreeDeferred: subclasses delete themselves in it.
  const bool plain = typeid(*object) == typeid(QkObjectBase);
  const int32_t kind = object->m_objectKind;
  // A pooled object keeps its small map, emptied, as a main-thread sweep leaves
  // it: the next object made from the pool needs one, and one made afresh
  // comes from wherever the allocator has a free block, so objects and maps
  // drift apart in memory and marking and freeing them miss the cache more.
  object->FreeDeferred(plain && IsPooledKind(kind), &g_GCDeferredList);
  if (!plain) return;
  if (IsPooledKind(kind)) {
    // What Release would still do before pooling it: its variables (the small
    // map kept, empty) and prototype are gone already, its weak references
    // were cleared on the main thread. The flush then pools the whole list at
    // once.
    object->m_className = nullptr;
    object->m_flags = OBJECT_FLAG_EXTENSIBLE;
    object->m_prototype = nullptr;
    PendingList& p = g_Pending[kind];
    object->m_next = p.head;
    if (p.head == nullptr) p.tail = object;
    p.head = object;
    p.bytes += QkObjectBase_PooledBytes(object);
  } else {
    // A plain object of a kind that is not pooled would otherwise never be freed.
    delete object;
  }
}

// ---- Thread -----------------------------------------------------------------------

void GC_StartThread() {
  if (g_GCThread != nullptr) return;
  auto* thread = new Thread;
  thread->passSelf = true;
  thread->terminateMutex = new Mutex("TermMutex");
  if (!thread->Start(&GC_ThreadMain, nullptr, "GC Thread")) {
    Thread::StopAndDelete(thread);
    return;
  }
  g_GCThread = thread;
}

void GC_StopThread() {
  if (g_GCThread == nullptr) return;
  Thread* thread = g_GCThread;
  g_GCThread = nullptr;
  // The stop first, then the wake: a thread asleep until the next hand-over
  // wakes and sees it.
  thread->RequestTerminate();
  Thread::StopAndDelete(thread);
}

bool GC_ThreadRunning() { return g_GCThread != nullptr; }

void GC_PushHandOver(QkObjectBase* object) {
  if (object == nullptr) return;
  Append(&g_Waiting, object);
}

int32_t GC_HandOverPending() { return g_Waiting.count + g_Batch.count; }

void GC_HandOver() {
  if (g_Waiting.count > 0 || g_GCDeferredList.arrayCount > 0) {
    std::swap(g_Waiting, g_Batch);
    Rewind(&g_Waiting);
    g_HandOverSnapshot = g_Batch.count;
    g_Requested.fetch_add(1);
    if (g_GCThread != nullptr) g_GCThread->Wake();
  } else {
    g_LastWorkTime.store(0);
  }
}

bool GC_ThreadIdle() { return g_Done.load() >= g_Requested.load(); }

void GC_WaitThread() {
  while (!GC_ThreadIdle()) {
    if (g_GCThread == nullptr) {
      // No thread to do it (stopped with a batch open): work it here.
      WorkBatch();
      g_Done.fetch_add(1);
      continue;
    }
    g_GCThread->Wake();
    Timing_Sleep(20, false);
  }
}

int64_t GC_ThreadWorkTime() { return g_LastWorkTime.load(); }
