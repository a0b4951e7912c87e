/*
 * Holds the builtins that are not tied to one kind of data structure, and adds all the families to
 * the builtin table. A script's existence check picks the table by type number and asks it for the
 * handle under the lock. DS_RegisterBuiltins is the entry point that registers these rows first
 * and then calls each family's own function.
 */
#include "runtime/data/ds_builtins.h"

#include <cmath>

#include "runtime/data/builtin_support.h"
#include "runtime/data/ds_tables.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

namespace {

DATA_BUILTIN(F_DsSetPrecision) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  // The sign is dropped, so a script passing -0.01 gets a tolerance of 0.01.
  g_DsEpsilon = std::fabs(QkGetReal(args, 0));
}

// A handle of another type, or one that is no number, is simply not a structure.
template <class T>
bool Live(const DsTable<T>& table, int32_t tag, const RValue* handle) {
  return table.Get(Builtin_QuietIndex(handle, 0, tag)) != nullptr;
}

DATA_BUILTIN(F_DsExists) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  Builtin_SetBool(result, false);
  // An undefined handle answers false before the lock is taken or the type argument is read.
  if (RValue_Kind(&args[0]) == VALUE_UNDEFINED) return;
  DsLock lock;
  bool live = false;
  switch (QkGetInt32(args, 1)) {
    case DS_TYPE_MAP: live = Live(g_DsMaps, kRefTagDsMap, &args[0]); break;
    case DS_TYPE_LIST: live = Live(g_DsLists, kRefTagDsList, &args[0]); break;
    case DS_TYPE_STACK: live = Live(g_DsStacks, kRefTagDsStack, &args[0]); break;
    case DS_TYPE_QUEUE: live = Live(g_DsQueues, kRefTagDsQueue, &args[0]); break;
    case DS_TYPE_GRID: live = Live(g_DsGrids, kRefTagDsGrid, &args[0]); break;
    case DS_TYPE_PRIORITY: live = Live(g_DsPriorities, kRefTagDsPriority, &args[0]); break;
    // An unknown type number leaves `live` false and raises no error.
    default: break;
  }
  Builtin_SetBool(result, live);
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
