// The array builtin families: element access, creation, copying, resizing,
// pushing, popping, inserting, deleting, sorting and shuffling; searching and
// the higher-order builtins that run callbacks over a range.
#pragma once

#include <cstdint>

#include "runtime/builtins/builtin_rows.h"

// The compiled code's element write (array_set): same checks and messages.
void Array_Set(RValue* array, int32_t index, RValue* value);
// Sets the length: dropped elements are released, a grown array's capacity
// becomes exactly the length (new slots real 0). Negative counts as 0.
void ArrayRef_Resize(ArrayRef* array, int32_t length);

// Comparison equality of the array builtins: within the maths epsilon for
// numbers, by content for strings, undefined equal to undefined, arrays and
// structs by identity.
bool Array_ValuesEqual(const RValue* element, const RValue* value);

BuiltinGroup Array_AccessBuiltins();
BuiltinGroup Array_EditBuiltins();
BuiltinGroup Array_SearchBuiltins();
