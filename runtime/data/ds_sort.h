// Sorting of structure values by RValue_Compare with the data-structure epsilon.
// The C library's qsort does the work: it stays within the array whatever the
// comparison answers, and incomparable pairs (-2) simply sort as "before".
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

// Sorts count values in place, ascending or descending. Not stable.
void DS_SortValues(RValue* items, int32_t count, bool ascending);
// Sorts row numbers by the value each row holds in a key array (keys[row]).
void DS_SortRowsByKey(int32_t* rows, int32_t count, const RValue* keys, bool ascending);
