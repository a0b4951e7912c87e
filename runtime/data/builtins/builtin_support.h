// What every buffer and data-structure builtin shares: the argument-count check
// and the result setters.
#pragma once

#include <cstdint>

#include "runtime/script/function_registry.h"
#include "runtime/value/rvalue.h"

#define DATA_BUILTIN(name)                                                                                 \
  void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
            [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// "<name>() - wrong number of arguments" unless min <= argc <= max; false then.
bool Builtin_CheckArgc(int argc, int min, int max);
inline bool Builtin_CheckArgc(int argc, int exact) { return Builtin_CheckArgc(argc, exact, exact); }

inline void Builtin_SetBool(RValue& r, bool b) {
  RValue_Free(&r);
  r.real = b ? 1.0 : 0.0;
  r.flags = 0;
  r.kind = VALUE_BOOL;
}
inline void Builtin_SetReal(RValue& r, double d) {
  RValue_Free(&r);
  RValue_SetReal(&r, d);
}
// A copy of a stored value, without the nested-structure marks.
void Builtin_SetCopy(RValue& r, const RValue* value);
// Takes a memory-manager text (freed here); null gives "".
void Builtin_SetStringTaking(RValue& r, char* text);
// The index args[i] names (a reference with `tag`, or a number), or -1 when it
// names none; never raises.
int32_t Builtin_QuietIndex(const RValue* args, int i, int32_t tag);
// Registers a family's rows in order.
void Builtin_AddRows(const BuiltinFunction* rows, int count);
