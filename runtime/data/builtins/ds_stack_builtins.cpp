// The ds_stack builtin family.
#include "runtime/data/builtins/ds_builtins.h"
#include "runtime/data/ds_family.h"
#include "runtime/data/ds_stack.h"

namespace {

using Family = DsFamily<CDS_Stack, &g_DsStacks, kRefTagDsStack>;

DATA_BUILTIN(F_DsStackPush) {
  if (!Builtin_CheckArgc(argc, 1, INT32_MAX)) return;
  CDS_Stack* s = Family::Arg(args);
  if (s == nullptr) return;
  // Values are pushed from left to right, so the last argument ends up on top. After pushing 1, 2,
  // 3 in one call, the next pop gives 3.
  for (int i = 1; i < argc; ++i) s->Push(&args[i]);
}

DATA_BUILTIN(F_DsStackPop) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  // The stack writes the popped value straight into the result.
  if (CDS_Stack* s = Family::Arg(args)) s->Pop(&result);
}

DATA_BUILTIN(F_DsStackTop) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  CDS_Stack* s = Family::Arg(args);
  if (s == nullptr) return;
  // The top value is copied and stays on the stack, unlike with ds_stack_pop. A null from Top
  // leaves the result untouched.
  if (const RValue* top = s->Top()) Builtin_SetCopy(result, top);
}

const BuiltinFunction kRows[] = {
    {"ds_stack_create", Family::Create, 0}, {"ds_stack_destroy", Family::Destroy, 1},
    {"ds_stack_clear", Family::Clear, 1},   {"ds_stack_copy", Family::Copy, 2},
    {"ds_stack_size", Family::Size, 1},     {"ds_stack_empty", Family::Empty, 1},
    {"ds_stack_push", F_DsStackPush, -1},   {"ds_stack_pop", F_DsStackPop, 1},
    {"ds_stack_top", F_DsStackTop, 1},      {"ds_stack_write", Family::Write, 1},
    {"ds_stack_read", Family::Read<false>, 2},
};

}  // namespace

// The row count follows the array, so adding a row above is enough.
void DS_RegisterStackBuiltins() { Builtin_AddRows(kRows, int(sizeof kRows / sizeof kRows[0])); }
