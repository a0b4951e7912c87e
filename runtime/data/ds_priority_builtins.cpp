// The ds_priority builtin family.
#include "runtime/data/builtin_support.h"
#include "runtime/data/ds_builtins.h"
#include "runtime/data/ds_lifecycle.h"
#include "runtime/data/ds_priority.h"
#include "runtime/data/ds_tables.h"
#include "runtime/script/arguments.h"

namespace {

// Resolves argument i as a ds_priority handle. The builtins below test for null and return without
// touching the container.
CDS_Priority* Priority(RValue* args, int i = 0) {
  return DS_ResolveArg(args, i, g_DsPriorities, kRefTagDsPriority);
}

DATA_BUILTIN(F_DsPriorityCreate) {
  if (!Builtin_CheckArgc(argc, 0)) return;
  // The slot is reserved before anything is allocated, so a negative index can return with nothing
  // to undo.
  const int32_t index = g_DsPriorities.Reserve();
  if (index < 0) return;
  g_DsPriorities.slots[index] = new CDS_Priority();
  DS_SetRef(&result, kRefTagDsPriority, index);
}

DATA_BUILTIN(F_DsPriorityDestroy) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  int32_t index = -1;
  // Calls DS_ResolveArg directly because destruction works on the table index, which the Priority
  // helper does not pass on.
  if (DS_ResolveArg(args, 0, g_DsPriorities, kRefTagDsPriority, &index) != nullptr) DS_DestroyPriority(index);
}

DATA_BUILTIN(F_DsPriorityClear) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  if (CDS_Priority* p = Priority(args)) p->Clear();
}

DATA_BUILTIN(F_DsPriorityCopy) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  // Both handles must resolve before anything changes. Passing the same handle twice is harmless,
  // since CopyFrom returns at once when source and destination are the same.
  CDS_Priority* destination = Priority(args);
  if (destination == nullptr) return;
  if (CDS_Priority* source = Priority(args, 1)) destination->CopyFrom(source);
}

DATA_BUILTIN(F_DsPrioritySize) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  if (CDS_Priority* p = Priority(args)) Builtin_SetReal(result, p->Size());
}

DATA_BUILTIN(F_DsPriorityEmpty) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  // The answer is the real number 1 or 0, not a boolean value.
  if (CDS_Priority* p = Priority(args)) Builtin_SetReal(result, p->Size() == 0 ? 1 : 0);
}

DATA_BUILTIN(F_DsPriorityAdd) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  // Argument 1 is the value and argument 2 its priority, the same order that ChangePriority
  // expects.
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
  // Copied, because the priority stays in the container. When no value matches, the result is left
  // as it was on entry.
  if (const RValue* priority = p->FindPriority(&args[1])) Builtin_SetCopy(result, priority);
}

DATA_BUILTIN(F_DsPriorityDeleteValue) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  if (CDS_Priority* p = Priority(args)) p->DeleteValue(&args[1]);
}

// One body serves both the minimum and the maximum; the template flag picks the scan. The pair
// stays in place, so its value is copied, and an empty container leaves the result alone.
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
  // Set up front so that deleting from an empty container yields 0. Otherwise RemoveAt releases
  // this 0 and moves the removed value into the result, so no copy is made.
  Builtin_SetReal(result, 0);
  const int32_t i = Maximum ? p->FindMax() : p->FindMin();
  if (i >= 0) p->RemoveAt(i, &result);
}

DATA_BUILTIN(F_DsPriorityWrite) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  CDS_Priority* p = Priority(args);
  if (p == nullptr) return;
  char* text = nullptr;
  p->WriteToString(&text);
  // The text is handed over to the result, so it is not freed here.
  Builtin_SetStringTaking(result, text);
}

DATA_BUILTIN(F_DsPriorityRead) {
  if (!Builtin_CheckArgc(argc, 2, 3)) return;
  CDS_Priority* p = Priority(args);
  if (p == nullptr) return;
  // The optional third argument selects the legacy format; argc is tested first so that a missing
  // argument is not read. The success flag is not passed on to the script.
  p->ReadFromString(QkGetString(args, 1), argc > 2 && QkGetBool(args, 2));
}

// The counts match the checks in the functions, except that ds_priority_read is listed with 2 and
// also accepts a third argument.
const BuiltinFunction kRows[] = {
    {"ds_priority_create", F_DsPriorityCreate, 0},
    {"ds_priority_destroy", F_DsPriorityDestroy, 1},
    {"ds_priority_clear", F_DsPriorityClear, 1},
    {"ds_priority_copy", F_DsPriorityCopy, 2},
    {"ds_priority_size", F_DsPrioritySize, 1},
    {"ds_priority_empty", F_DsPriorityEmpty, 1},
    {"ds_priority_add", F_DsPriorityAdd, 3},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
    {"ds_priority_find_min", F_DsPriorityFind<false>, 1},
    {"ds_priority_find_max", F_DsPriorityFind<true>, 1},
    {"ds_priority_delete_min", F_DsPriorityDelete<false>, 1},
    {"ds_priority_delete_max", F_DsPriorityDelete<true>, 1},
    {"ds_priority_write", F_DsPriorityWrite, 1},
    {"ds_priority_read", F_DsPriorityRead, 2},
};

}  // namespace

// The row count comes from the array size, so a new builtin needs only a new row.
void DS_RegisterPriorityBuiltins() { Builtin_AddRows(kRows, int(sizeof kRows / sizeof kRows[0])); }
