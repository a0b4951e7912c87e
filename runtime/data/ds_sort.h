// Sorting of structure values. The C library's qsort does the work, so the
// comparison it is handed must be an order: RValue_Compare is not one (undefined
// against a number gives -2 both ways, a number against a word 1 both ways, and
// a number sits between texts that strcmp orders the other way), and qsort may
// then read outside the array.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

// The total order of the sorts: -1, 0 or 1. Classes in this order: numbers
// (real, bool, int32, int64 by exact value, NaN after them), refs (whole value),
// texts (strcmp, no text as ""), undefined, arrays, structs, pointers, other
// kinds (by kind), unset. Wherever RValue_Compare orders two values both ways
// alike, this gives the same order, except a number against a text that reads
// as a number and a ref against a number: those go by class, since text against
// text (strcmp) and ref against ref (whole value, tag first) contradict them.
// Within a class pointers, structs and arrays go by address, the lower after.
int DS_SortOrder(const RValue* a, const RValue* b);

// Sorts count values in place, ascending or descending (unset values last
// either way). Not stable.
void DS_SortValues(RValue* items, int32_t count, bool ascending);
// Sorts row numbers by the value each row holds in a key array (keys[row]).
void DS_SortRowsByKey(int32_t* rows, int32_t count, const RValue* keys, bool ascending);
