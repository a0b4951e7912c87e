// The ds_stack builtin family.
#include "runtime/data/builtin_support.h"
#include "runtime/data/ds_builtins.h"
#include "runtime/data/ds_lifecycle.h"
#include "runtime/data/ds_stack.h"
#include "runtime/data/ds_tables.h"
#include "runtime/script/arguments.h"

namespace {

// Null means the argument named no stack and the reference getter has dealt with the error, so
// callers just return.
CDS_Stack* Stack(RValue* args, int i = 0) { return DS_ResolveArg(args, i, g_DsStacks, kRefTagDsStack); }

DATA_BUILTIN(F_DsStackCreate) {
  if (!Builtin_CheckArgc(argc, 0)) return;
  const int32_t index = g_DsStacks.Reserve();
  if (index < 0) return;
  // Filled right after Reserve, which only finds a slot and does not mark it taken: a second
  // Reserve before this store would return the same index.
  g_DsStacks.slots[index] = new CDS_Stack();
  DS_SetRef(&result, kRefTagDsStack, index);
}

DATA_BUILTIN(F_DsStackDestroy) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  int32_t index = -1;
  if (DS_ResolveArg(args, 0, g_DsStacks, kRefTagDsStack, &index) != nullptr) DS_DestroyStack(index);
}

DATA_BUILTIN(F_DsStackClear) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  if (CDS_Stack* s = Stack(args)) s->Clear();
}

DATA_BUILTIN(F_DsStackCopy) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  CDS_Stack* destination = Stack(args);
  if (destination == nullptr) return;
  // The source is looked up only once the destination is known to exist, so with two bad handles
  // only the first is reported.
  if (CDS_Stack* source = Stack(args, 1)) destination->CopyFrom(source);
}

DATA_BUILTIN(F_DsStackSize) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  if (CDS_Stack* s = Stack(args)) Builtin_SetReal(result, s->Size());
}

DATA_BUILTIN(F_DsStackEmpty) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  if (CDS_Stack* s = Stack(args)) Builtin_SetReal(result, s->Size() == 0 ? 1 : 0);
}

DATA_BUILTIN(F_DsStackPush) {
  if (!Builtin_CheckArgc(argc, 1, INT32_MAX)) return;
  CDS_Stack* s = Stack(args);
  if (s == nullptr) return;
  // Values go on in argument order, so pushing 1, 2, 3 leaves 3 on top; with the handle alone
  // nothing is pushed.
  for (int i = 1; i < argc; ++i) s->Push(&args[i]);
}

DATA_BUILTIN(F_DsStackPop) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  // Pop moves the value straight into the result, and an empty stack leaves the result as it was
  // on entry.
  if (CDS_Stack* s = Stack(args)) s->Pop(&result);
}

DATA_BUILTIN(F_DsStackTop) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  CDS_Stack* s = Stack(args);
  if (s == nullptr) return;
  // Top points into the stack's own array, so the value is copied out and the stack keeps its own.
  if (const RValue* top = s->Top()) Builtin_SetCopy(result, top);
}

DATA_BUILTIN(F_DsStackWrite) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  CDS_Stack* s = Stack(args);
  if (s == nullptr) return;
  char* text = nullptr;
  s->WriteToString(&text);
  Builtin_SetStringTaking(result, text);
}

DATA_BUILTIN(F_DsStackRead) {
  if (!Builtin_CheckArgc(argc, 2, 3)) return;
  CDS_Stack* s = Stack(args);
  if (s == nullptr) return;
  // The argument count is tested first, so the optional legacy flag is read only when it was
  // passed.
  s->ReadFromString(QkGetString(args, 1), argc > 2 && QkGetInt32(args, 2) > 0);
}

const BuiltinFunction kRows[] = {
    {"ds_stack_create", F_DsStackCreate, 0}, {"ds_stack_destroy", F_DsStackDestroy, 1},
    {"ds_stack_clear", F_DsStackClear, 1},   {"ds_stack_copy", F_DsStackCopy, 2},
    {"ds_stack_size", F_DsStackSize, 1},     {"ds_stack_empty", F_DsStackEmpty, 1},
    {"ds_stack_push", F_DsStackPush, -1},    {"ds_stack_pop", F_DsStackPop, 1},
    {"ds_stack_top", F_DsStackTop, 1},       {"ds_stack_write", F_DsStackWrite, 1},
    {"ds_stack_read", F_DsStackRead, 2},
};

}  // namespace

void DS_RegisterStackBuiltins() { Builtin_AddRows(kRows, int(sizeof kRows / sizeof kRows[0])); }
