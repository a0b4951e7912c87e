/*
 * Compares two values of any kinds and answers -1, 0, 1 or kCompareIncomparable. Unset values are
 * dealt with first; other pairs go through one switch on a code made from both kinds, and pairs
 * with no case get a fixed answer at the end. Reals are compared by their difference, within
 * epsilon, integers and refs exactly, and a text against a number is parsed first. Swapping the
 * arguments does not always mirror the result, so this must not serve as a sort order.
 */
#include "runtime/data/value_compare.h"

#include <cmath>
#include <cstring>

#include "runtime/script/code_error.h"
#include "runtime/value/string_parse.h"

namespace {

// Pair codes: kind of a times 16 plus kind of b (both below 16 here).
constexpr uint32_t Pair(uint32_t a, uint32_t b) { return a * 16 + b; }

constexpr uint32_t R = VALUE_REAL, S = VALUE_STRING, A = VALUE_ARRAY, P = VALUE_PTR, U = VALUE_UNDEFINED,
                   O = VALUE_OBJECT, I = VALUE_INT32, L = VALUE_INT64, B = VALUE_BOOL, F = VALUE_REF;

int EpsilonTest(double d, double epsilon) {
  // The bound is inclusive: with an epsilon of 1e-08, a difference of 5e-09 gives 0.
  if (std::fabs(d) <= epsilon) return 0;
  return d < 0 ? -1 : 1;
}

// A difference of two reals: the same infinity on both sides is equal, any other
// NaN difference gives `nanResult`.
int RealDifference(double a, double b, double epsilon, int nanResult) {
  double d = a - b;
  // Equal infinities subtract to NaN, while opposite ones give an infinity with the right sign, so
  // two infinite inputs with a NaN difference must be the same one.
  if (std::isnan(d) && std::isinf(a) && std::isinf(b)) d = 0;
  if (std::isnan(d)) return nanResult;
  return EpsilonTest(d, epsilon);
}

template <class T>
int Order(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The low 32 bits of an int32 or a ref (a ref's index).
int32_t Low32(const RValue* v) { return int32_t(uint32_t(v->bits)); }
int32_t TruncBool(const RValue* v) { return int32_t(v->real); }

const char* TextOf(const RValue* v) {
  return v->str != nullptr && v->str->text != nullptr ? v->str->text : nullptr;
}
const char* TextOrEmpty(const RValue* v) {
  const char* t = TextOf(v);
  return t != nullptr ? t : "";
}

bool IsNumberLike(uint32_t k) { return k == R || k == I || k == L || k == B || k == F; }

int CompareStrings(const RValue* a, const RValue* b) {
  const char* x = TextOf(a);
  const char* y = TextOf(b);
  if (x != nullptr && y != nullptr) return Order(std::strcmp(x, y), 0);
  if (x == nullptr && y == nullptr) return 0;
  // No text equals an empty text; against a longer one the answer is 1 whichever side lacks the
  // text.
  const char* present = x != nullptr ? x : y;
  return present[0] == '\0' ? 0 : 1;
}

// Address order of pointers and structs: the lower address orders after.
int CompareAddresses(const RValue* a, const RValue* b) {
  if (a->bits == b->bits) return 0;
  return a->bits < b->bits ? 1 : -1;
}

int IllegalArray(bool report) {
  if (report) Code_Error("Illegal array use");
  return 1;
}

}  // namespace

int RValue_Compare(const RValue* a, const RValue* b, bool report, double epsilon) {
  const uint32_t ka = RValue_Kind(a);
  const uint32_t kb = RValue_Kind(b);

  if (ka == VALUE_UNSET || kb == VALUE_UNSET) {
    const uint32_t other = ka == VALUE_UNSET ? kb : ka;
    // This error is raised whatever report says. Texts, pointers and undefined against unset raise
    // nothing and come out unequal.
    if (other == VALUE_UNSET || IsNumberLike(other) || other == A || other == O) {
      Code_Error("Cannot compare unset variables");
      return 0;
    }
    return ka == R ? -1 : 1;
  }

  // Codes are unique only below 16: kinds 0 and 16 would give 16, the same as kinds 1 and 0.
  if (ka < 16 && kb < 16) {
    bool failed = false;
    switch (Pair(ka, kb)) {
      case Pair(R, R):
      case Pair(R, B):
      case Pair(B, R):
      case Pair(B, B):
        return RealDifference(a->real, b->real, epsilon, kCompareIncomparable);

      // Single precision, as the stored int32 and the real meet in a float.
      case Pair(R, I):
      case Pair(R, F):
        // A float has 24 significant bits, so the int32 16777217 equals the real 16777216 here. A
        // ref takes part by its index alone.
        return EpsilonTest(double(float(a->real) - float(Low32(b))), epsilon);
      case Pair(I, R):
      case Pair(F, R):
        return EpsilonTest(double(float(Low32(a)) - float(b->real)), epsilon);

      case Pair(R, L):
        return EpsilonTest(a->real - double(b->i64), epsilon);
      case Pair(L, R):
        return EpsilonTest(double(a->i64) - b->real, epsilon);

      case Pair(R, S): {
        // A text that does not parse gives 1 on either side, and so does a NaN, where two reals
        // would give kCompareIncomparable.
        const double v = String_ToReal(TextOrEmpty(b), report, &failed);
        return failed ? 1 : RealDifference(a->real, v, epsilon, 1);
      }
      case Pair(S, R): {
        const double v = String_ToReal(TextOrEmpty(a), report, &failed);
        return failed ? 1 : RealDifference(v, b->real, epsilon, 1);
      }

      case Pair(B, I):
      case Pair(B, F):
        return Order(TruncBool(a), Low32(b));
      case Pair(I, B):
      case Pair(F, B):
        return Order(Low32(a), TruncBool(b));
      case Pair(B, L):
        return Order(int64_t(a->real), b->i64);
      case Pair(L, B):
        return Order(a->i64, int64_t(b->real));
      case Pair(B, S): {
        const bool v = String_ToBool(TextOrEmpty(b), report, &failed);
        return failed ? 1 : Order(TruncBool(a), int32_t(v));
      }
      case Pair(S, B): {
        const bool v = String_ToBool(TextOrEmpty(a), report, &failed);
        return failed ? 1 : Order(int32_t(v), TruncBool(b));
      }

      case Pair(I, I):
      case Pair(I, F):
      case Pair(F, I):
        return Order(Low32(a), Low32(b));
      case Pair(F, F):
      case Pair(L, L):
        // Two refs compare as whole 64-bit values with the tag in the upper half, so a list ref
        // with index 9 comes before a map ref with index 0.
        return Order(a->i64, b->i64);
      case Pair(I, L):
      case Pair(F, L):
        return Order(int64_t(Low32(a)), b->i64);
      case Pair(L, I):
      case Pair(L, F):
        return Order(a->i64, int64_t(Low32(b)));

      case Pair(S, I):
      case Pair(S, F): {
        const int64_t v = String_ToInt64(TextOrEmpty(a), report, &failed);
        return failed ? 1 : Order(int32_t(uint32_t(v)), Low32(b));
      }
      case Pair(I, S):
      case Pair(F, S): {
        const int64_t v = String_ToInt64(TextOrEmpty(b), report, &failed);
        return failed ? 1 : Order(Low32(a), int32_t(uint32_t(v)));
      }
      case Pair(S, L): {
        const int64_t v = String_ToInt64(TextOrEmpty(a), report, &failed);
        return failed ? 1 : Order(v, b->i64);
      }
      case Pair(L, S): {
        const int64_t v = String_ToInt64(TextOrEmpty(b), report, &failed);
        return failed ? 1 : Order(a->i64, v);
      }

      case Pair(S, S):
        return CompareStrings(a, b);

      case Pair(A, A):
        // Arrays are equal by identity, not contents: two separate arrays with the same items give
        // 1, as do two null ones.
        return a->arr != nullptr && a->arr == b->arr ? 0 : 1;
      case Pair(A, R): case Pair(A, O): case Pair(A, I): case Pair(A, L): case Pair(A, B): case Pair(A, F):
      case Pair(R, A): case Pair(O, A): case Pair(I, A): case Pair(L, A): case Pair(B, A): case Pair(F, A):
        return IllegalArray(report);
      case Pair(U, A):
        // Undefined equals an array value that holds no array.
        return b->arr != nullptr ? 1 : 0;
      case Pair(A, U):
        return a->arr != nullptr ? 1 : 0;

      case Pair(U, R): case Pair(U, O): case Pair(U, I): case Pair(U, L): case Pair(U, B): case Pair(U, F):
      case Pair(R, U): case Pair(O, U): case Pair(I, U): case Pair(L, U): case Pair(B, U): case Pair(F, U):
        return kCompareIncomparable;
      case Pair(U, U):
        return 0;

      case Pair(P, P):
      case Pair(O, O):
        return CompareAddresses(a, b);

      default:
        break;
    }
  }
  // Every pair without a rule of its own.
  return ka == R ? -1 : 1;
}
