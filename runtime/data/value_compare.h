// The one ordering of script values. Every data-structure search and sort and
// the compiled-code comparison operators go through RValue_Compare.
#pragma once

#include "runtime/value/rvalue.h"

// Results: -1 a before b, 0 equal, 1 a after b (or unequal without an order),
// -2 incomparable (undefined against a number-like value, a NaN difference).
constexpr int kCompareIncomparable = -2;

// Numbers within `epsilon` of each other are equal. With `report`, an array met
// by a number-like value or a struct raises "Illegal array use" and a string
// that does not convert raises its converter's message; without it both are
// silent. An unset side against a number-like value, array or struct raises
// "Cannot compare unset variables" whatever `report` says. The marks above the
// 24 kind bits are ignored. Allocates nothing.
int RValue_Compare(const RValue* a, const RValue* b, bool report, double epsilon);
