// The ds_priority builtin family.
#include "runtime/data/builtins/ds_builtins.h"
#include "runtime/data/ds_family.h"
#include "runtime/data/ds_priority.h"

namespace {

using Family = DsFamily<CDS_Priority, &g_DsPriorities, kRefTagDsPriority>;

// A null return means the handle did not resolve, and each caller then leaves without touching a
// queue.
CDS_Priority* Priority(RValue* args) { return Family::Arg(args); }

// Argument 1 is the value and argument 2 its priority, the same order as in
// ds_priority_change_priority.
DATA_BUILTIN(F_DsPriorityAdd) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  if (CDS_Priority* p = Priority(args)) p->Add(&args[1], &args[2]);
}

DATA_BUILTIN(F_DsPriorityChangePriority) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  if (CDS_Priority* p = Priority(args)) p->ChangePriority(&args[1], &args[2]);
}

DATA_BUILTIN(F_DsPriorityFindPriority) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  CDS_Priority* p = Priority(args);
  if (p == nullptr) return;
  // The lookup goes by value and returns its priority. A null leaves the result as it was passed
  // in.
  if (const RValue* priority = p->FindPriority(&args[1])) Builtin_SetCopy(result, priority);
}

DATA_BUILTIN(F_DsPriorityDeleteValue) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  if (CDS_Priority* p = Priority(args)) p->DeleteValue(&args[1]);
}

// Reads without removing. FindMax and FindMin give a position in `values`, and a negative one
// means there is no element, so nothing is copied.
template <bool Maximum>
DATA_BUILTIN(F_DsPriorityFind) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  CDS_Priority* p = Priority(args);
  if (p == nullptr) return;
  const int32_t i = Maximum ? p->FindMax() : p->FindMin();
  if (i >= 0) Builtin_SetCopy(result, &p->values[i]);
}

template <bool Maximum>
DATA_BUILTIN(F_DsPriorityDelete) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  CDS_Priority* p = Priority(args);
  if (p == nullptr) return;
  // Set before the search, so deleting from an empty queue returns 0. ds_priority_find_min and
  // ds_priority_find_max write no result in that case.
  Builtin_SetReal(result, 0);
  const int32_t i = Maximum ? p->FindMax() : p->FindMin();
  // RemoveAt hands the removed value out through the result, so it is not copied first. The
  // position comes from the search just above and holds only until the queue changes.
  if (i >= 0) p->RemoveAt(i, &result);
}

const BuiltinFunction kRows[] = {
    {"ds_priority_create", Family::Create, 0},
    {"ds_priority_destroy", Family::Destroy, 1},
    {"ds_priority_clear", Family::Clear, 1},
    {"ds_priority_copy", Family::Copy, 2},
    {"ds_priority_size", Family::Size, 1},
    {"ds_priority_empty", Family::Empty, 1},
    {"ds_priority_add", F_DsPriorityAdd, 3},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
    {"ds_priority_find_min", F_DsPriorityFind<false>, 1},
    {"ds_priority_find_max", F_DsPriorityFind<true>, 1},
    {"ds_priority_delete_min", F_DsPriorityDelete<false>, 1},
    {"ds_priority_delete_max", F_DsPriorityDelete<true>, 1},
    {"ds_priority_write", Family::Write, 1},
    {"ds_priority_read", Family::Read<true>, 2},
};

}  // namespace

// Called from DS_RegisterBuiltins together with the other families.
void DS_RegisterPriorityBuiltins() { Builtin_AddRows(kRows, int(sizeof kRows / sizeof kRows[0])); }
