// Type checks and method values: the is_* builtins, `method`, `method_call`,
// `method_get_index` and `method_get_self`, and the two helpers other
// builtins use: the function-index search and the handle validity test.
#pragma once

#include <cstdint>

#include "runtime/builtins/builtin_rows.h"

// The function index of a method value: 100000 + the script's position, or a
// builtin's table index; -1 when none (or not a method).
int32_t Method_GetIndex(const RValue* method);
// `method`(index, bound): result becomes the method, or a struct value without
// object when the index names nothing callable (an extension id that no
// extension function has included, unlike the builtin).
void Method_ForIndex(RValue& result, int32_t index, QkObjectBase* bound);
// Whether a handle {tag, index} names something that exists.
bool Ref_IsValid(uint32_t tag, int32_t index);

BuiltinGroup Type_CheckBuiltins();
BuiltinGroup Method_Builtins();
