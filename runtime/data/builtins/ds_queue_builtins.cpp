// The ds_queue builtin family.
#include "runtime/data/builtins/ds_builtins.h"
#include "runtime/data/ds_family.h"
#include "runtime/data/ds_queue.h"

namespace {

using Family = DsFamily<CDS_Queue, &g_DsQueues, kRefTagDsQueue>;

DATA_BUILTIN(F_DsQueueEnqueue) {
  // The handle alone is enough, in which case the loop adds nothing. There is no practical upper
  // limit, which is why the row below lists -1.
  if (!Builtin_CheckArgc(argc, 1, INT32_MAX)) return;
  CDS_Queue* q = Family::Arg(args);
  if (q == nullptr) return;
  // Values go in from left to right: with a handle and the values a, b, c, argc is 4 and a is
  // enqueued first.
  for (int i = 1; i < argc; ++i) q->Enqueue(&args[i]);
}

DATA_BUILTIN(F_DsQueueDequeue) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  // The queue writes the removed value straight into the result.
  if (CDS_Queue* q = Family::Arg(args)) q->Dequeue(&result);
}

template <bool AtHead>
DATA_BUILTIN(F_DsQueuePeek) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  CDS_Queue* q = Family::Arg(args);
  if (q == nullptr) return;
  // Only looks: the element is copied and stays in the queue. A null from the queue leaves the
  // result untouched.
  if (const RValue* v = AtHead ? q->Head() : q->Tail()) Builtin_SetCopy(result, v);
}

const BuiltinFunction kRows[] = {
    {"ds_queue_create", Family::Create, 0},      {"ds_queue_destroy", Family::Destroy, 1},
    {"ds_queue_clear", Family::Clear, 1},        {"ds_queue_copy", Family::Copy, 2},
    {"ds_queue_size", Family::Size, 1},          {"ds_queue_empty", Family::Empty, 1},
    {"ds_queue_enqueue", F_DsQueueEnqueue, -1},  {"ds_queue_dequeue", F_DsQueueDequeue, 1},
    {"ds_queue_head", F_DsQueuePeek<true>, 1},   {"ds_queue_tail", F_DsQueuePeek<false>, 1},
    {"ds_queue_write", Family::Write, 1},        {"ds_queue_read", Family::Read<false>, 2},
};

}  // namespace

void DS_RegisterQueueBuiltins() { Builtin_AddRows(kRows, int(sizeof kRows / sizeof kRows[0])); }
