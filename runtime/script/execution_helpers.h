// Routines beside the interpreter that compiled code and builtins use too: the
// call of a native extension function by function index, whether a value can be
// called, and the builtin debug_get_callstack.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

class CInstance;

// Calls native extension function f - 500000 with the values the pointers give
// (copied, with references, for the call): the function's call kind says how
// (a plain C function or one of the runner's signature); a function that may not
// be called leaves result as it was.
void Code_CallExtension(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t f, RValue** args);
// Whether a function index names something callable: a builtin (0 to the count
// - 1), an existing script (100000 + n) or an existing extension function
// (500000 + n, n >= 1).
bool Code_IsFunctionIndex(int32_t index);
// Whether the value can be called: a method value, or a number, bool or script
// reference naming a callable function index. Never raises.
bool Code_IsCallable(const RValue* value);
// debug_get_callstack([max frames]): the script call stack, innermost first, as
// strings ("name" for builtins, "name:line" otherwise), then the real 0.
void F_DebugGetCallstack(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
