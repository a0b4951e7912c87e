/*
 * Implements the argument check, the result setters and the row registration that the builtin
 * families share.
 */
#include "runtime/data/builtins/builtin_support.h"

#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/string_helpers.h"

bool Builtin_CheckArgc(int argc, int min, int max) {
  if (argc >= min && argc <= max) return true;
  Code_Error("%s() - wrong number of arguments", Function_GetName(g_CurrentBuiltin));
  return false;
}

void Builtin_SetCopy(RValue& r, const RValue* value) {
  RValue_Assign(&r, value);
  // Keeps the low 24 bits of kind: 0x40000001 becomes 0x00000001.
  r.kind &= 0x00FFFFFFu;
}

void Builtin_SetStringTaking(RValue& r, char* text) {
  RValue_Free(&r);
  RValue_SetString(&r, text != nullptr ? text : "");
  // Freed only after RValue_SetString has read it.
  MemoryManager::Free(text);
}

int32_t Builtin_QuietIndex(const RValue* args, int i, int32_t tag) {
  CodeErrorSwallowScope quiet;
  // Cleared first, since a flag left set by an earlier call would turn a good index into -1.
  g_CodeErrorFlag = false;
  const int32_t index = QkGetRefValue(args, i, tag, true);
  return g_CodeErrorFlag ? -1 : index;
}

void Builtin_AddRows(const BuiltinFunction* rows, int count) {
  for (int i = 0; i < count; ++i) Function_Add(rows[i].name, rows[i].function, rows[i].argc, false);
}
