// The ds_queue builtin family.
#include "runtime/data/builtin_support.h"
#include "runtime/data/ds_builtins.h"
#include "runtime/data/ds_lifecycle.h"
#include "runtime/data/ds_queue.h"
#include "runtime/data/ds_tables.h"
#include "runtime/script/arguments.h"

namespace {

// Resolves argument i as a ds_queue handle; the builtins do nothing further when it yields null.
CDS_Queue* Queue(RValue* args, int i = 0) { return DS_ResolveArg(args, i, g_DsQueues, kRefTagDsQueue); }

DATA_BUILTIN(F_DsQueueCreate) {
  if (!Builtin_CheckArgc(argc, 0)) return;
  const int32_t index = g_DsQueues.Reserve();
  // Returning here leaves nothing to clean up, because the queue is allocated only after a slot is
  // reserved.
  if (index < 0) return;
  g_DsQueues.slots[index] = new CDS_Queue();
  DS_SetRef(&result, kRefTagDsQueue, index);
}

DATA_BUILTIN(F_DsQueueDestroy) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  int32_t index = -1;
  // Needs the table index as well as a valid handle, so it bypasses the Queue helper.
  if (DS_ResolveArg(args, 0, g_DsQueues, kRefTagDsQueue, &index) != nullptr) DS_DestroyQueue(index);
}

DATA_BUILTIN(F_DsQueueClear) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  if (CDS_Queue* q = Queue(args)) q->Clear();
}

DATA_BUILTIN(F_DsQueueCopy) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  CDS_Queue* destination = Queue(args);
  if (destination == nullptr) return;
  // Copying a queue onto itself changes nothing, as CopyFrom returns early.
  if (CDS_Queue* source = Queue(args, 1)) destination->CopyFrom(source);
}

DATA_BUILTIN(F_DsQueueSize) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  if (CDS_Queue* q = Queue(args)) Builtin_SetReal(result, q->Size());
}

DATA_BUILTIN(F_DsQueueEmpty) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  if (CDS_Queue* q = Queue(args)) Builtin_SetReal(result, q->Size() == 0 ? 1 : 0);
}

DATA_BUILTIN(F_DsQueueEnqueue) {
  // One argument is the minimum, so a call with just the handle is accepted and adds nothing.
  if (!Builtin_CheckArgc(argc, 1, INT32_MAX)) return;
  CDS_Queue* q = Queue(args);
  if (q == nullptr) return;
  // Arguments are added left to right: with a handle and values a, b, c, argc is 4 and a is
  // dequeued first.
  for (int i = 1; i < argc; ++i) q->Enqueue(&args[i]);
}

DATA_BUILTIN(F_DsQueueDequeue) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  // The result itself is the output slot, so the value is moved, not copied. An empty queue leaves
  // the result untouched.
  if (CDS_Queue* q = Queue(args)) q->Dequeue(&result);
}

// Serves both ends through one flag. The value stays queued, so the result gets a copy; an empty
// queue gives a null pointer and no result is set.
template <bool AtHead>
DATA_BUILTIN(F_DsQueuePeek) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  CDS_Queue* q = Queue(args);
  if (q == nullptr) return;
  if (const RValue* v = AtHead ? q->Head() : q->Tail()) Builtin_SetCopy(result, v);
}

DATA_BUILTIN(F_DsQueueWrite) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  CDS_Queue* q = Queue(args);
  if (q == nullptr) return;
  char* text = nullptr;
  q->WriteToString(&text);
  Builtin_SetStringTaking(result, text);
}

DATA_BUILTIN(F_DsQueueRead) {
  if (!Builtin_CheckArgc(argc, 2, 3)) return;
  CDS_Queue* q = Queue(args);
  if (q == nullptr) return;
  // The legacy flag is read as an integer and must be above zero, so 0 and -1 both select the
  // current format. The argc test keeps a missing argument from being read.
  q->ReadFromString(QkGetString(args, 1), argc > 2 && QkGetInt32(args, 2) > 0);
}

// The -1 for ds_queue_enqueue goes with its open-ended argument check.
const BuiltinFunction kRows[] = {
    {"ds_queue_create", F_DsQueueCreate, 0},   {"ds_queue_destroy", F_DsQueueDestroy, 1},
    {"ds_queue_clear", F_DsQueueClear, 1},     {"ds_queue_copy", F_DsQueueCopy, 2},
    {"ds_queue_size", F_DsQueueSize, 1},       {"ds_queue_empty", F_DsQueueEmpty, 1},
    {"ds_queue_enqueue", F_DsQueueEnqueue, -1}, {"ds_queue_dequeue", F_DsQueueDequeue, 1},
    {"ds_queue_head", F_DsQueuePeek<true>, 1},  {"ds_queue_tail", F_DsQueuePeek<false>, 1},
    {"ds_queue_write", F_DsQueueWrite, 1},     {"ds_queue_read", F_DsQueueRead, 2},
};

}  // namespace

void DS_RegisterQueueBuiltins() { Builtin_AddRows(kRows, int(sizeof kRows / sizeof kRows[0])); }
