// The "GC Thread": frees the objects the collector found dead, off the main
// thread. What it may not do itself (release strings and arrays, return variable
// slots to the main thread's free list, pool objects) it queues on the deferred
// list, which the main thread flushes before the next sweep. The requested/done
// counters are the only synchronisation: neither side touches the other's state
// while a batch is open.
#pragma once

#include <cstdint>

#include "runtime/value/qk_object.h"

class GCArrayThing;

struct GCDeferredList {
  RValue* slotHead;   // slots for the global slot free list, linked through payloads
  RValue* slotTail;
  uint64_t slotCount;
  RValue** values;    // values whose string or array reference is still to release
  uint8_t* returnSlot;  // 1: the value is a variable slot that goes back afterwards
  int32_t valueCapacity;
  int32_t valueCount;
  GCArrayThing** arrays;  // holders the thread deletes on its next pass
  int32_t arrayCapacity;
  int32_t arrayCount;
};
extern GCDeferredList g_GCDeferredList;

// Queues a value whose string or array reference the main thread releases.
void GCDeferredList_QueueValue(GCDeferredList* list, RValue* value, bool returnSlot);
// Appends an array holder for the thread to delete on its next pass.
void GCDeferredList_QueueArray(GCDeferredList* list, GCArrayThing* holder);
// Main thread: queued values released, slots spliced into the global free list.
void GCDeferredList_Flush(GCDeferredList* list);
// The collector's flush (only while the thread is idle): pending pooled objects
// back into their pools, then the global list flushed and the hand-over emptied.
void GC_FlushDecRefList();
// The same flush in steps of at most `units` pieces of work (an object pooled, a
// value released, a slot given back); true once it is complete. No batch may be
// handed over before it is.
bool GC_FlushDecRefListSome(int64_t units);

// Starts "GC Thread" once (nothing when it exists).
void GC_StartThread();
// Wakes, stops and joins the thread; nothing when there is none.
void GC_StopThread();
bool GC_ThreadRunning();
// Appends to the list of objects waiting for the thread (null is ignored); safe
// while the thread works a batch.
void GC_PushHandOver(QkObjectBase* object);
// Objects waiting for the thread or in its batch not yet flushed.
int32_t GC_HandOverPending();
// Gives the thread the waiting objects as its batch (requested + 1). Only while
// the thread is idle and its last batch is flushed.
void GC_HandOver();
bool GC_ThreadIdle();
// Waits until the thread has worked every batch handed to it. Without a running
// thread the batch is worked here, on the calling thread.
void GC_WaitThread();
// Works, flushes and hands over until nothing is left for the thread (the
// objects sweeps queued, then the array holders their batch queued).
void GC_DrainThread();
// The thread's last work time (us): the "collection_time" statistic.
int64_t GC_ThreadWorkTime();

// Run by the thread for each handed-over object: FreeDeferred with the global
// list, then pooled kinds wait on their kind's pending list.
void QkObjectBase_ReleaseDeferred(QkObjectBase* object);
