// Calls of callable values from compiled code; method values themselves live in
// method_value.h.
#pragma once

#include <cstdint>

#include "runtime/script/execution_helpers.h"
#include "runtime/value/method_value.h"
#include "runtime/value/rvalue.h"

class CInstance;
// Calls a callable value (a method value or a function index) into result.
RValue* Code_CallMethod(CInstance* self, CInstance* other, RValue* result, int argc, const RValue* callee,
                        RValue** args);
