// Collector services the value model calls. Stub until the generational
// collector, its containers and the GC thread land: the owner stack, the
// dropped-reference hint and the object table work; the write barrier and the
// mark queue only record what they are given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/value/qk_object.h"

// GC epoch: 1 at start, + 1 when a collection cycle starts.
extern uint32_t g_GCEpoch;
// Highest generation of an object reference given up since the last collection; -1 none.
extern int32_t g_GCDroppedRefHint;
// The generation new objects join (4 while the game data loads, 0 otherwise).
extern int32_t g_GCAllocGeneration;
// Oldest generation of the cycle being marked; 5 outside marking.
extern int32_t g_GCCycleOldestGeneration;
// Whether the queue entry being marked was queued forced (cleared by Mark).
extern bool g_GCMarkForced;
// Objects marked in this cycle.
extern int32_t g_GCMarkedCount;

// The objects being written into, read by the write barrier.
void GC_PushOwner(QkObjectBase* object);
void GC_PopOwners(int n);
QkObjectBase* GC_TopOwner();
int GC_OwnerCount();

// Stub: records the store (for tests) and does nothing else.
void GC_WriteBarrier(QkObjectBase* container, QkObjectBase* stored);
struct GCBarrierRecord {
  QkObjectBase* container;
  QkObjectBase* stored;
};
extern GCBarrierRecord g_GCStubLastBarrier;
extern uint64_t g_GCStubBarrierCount;

// Hint = max(hint, the object's generation); null is ignored.
void GC_NoteDroppedRef(QkObjectBase* object);
int32_t GC_AllocGeneration();

// Object table: the slot an object is registered in; removal clears it.
int32_t GCObjectTable_Add(QkObjectBase* object);
void GCObjectTable_Remove(QkObjectBase* object);
QkObjectBase* GCObjectTable_Get(int32_t slot);
int32_t GCObjectTable_Count();
void GCGeneration_NoteSlot(int32_t generation, int32_t slot);

// Mark queue (stub: queued objects are only counted).
void GC_QueueMark(QkObjectBase* object, bool forced);
void GC_MarkValue(const RValue* value, QkObjectBase* from);
extern uint64_t g_GCStubQueuedCount;

// Scratch memory valid until the next GC_NurseryReset.
void* GC_NurseryAlloc(size_t bytes);
void GC_NurseryReset();

// The global root container (stub: remembers nothing; added objects never die
// because nothing collects yet).
void GCRootContainer_Add(QkObjectBase* object);

// Releases the GC thread could not make itself, flushed by the main thread.
struct GCDeferredList {
  RValue* slotHead;
  RValue* slotTail;
  uint64_t slotCount;
  RValue** values;
  uint8_t* returnSlot;
  int32_t valueCapacity;
  int32_t valueCount;
  GCArrayThing** arrays;
  int32_t arrayCapacity;
  int32_t arrayCount;
};
extern GCDeferredList g_GCDeferredList;
// Queues a value whose string or array reference the main thread releases.
void GCDeferredList_QueueValue(GCDeferredList* list, RValue* value, bool returnSlot);
// Main thread: releases the queued values and splices the slots into the global list.
void GCDeferredList_Flush(GCDeferredList* list);

// The collected owner of one array record (object kind 5).
class GCArrayThing : public QkObjectBase {
 public:
  GCArrayThing();
  ~GCArrayThing() override;
  void Free(bool keepMap) override;
  void FreeDeferred(bool keepMap, GCDeferredList* list) override;

  ArrayRef* m_array;
};

// A weak reference (object kind 6): its target clears it when the target dies.
class CWeakRef : public QkObjectBase {
 public:
  CWeakRef();
  QkObjectBase* m_target;
};
