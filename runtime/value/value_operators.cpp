/*
 * Evaluates arithmetic, bitwise-or, step and comparison operators on tagged values. The in-place
 * operators switch on the target's kind, compute through the wrapping helpers or in doubles, and
 * store the number and its kind through the Set helpers. The value-and-number forms copy the left
 * side and run the in-place operator on the copy, while comparisons wrap their right side in a
 * temporary and share g_MathEpsilon. Operand kinds without a rule end in RValue_ThrowTypeError,
 * which uses the StringBuilder functions to form both operand texts.
 */
#include "runtime/value/value_operators.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/platform/memory_manager.h"
#include "runtime/value/arguments.h"
#include "runtime/value/code_error.h"
#include "runtime/value/string_helpers.h"

double g_MathEpsilon = 0.00001;

namespace {

// Tells RValue_MulAssign which targets can serve as a repeat count; a bool counts as a number.
bool IsNumberKind(uint32_t kind) {
  return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// The real of an operand: its double when it is a real, else the conversion
// (which raises its own error for kinds it cannot read).
double RealOf(const RValue* r) { return RValue_Kind(r) == VALUE_REAL ? r->real : RValue_ToReal(r); }

// Two's-complement arithmetic without signed overflow.
int32_t Wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
// Unsigned addition wraps where signed overflow would be undefined: 2147483647 + 1 gives
// -2147483648.
int32_t Add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t Sub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
// The product of two int32 values fits an int64, so only the final narrowing loses bits: 65536 *
// 65536 is 4294967296, whose low 32 bits are 0.
int32_t Mul32(int32_t a, int32_t b) { return Wrap32(int64_t(a) * int64_t(b)); }
int64_t Add64(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
int64_t Sub64(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
int64_t Mul64(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }
// Truncating division and remainder; the one overflowing quotient wraps, and
// its remainder is 0, instead of trapping.
int32_t Div32(int32_t a, int32_t b) { return (b == -1) ? Sub32(0, a) : a / b; }
// As with the other division helpers, b must not be 0; IntegerDivide checks that first. The
// remainder takes the sign of a: -7 by 2 leaves -1, matching the quotient -3.
int32_t Rem32(int32_t a, int32_t b) { return (b == -1) ? 0 : a % b; }
int64_t Div64(int64_t a, int64_t b) { return (b == -1) ? Sub64(0, a) : a / b; }
int64_t Rem64(int64_t a, int64_t b) { return (b == -1) ? 0 : a % b; }
// Truncation towards zero; values no int64 holds give INT64_MIN.
int64_t TruncToInt64(double d) {
  // Written as a negated range test so that NaN, which fails both comparisons, also takes this
  // return; casting it would be undefined.
  if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
  return int64_t(d);
}

// Overwrites the payload without releasing it and leaves the flags alone, so a target that holds a
// string must go through SetRealReleasing instead.
void SetReal(RValue* t, double d) {
  t->real = d;
  t->kind = VALUE_REAL;
}
void SetInt64(RValue* t, int64_t v) {
  t->i64 = v;
  t->kind = VALUE_INT64;
}
void SetInt32(RValue* t, int32_t v) {
  // Clears the whole 64-bit payload first, since the 32-bit store alone would leave old upper bits
  // behind.
  t->i64 = 0;
  t->i32 = v;
  t->kind = VALUE_INT32;
}
// A string target becoming a number gives up its record first.
void SetRealReleasing(RValue* t, double d) {
  RValue_Free(t);
  SetReal(t, d);
}

RValue TempInt32(int32_t n) {
  RValue v;
  v.i64 = 0;
  v.i32 = n;
  v.flags = 0;
  v.kind = VALUE_INT32;
  return v;
}
RValue TempReal(double d) {
  RValue v;
  RValue_SetReal(&v, d);
  return v;
}

// True means the error was reported and the caller must skip its store, which leaves the target
// unchanged.
bool DivisorIsZero(int64_t divisor, const char* message) {
  if (divisor != 0) return false;
  Code_Error("%s", message);
  return true;
}

// / and % of an integer target by an integer: int32 by int32 stays int32, any
// int64 makes an int64; a zero divisor is refused with `zero`. False (t left
// alone) when r is no integer.
template <int32_t (*Op32)(int32_t, int32_t), int64_t (*Op64)(int64_t, int64_t)>
bool IntegerDivide(RValue* t, const RValue* r, const char* zero) {
  const uint32_t rk = RValue_Kind(r);
  // Reals and bools also leave here, and the caller then works in doubles.
  if (rk != VALUE_INT32 && rk != VALUE_INT64) return false;
  if (RValue_Kind(t) == VALUE_INT32 && rk == VALUE_INT32) {
    // A zero divisor still returns true: the pair has been dealt with, and the caller must not go
    // on to the real path. With int32 operands, 7 / 2 stores the int32 3.
    if (!DivisorIsZero(r->i32, zero)) SetInt32(t, Op32(t->i32, r->i32));
    return true;
  }
  // At least one side is an int64 here, so both are widened: int32 7 by int64 2 stores the int64
  // 3.
  const int64_t a = RValue_Kind(t) == VALUE_INT32 ? t->i32 : t->i64;
  const int64_t b = rk == VALUE_INT64 ? r->i64 : r->i32;
  if (!DivisorIsZero(b, zero)) SetInt64(t, Op64(a, b));
  return true;
}

// Additive operators share everything but the operation.
template <bool Subtract>
RValue* AddOrSub(RValue* t, const RValue* r, const char* op) {
  const uint32_t rk = RValue_Kind(r);
  switch (RValue_Kind(t)) {
    case VALUE_STRING:
      if (!Subtract) {
        if (rk == VALUE_STRING) {
          RValue_AppendString(t, r);
        } else {
          Code_Error("unable to add a number to string");
        }
      } else {
        double a = RValue_ToReal(t);
        double b = RealOf(r);
        // Both operands are read before the release, because a comes from t's string and r may be
        // the same value as t.
        SetRealReleasing(t, a - b);
      }
      return t;
    case VALUE_REAL:
    case VALUE_BOOL: {
      double b = RealOf(r);
      // A bool keeps its number in the real field too, so true += 1 stores the real 2.
      SetReal(t, Subtract ? t->real - b : t->real + b);
      return t;
    }
    case VALUE_INT32:
      // The right side decides the result kind: int32 2147483647 plus int64 1 gives the int64
      // 2147483648, while plus int32 1 it wraps and stays an int32.
      if (rk == VALUE_INT64) {
        SetInt64(t, Subtract ? Sub64(t->i32, r->i64) : Add64(t->i32, r->i64));
      } else if (rk == VALUE_REAL) {
        SetReal(t, Subtract ? double(t->i32) - r->real : double(t->i32) + r->real);
      } else {
        // Kinds other than int64 and real, bools among them, are converted to int32, so the target
        // keeps its kind.
        int32_t b = RValue_ToInt32(r);
        SetInt32(t, Subtract ? Sub32(t->i32, b) : Add32(t->i32, b));
      }
      return t;
    case VALUE_INT64:
      if (rk == VALUE_REAL) {
        SetReal(t, Subtract ? double(t->i64) - r->real : double(t->i64) + r->real);
      } else {
        int64_t b = RValue_ToInt64(r);
        SetInt64(t, Subtract ? Sub64(t->i64, b) : Add64(t->i64, b));
      }
      return t;
    default:
      RValue_ThrowTypeError(op, t, r);
      return t;
  }
}

}  // namespace

// ---- In-place operators ---------------------------------------------------------------

RValue* RValue_AddAssignAny(RValue* target, const RValue* rhs) { return AddOrSub<false>(target, rhs, "+="); }
RValue* RValue_SubAssign(RValue* target, const RValue* rhs) { return AddOrSub<true>(target, rhs, "-="); }

RValue* RValue_MulAssign(RValue* t, const RValue* r) {
  const uint32_t tk = RValue_Kind(t);
  const uint32_t rk = RValue_Kind(r);
  // Tested before the switch, because the number cases would otherwise convert the string to a
  // real. The number is the target and the string the right side; a string target ends in the type
  // error below.
  if (rk == VALUE_STRING && IsNumberKind(tk)) {
    RValue_RepeatString(t, r);
    return t;
  }
  switch (tk) {
    case VALUE_REAL:
    case VALUE_BOOL: {
      double b = RealOf(r);
      SetReal(t, t->real * b);
      return t;
    }
    case VALUE_INT32:
      if (rk == VALUE_INT64) {
        SetInt64(t, Mul64(t->i32, r->i64));
      } else if (rk == VALUE_INT32) {
        SetInt32(t, Mul32(t->i32, r->i32));
      } else {
        // Unlike in += and -=, a bool on the right makes the result real: int32 3 *= true stores
        // 3.0.
        double b = RealOf(r);
        SetReal(t, double(t->i32) * b);
      }
      return t;
    case VALUE_INT64:
      if (rk == VALUE_INT64) {
        SetInt64(t, Mul64(t->i64, r->i64));
      } else if (rk == VALUE_INT32) {
        SetInt64(t, Mul64(t->i64, r->i32));
      } else {
        double b = RealOf(r);
        SetReal(t, double(t->i64) * b);
      }
      return t;
    default:
      RValue_ThrowTypeError("*=", t, r);
      return t;
  }
}

RValue* RValue_DivAssign(RValue* t, const RValue* r) {
  const uint32_t rk = RValue_Kind(r);
  switch (RValue_Kind(t)) {
    case VALUE_STRING: {
      double a = RValue_ToReal(t);
      double b = RealOf(r);
      SetRealReleasing(t, a / b);
      return t;
    }
    case VALUE_REAL:
    case VALUE_BOOL: {
      // Leaves the switch for the shared type error below, before RealOf tries to convert the
      // pointer.
      if (rk == VALUE_PTR) break;
      double b = RealOf(r);
      SetReal(t, t->real / b);  // IEEE: a zero divisor gives an infinity or NaN
      return t;
    }
    case VALUE_INT32:
      // Only integer divisors get the zero check. For int32 7, dividing by int32 2 gives 3 and by
      // real 2 gives 3.5; an int32 0 is an error, but a real 0 gives infinity.
      if (!IntegerDivide<Div32, Div64>(t, r, "divide by zero")) {
        double b = RealOf(r);
        SetReal(t, double(t->i32) / b);
      }
      return t;
    case VALUE_INT64:
      if (rk == VALUE_PTR) break;
      if (!IntegerDivide<Div32, Div64>(t, r, "divide by zero")) {
        double b = RealOf(r);
        SetReal(t, double(t->i64) / b);
      }
      return t;
    default:
      break;
  }
  RValue_ThrowTypeError("/=", t, r);
  return t;
}

namespace {
// A real remainder: "unable to mod by 0" for either zero.
bool RealDivisor(const RValue* r, double* d) {
  *d = RealOf(r);
  // NaN is unequal to 0.0 and passes, so the remainder becomes NaN without an error.
  if (*d != 0.0) return true;
  Code_Error("unable to mod by 0");
  return false;
}
}  // namespace

RValue* RValue_ModAssign(RValue* t, const RValue* r) {
  const uint32_t rk = RValue_Kind(r);
  double d = 0;
  switch (RValue_Kind(t)) {
    case VALUE_STRING: {
      // Checked before anything is released, so a refused divisor leaves the string in place.
      if (!RealDivisor(r, &d)) return t;
      double a = RValue_ToReal(t);
      SetRealReleasing(t, std::fmod(a, d));
      return t;
    }
    case VALUE_REAL:
    case VALUE_BOOL:
      if (rk == VALUE_PTR) break;
      if (RealDivisor(r, &d)) SetReal(t, std::fmod(t->real, d));
      return t;
    case VALUE_INT32:
      if (rk == VALUE_PTR) break;
      // The real path runs only when IntegerDivide returns false; after a refused integer zero it
      // returns true, so the error is not raised twice. fmod keeps the dividend's sign: -7 mod 2.5
      // gives -2.
      if (!IntegerDivide<Rem32, Rem64>(t, r, "unable to mod by 0") && RealDivisor(r, &d)) {
        SetReal(t, std::fmod(double(t->i32), d));
      }
      return t;
    case VALUE_INT64:
      if (rk == VALUE_PTR) break;
      if (!IntegerDivide<Rem32, Rem64>(t, r, "unable to mod by 0") && RealDivisor(r, &d)) {
        SetReal(t, std::fmod(double(t->i64), d));
      }
      return t;
    default:
      break;
  }
  RValue_ThrowTypeError("%=", t, r);
  return t;
}

RValue* RValue_AddAssignRealAny(RValue* t, double x) {
  switch (RValue_Kind(t)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      SetReal(t, t->real + x);
      return t;
    case VALUE_INT32:
      // An integer target turns real even when x is whole: int32 3 plus 2.0 stores the real 5.
      SetReal(t, double(t->i32) + x);
      return t;
    case VALUE_INT64:
      SetReal(t, double(t->i64) + x);
      return t;
    case VALUE_STRING:
      Code_Error("unable to add a number to string");
      return t;
    default: {
      // Wraps the plain number as a value only so that the error text can show it.
      RValue shown = TempReal(x);
      RValue_ThrowTypeError("+=", t, &shown);
      return t;
    }
  }
}

// Integer targets stay integers; the rest is += of the real.
RValue* RValue_AddAssignIntAny(RValue* t, int32_t n) {
  switch (RValue_Kind(t)) {
    case VALUE_INT32:
      SetInt32(t, Add32(t->i32, n));
      return t;
    case VALUE_INT64:
      SetInt64(t, Add64(t->i64, n));
      return t;
    default:
      // Every int32 is exact as a double, so this conversion loses nothing.
      return RValue_AddAssignRealAny(t, double(n));
  }
}

RValue* RValue_OrAssignInt(RValue* t, int32_t n) {
  switch (RValue_Kind(t)) {
    case VALUE_INT32:
      SetInt32(t, t->i32 | n);
      return t;
    case VALUE_INT64:
      // n is sign-extended, so a negative n also sets the upper 32 bits; -1 sets all 64.
      SetInt64(t, t->i64 | int64_t(n));
      return t;
    case VALUE_REAL:
    case VALUE_BOOL:
      // A real or bool target becomes an int64, with its fraction dropped first: 5.9 |= 2 computes
      // 5 | 2 and stores 7.
      SetInt64(t, TruncToInt64(t->real) | int64_t(n));
      return t;
    default: {
      RValue shown = TempReal(n);
      RValue_ThrowTypeError("|=", t, &shown);
      return t;
    }
  }
}

namespace {
void PostStep(RValue* result, RValue* x, int step, const char* op) {
  // The old value is saved before x changes. It is also in result when the step ends in a type
  // error.
  RValue_CopyNew(result, x);
  switch (RValue_Kind(x)) {
    case VALUE_STRING: {
      double a = RValue_ToReal(x);
      // Stepping turns the string in x into a real and gives up x's hold on it; result keeps its
      // own.
      SetRealReleasing(x, a + step);
      return;
    }
    case VALUE_INT32:
      SetInt32(x, Add32(x->i32, step));
      return;
    case VALUE_INT64:
      SetInt64(x, Add64(x->i64, step));
      return;
    case VALUE_REAL:
    case VALUE_BOOL:
      SetReal(x, x->real + step);
      return;
    default:
      // There is no right operand, so x stands on both sides of the message.
      RValue_ThrowTypeError(op, x, x);
      return;
  }
}
}  // namespace

void RValue_PostIncrement(RValue* result, RValue* x) { PostStep(result, x, 1, "++"); }
void RValue_PostDecrement(RValue* result, RValue* x) { PostStep(result, x, -1, "--"); }

// ---- Value-and-number forms --------------------------------------------------------------

namespace {
// result = a copy of lhs with the in-place operator applied to the number.
template <RValue* (*Assign)(RValue*, const RValue*)>
void Apply(RValue* result, const RValue* lhs, RValue number) {
  // The operator works on this copy, so lhs keeps its value, and a refused operation leaves result
  // holding the copy.
  RValue_CopyNew(result, lhs);
  Assign(result, &number);
}
}  // namespace

void RValue_AddInt(RValue* result, const RValue* lhs, int32_t n) { Apply<RValue_AddAssign>(result, lhs, TempInt32(n)); }
void RValue_SubInt(RValue* result, const RValue* lhs, int32_t n) { Apply<RValue_SubAssign>(result, lhs, TempInt32(n)); }
void RValue_MulInt(RValue* result, const RValue* lhs, int32_t n) { Apply<RValue_MulAssign>(result, lhs, TempInt32(n)); }
void RValue_MulIntThunk(RValue* result, const RValue* lhs, int32_t n) { RValue_MulInt(result, lhs, n); }
// The temporary is an int32, so integers stay integers: int32 7 with n = 4 gives the int32 3.
void RValue_ModInt(RValue* result, const RValue* lhs, int32_t n) { Apply<RValue_ModAssign>(result, lhs, TempInt32(n)); }
void RValue_SubReal(RValue* result, const RValue* lhs, double x) { Apply<RValue_SubAssign>(result, lhs, TempReal(x)); }
void RValue_MulReal(RValue* result, const RValue* lhs, double x) { Apply<RValue_MulAssign>(result, lhs, TempReal(x)); }
// The divisor is a real, so an integer lhs gives a real, and x = 0 gives an infinity or NaN, not
// the divide-by-zero error.
void RValue_DivReal(RValue* result, const RValue* lhs, double x) { Apply<RValue_DivAssign>(result, lhs, TempReal(x)); }
// Widening keeps the float's rounding: 0.1f is subtracted as about 0.1000000015.
void RValue_SubFloat(RValue* result, const RValue* lhs, float x) { RValue_SubReal(result, lhs, double(x)); }

// ---- Comparisons against numbers -----------------------------------------------------------

int RValue_CompareWithRealAny(const RValue* lhs, double x, bool report) {
  RValue temp = TempReal(x);
  return RValue_Compare(lhs, &temp, report, g_MathEpsilon);
}

bool RValue_CompareEqObject(const RValue* lhs, QkObjectBase* object) {
  RValue temp;
  // The temporary borrows the object: no count is taken and nothing is released afterwards.
  temp.obj = object;
  temp.flags = 0;
  temp.kind = VALUE_OBJECT;
  return RValue_Compare(lhs, &temp, false, g_MathEpsilon) == 0;
}

// ---- Type errors -------------------------------------------------------------------------

void StringBuilder_Append(StringBuilder* builder, const char* text) {
  if (text == nullptr) return;
  // Counted in 64 bits: the builder's own counts are 32-bit, and a text that would
  // outgrow them is refused (reported) before anything is asked of the heap.
  const int64_t needed = int64_t(std::strlen(text)) + 1;
  // needed includes the terminator but length does not, so total is the exact block size the
  // joined text requires.
  const int64_t total = int64_t(builder->length) + needed;
  if (total > int64_t(INT32_MAX)) {
    MemoryManager::OutOfMemory(size_t(total));
    return;
  }
  if (total > builder->capacity) {
    // Grows by half to keep repeated appends cheap. An empty builder given "abc" needs 4 bytes and
    // gets 6; adding "defg" then needs 8 and gets 9.
    int64_t capacity = int64_t(builder->capacity != 0 ? builder->capacity : needed) * 3 / 2;
    if (capacity < total) capacity = total * 3 / 2;
    // The clamp still leaves room, because total was checked against the same limit above.
    if (capacity > int64_t(INT32_MAX)) capacity = INT32_MAX;
    void* grown = MemoryManager::ReAlloc(builder->text, size_t(capacity), __FILE__, __LINE__, false);
    // The fields are updated only after success, so a failed growth drops this text but keeps the
    // builder's pointer and counts.
    if (grown == nullptr) return;
    builder->text = static_cast<char*>(grown);
    builder->capacity = int32_t(capacity);
  }
  std::memcpy(builder->text + builder->length, text, size_t(needed));
  // Leaves the terminator out of the count, so the next append starts on top of it.
  builder->length += int32_t(needed - 1);
}

void StringBuilder_AppendInt(StringBuilder* builder, int32_t value) {
  // The longest int32 text, -2147483648, takes 11 characters and a terminator.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", value);
  StringBuilder_Append(builder, digits);
}

void StringBuilder_AppendValue(StringBuilder* builder, const RValue* value) {
  TextFormBuffer buffer(256);
  if (buffer.text == nullptr) return;
  buffer.Append(value);
  StringBuilder_Append(builder, buffer.text);
}

void StringBuilder_Free(StringBuilder* builder) {
  MemoryManager::Free(builder->text);
  *builder = StringBuilder{nullptr, 0, 0};
}

void RValue_ThrowTypeError(const char* op, const RValue* lhs, const RValue* rhs) {
  char message[1024];
  {
    // Both texts are freed before raising, and also when forming the right one
    // raises first (an unset operand).
    struct Texts {
      StringBuilder left{nullptr, 0, 0};
      StringBuilder right{nullptr, 0, 0};
      ~Texts() {
        StringBuilder_Free(&left);
        StringBuilder_Free(&right);
      }
    } texts;
    StringBuilder_AppendValue(&texts.left, lhs);
    StringBuilder_AppendValue(&texts.right, rhs);
    // The text is cut at 1023 characters, so long operands can push the end of the message out. A
    // builder that received no text prints as an empty string.
    std::snprintf(message, sizeof message, "invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op,
                  texts.left.text != nullptr ? texts.left.text : "", int(RValue_Kind(lhs)),
                  texts.right.text != nullptr ? texts.right.text : "", int(RValue_Kind(rhs)));
  }
  // The message array sits outside the block above, so it is still valid after both builders are
  // gone.
  Code_ErrorText(message);
}
