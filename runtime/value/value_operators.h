// The operators that compiled code evaluates on values: compound assignments,
// increments, value-and-number forms and comparisons against numbers. Each
// dispatches once on the target's kind, widens int32 to int64 and integers to
// reals by fixed rules, and raises a script error (Code_Error) for kinds it
// cannot handle; a refused operation leaves the target unchanged.
#pragma once

#include <cstdint>

#include "runtime/data/value_compare.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/rvalue.h"

// The comparison epsilon (math_set_epsilon sets it; 0.00001 at start).
extern double g_MathEpsilon;

// In place: target op= rhs; returns target.
// Every kind pair (the inline forms below keep two reals out of the call).
RValue* RValue_AddAssignAny(RValue* target, const RValue* rhs);
RValue* RValue_SubAssign(RValue* target, const RValue* rhs);
RValue* RValue_MulAssign(RValue* target, const RValue* rhs);
RValue* RValue_DivAssign(RValue* target, const RValue* rhs);
RValue* RValue_ModAssign(RValue* target, const RValue* rhs);
RValue* RValue_AddAssignIntAny(RValue* target, int32_t n);
RValue* RValue_AddAssignRealAny(RValue* target, double x);
// A real target: the sum, kind and flags as the general forms leave them.
inline RValue* RValue_AddAssign(RValue* target, const RValue* rhs) {
  if (target->kind == VALUE_REAL && rhs->kind == VALUE_REAL) {
    target->real += rhs->real;
    return target;
  }
  return RValue_AddAssignAny(target, rhs);
}
inline RValue* RValue_AddAssignReal(RValue* target, double x) {
  if (target->kind == VALUE_REAL) {
    target->real += x;
    return target;
  }
  return RValue_AddAssignRealAny(target, x);
}
inline RValue* RValue_AddAssignInt(RValue* target, int32_t n) {
  if (target->kind == VALUE_REAL) {
    target->real += double(n);
    return target;
  }
  return RValue_AddAssignIntAny(target, n);
}
RValue* RValue_OrAssignInt(RValue* target, int32_t n);
// result receives a counted copy of x's old value (result's old value is not
// released), then x is incremented / decremented.
void RValue_PostIncrement(RValue* result, RValue* x);
void RValue_PostDecrement(RValue* result, RValue* x);

// result = lhs op number: a counted copy of lhs (result's old value is not
// released) and the in-place operator with a temporary right operand.
void RValue_AddInt(RValue* result, const RValue* lhs, int32_t n);
void RValue_SubInt(RValue* result, const RValue* lhs, int32_t n);
void RValue_MulInt(RValue* result, const RValue* lhs, int32_t n);
void RValue_MulIntThunk(RValue* result, const RValue* lhs, int32_t n);
void RValue_ModInt(RValue* result, const RValue* lhs, int32_t n);
void RValue_SubReal(RValue* result, const RValue* lhs, double x);
void RValue_MulReal(RValue* result, const RValue* lhs, double x);
void RValue_DivReal(RValue* result, const RValue* lhs, double x);
void RValue_SubFloat(RValue* result, const RValue* lhs, float x);

// lhs compared with a number (or an object) through RValue_Compare; a real lhs
// is compared inline, exactly as RValue_Compare compares two reals.
int RValue_CompareWithRealAny(const RValue* lhs, double x, bool report);
inline int RValue_CompareWithReal(const RValue* lhs, double x, bool report) {
  if (lhs->kind == VALUE_REAL) return RValue_CompareRealDifference(lhs->real, x, g_MathEpsilon, kCompareIncomparable);
  return RValue_CompareWithRealAny(lhs, x, report);
}
// -2 (not comparable) is neither.
inline bool RValue_CompareEqInt(const RValue* lhs, int32_t n) { return RValue_CompareWithReal(lhs, n, false) == 0; }
inline bool RValue_CompareLtInt(const RValue* lhs, int32_t n) { return RValue_CompareWithReal(lhs, n, true) == -1; }
inline bool RValue_CompareLeInt(const RValue* lhs, int32_t n) {
  const int c = RValue_CompareWithReal(lhs, n, true);
  return c == -1 || c == 0;
}
inline bool RValue_CompareGtInt(const RValue* lhs, int32_t n) { return RValue_CompareWithReal(lhs, n, true) == 1; }
inline bool RValue_CompareGeInt(const RValue* lhs, int32_t n) {
  const int c = RValue_CompareWithReal(lhs, n, true);
  return c == 0 || c == 1;
}
inline bool RValue_CompareLtReal(const RValue* lhs, double x) { return RValue_CompareWithReal(lhs, x, true) == -1; }
inline bool RValue_CompareGeReal(const RValue* lhs, double x) {
  const int c = RValue_CompareWithReal(lhs, x, true);
  return c == 0 || c == 1;
}
inline bool RValue_CompareGtReal(const RValue* lhs, double x) { return RValue_CompareWithReal(lhs, x, true) == 1; }
bool RValue_CompareEqObject(const RValue* lhs, QkObjectBase* object);

// A growable text buffer (memory-manager block).
struct StringBuilder {
  char* text;
  int32_t capacity;
  int32_t length;
};
void StringBuilder_Append(StringBuilder* builder, const char* text);
// Appends the decimal text of the value.
void StringBuilder_AppendInt(StringBuilder* builder, int32_t value);
// Appends the value's text form.
void StringBuilder_AppendValue(StringBuilder* builder, const RValue* value);
void StringBuilder_Free(StringBuilder* builder);

// Raises "invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)".
void RValue_ThrowTypeError(const char* op, const RValue* lhs, const RValue* rhs);
