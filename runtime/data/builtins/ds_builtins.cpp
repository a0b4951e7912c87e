/*
 * Registers the data-structure builtins: the two rows defined here, then six family registrars
 * called one after another. ds_exists works across structure types by taking the type as an
 * argument and turning it into a reference tag.
 */
#include "runtime/data/builtins/ds_builtins.h"

#include <cmath>

#include "runtime/data/builtins/builtin_support.h"
#include "runtime/data/ds_tables.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

namespace {

DATA_BUILTIN(F_DsSetPrecision) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  // The sign is dropped, so -0.01 stores 0.01.
  g_DsEpsilon = std::fabs(QkGetReal(args, 0));
}

// A handle of another type, or one that is no number, is simply not a structure.
DATA_BUILTIN(F_DsExists) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  // Set up front so that the early returns below already answer false.
  Builtin_SetBool(result, false);
  if (RValue_Kind(&args[0]) == VALUE_UNDEFINED) return;
  const int32_t type = QkGetInt32(args, 1);
  const int32_t tag = DS_TypeTag(type);
  if (tag == 0) return;
  Builtin_SetBool(result, DS_Exists(type, Builtin_QuietIndex(args, 0, tag)));
}

const BuiltinFunction kRows[] = {
    {"ds_set_precision", F_DsSetPrecision, 1},
    {"ds_exists", F_DsExists, 2},
};

}  // namespace

void DS_RegisterBuiltins() {
  Builtin_AddRows(kRows, int(sizeof kRows / sizeof kRows[0]));
  DS_RegisterStackBuiltins();
  DS_RegisterQueueBuiltins();
  DS_RegisterListBuiltins();
  DS_RegisterMapBuiltins();
  DS_RegisterPriorityBuiltins();
  DS_RegisterGridBuiltins();
}
