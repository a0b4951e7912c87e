// The builtin-function table: every native function that script code can call,
// registered once at start-up. A builtin's position in the table is its function
// index; compiled code, the interpreter and method values call it by that index.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/value/rvalue.h"

class CInstance;

// The one signature of every builtin. The caller sets result to undefined first.
using BuiltinFn = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// One table entry. The name pointer is stored as given and must live for the
// whole process (registrations pass string literals).
struct BuiltinFunction {
  const char* name;
  BuiltinFn function;
  int32_t argc;  // declared argument count; -1 any number
};

// Function-index space shared with the rest of the runtime.
constexpr int32_t kFunctionIndexScriptBase = 100000;     // 100000 + n: script n
constexpr int32_t kFunctionIndexExtensionBase = 500000;  // 500000 + n: extension function n

// Appends an entry (the name map then maps the name to it). A name registered
// twice raises "Function_Add being called twice for the same function name %s"
// after the entry was added. The flag is accepted and ignored.
void Function_Add(const char* name, BuiltinFn fn, int argc, bool flag);
// For registrars that may meet a name another one registered first: adds the
// entry and returns true when the name is new; otherwise keeps the first entry
// (function indices after it stay put) and returns false.
bool Function_AddIfNew(const char* name, BuiltinFn fn, int argc);
// Every name offered to the table again since the last reset, in order, whether
// Function_Add raised the error or Function_AddIfNew kept the first entry. Each
// is a slip: one of the two registrations shadows the other.
std::span<const char* const> Function_RegisteredTwice();
// Re-binds the function of a registered name; an unknown name is ignored.
void Function_Replace(const char* name, BuiltinFn fn);
// The entry's name, or "Unknown Function" for null.
const char* Function_GetName(const BuiltinFunction* entry);
// The builtin index the name map gives the name, or -1 (the builtin step of
// Function_Find).
int32_t Function_FindBuiltin(const char* name);
// Frees the entries and sets count and capacity to 0 (shutdown). The name map
// is cleared too (and so is the list of names registered twice), so that a
// restart in the same process can register again.
void Function_Reset();

// Number of registered builtins (the next function index).
int32_t Function_Count();
// The entry at a builtin index, or null outside 0 .. count - 1.
BuiltinFunction* Function_GetEntry(int32_t index);
// Builtin by index: name, function and argument count of the entry when
// 0 <= index < count; otherwise the outputs are left alone. Any output may be null.
void Function_GetBuiltin(int32_t index, const char** name, BuiltinFn* fn, int32_t* argc);
// First builtin index whose function is fn, or -1 (scan of the entries).
int32_t Function_FindIndexByFunction(BuiltinFn fn);

// The entry whose function is running, or null. Set around each call by the
// callers of builtins; read by the argument getters for their error texts.
extern BuiltinFunction* g_CurrentBuiltin;

// Calls a builtin function declared with `declared` arguments (-1: any): a call
// with fewer gets the missing ones as undefined values after its own, in a copy
// (argc stays the count given), so that a builtin never reads past what it was
// handed. Null args count as none. Every call of a builtin goes through here.
void Builtin_CallPadded(BuiltinFn fn, int32_t declared, RValue& result, CInstance* self, CInstance* other, int argc,
                        RValue* args);
// Calls the entry's function as above, with g_CurrentBuiltin set to the entry for
// the call and restored afterwards, also when the builtin raises. The caller
// prepares result.
void Function_CallEntry(BuiltinFunction* entry, RValue& result, CInstance* self, CInstance* other, int argc,
                        RValue* args);
// Calls the builtin at index with Function_CallEntry. result is set to
// undefined first. False when the index names no builtin (nothing is called).
bool Function_CallBuiltin(int32_t index, RValue& result, CInstance* self, CInstance* other, int argc,
                          RValue* args);
