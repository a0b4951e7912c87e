// The one ordering of script values. Every data-structure search and sort and
// the compiled-code comparison operators go through RValue_Compare.
#pragma once

#include <cmath>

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
int RValue_CompareAny(const RValue* a, const RValue* b, bool report, double epsilon);

// The difference of two reals against epsilon: the same infinity on both sides
// is equal, any other NaN difference gives `nanResult`.
inline int RValue_CompareRealDifference(double a, double b, double epsilon, int nanResult) {
  double d = a - b;
  if (std::isnan(d)) {
    if (!(std::isinf(a) && std::isinf(b))) return nanResult;
    d = 0;
  }
  if (std::fabs(d) <= epsilon) return 0;
  return d < 0 ? -1 : 1;
}

// Two reals (the common case of game code) are compared inline.
inline int RValue_Compare(const RValue* a, const RValue* b, bool report, double epsilon) {
  if (a->kind == VALUE_REAL && b->kind == VALUE_REAL) {
    return RValue_CompareRealDifference(a->real, b->real, epsilon, kCompareIncomparable);
  }
  return RValue_CompareAny(a, b, report, epsilon);
}
