// Method values and calls of callable values. Stub until method values and the
// compiled-code call paths land: a method value is a kind-6 value holding an
// object of kind 3 ("method") whose slot 0 holds its builtin function index.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

class CInstance;

// Whether the value can be called: a function object, or a number / script ref
// naming a registered builtin (the stub knows no scripts or extension functions).
bool Code_IsCallable(const RValue* value);
// Stand-in for the `method` builtin with (undefined, index): an unbound method
// value for the function index.
void Method_CreateForIndex(RValue* out, int32_t functionIndex);
// Calls a callable value (a method value or a function index) into result.
RValue* Code_CallMethod(CInstance* self, CInstance* other, RValue* result, int argc, const RValue* callee,
                        RValue** args);
