/*
 * Sorts values in place, or row indexes by a separate key array, with one total order over mixed
 * kinds. Kinds are first grouped into classes, and only values of the same class are compared by
 * content. The qsort callbacks take direction and keys from thread-local variables, which the two
 * entry points set just before sorting. DS_SortOrder itself ignores the direction.
 */
#include "runtime/data/ds_sort.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// qsort passes no context: the direction and key array of the sort in progress.
thread_local int t_direction = 1;
// Non-null only while DS_SortRowsByKey is running.
thread_local const RValue* t_keys = nullptr;

// The declaration order is the sort order: ascending puts numbers before references, references
// before text, and so on. Reordering these names changes sort results.
enum SortClass { kNumber, kRef, kText, kUndefined, kArray, kStruct, kPointer, kOther, kUnset };

SortClass ClassOf(uint32_t kind) {
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_INT64:
      return kNumber;
    case VALUE_REF:
      return kRef;
    case VALUE_STRING:
      return kText;
    case VALUE_UNDEFINED:
      return kUndefined;
    case VALUE_ARRAY:
      return kArray;
    case VALUE_OBJECT:
      return kStruct;
    case VALUE_PTR:
      return kPointer;
    case VALUE_UNSET:
      return kUnset;
    default:
      return kOther;
  }
}

template <class T>
int Order(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// An int64 against a real, exactly (a double cannot hold every int64).
int CompareInt64Real(int64_t i, double d) {
  // These bounds keep the cast below defined: -2^63 fits in an int64, 2^63 does not. NaN must be
  // filtered out by the caller.
  if (d < -9223372036854775808.0) return 1;
  if (d >= 9223372036854775808.0) return -1;
  const double whole = std::trunc(d);
  const int64_t t = int64_t(whole);
  if (i != t) return i < t ? -1 : 1;
  // With equal whole parts the fraction decides: 5 against 5.5 gives -1, and -5 against -5.5 gives
  // 1.
  return Order(0.0, d - whole);
}

// Numbers by exact value; NaNs after every other number, equal to each other.
int CompareNumbers(const RValue* a, const RValue* b) {
  const bool la = RValue_Kind(a) == VALUE_INT64;
  const bool lb = RValue_Kind(b) == VALUE_INT64;
  // The 0 is only a placeholder for an int64, which is compared through i64 below and never
  // through x or y.
  const double x = la ? 0 : (RValue_Kind(a) == VALUE_INT32 ? double(a->i32) : a->real);
  const double y = lb ? 0 : (RValue_Kind(b) == VALUE_INT32 ? double(b->i32) : b->real);
  const bool nx = !la && std::isnan(x);
  const bool ny = !lb && std::isnan(y);
  if (nx || ny) return nx == ny ? 0 : (nx ? 1 : -1);
  if (la && lb) return Order(a->i64, b->i64);
  if (la) return CompareInt64Real(a->i64, y);
  // The helper expects the int64 first, so the operands are swapped and the sign is turned back.
  if (lb) return -CompareInt64Real(b->i64, x);
  return Order(x, y);
}

// Lets a string value without text compare as an empty string.
const char* TextOrEmpty(const RValue* v) {
  return v->str != nullptr && v->str->text != nullptr ? v->str->text : "";
}

// The lower address orders after, as the value comparison has it.
int CompareAddresses(uint64_t a, uint64_t b) { return a == b ? 0 : (a < b ? 1 : -1); }

int Compare(const RValue* a, const RValue* b) {
  // Unset (never a stored script value) stays last whichever the direction.
  const bool ua = RValue_IsUnset(a);
  const bool ub = RValue_IsUnset(b);
  if (ua || ub) return ua == ub ? 0 : (ua ? 1 : -1);
  // Only this part is reversed by a descending sort, so NaNs then come before the other numbers.
  return DS_SortOrder(a, b) * t_direction;
}

int CompareValues(const void* a, const void* b) {
  return Compare(static_cast<const RValue*>(a), static_cast<const RValue*>(b));
}

// The sorted elements are indexes into t_keys; the keys themselves do not move.
int CompareRows(const void* a, const void* b) {
  return Compare(&t_keys[*static_cast<const int32_t*>(a)], &t_keys[*static_cast<const int32_t*>(b)]);
}

}  // namespace

int DS_SortOrder(const RValue* a, const RValue* b) {
  const uint32_t ka = RValue_Kind(a);
  const uint32_t kb = RValue_Kind(b);
  const SortClass ca = ClassOf(ka);
  const SortClass cb = ClassOf(kb);
  if (ca != cb) return ca < cb ? -1 : 1;
  switch (ca) {
    case kNumber:
      return CompareNumbers(a, b);
    case kRef:
      return Order(a->i64, b->i64);
    case kText:
      // strcmp promises only a sign, so its result is reduced to -1, 0 or 1 before a caller
      // multiplies it by the direction.
      return Order(std::strcmp(TextOrEmpty(a), TextOrEmpty(b)), 0);
    case kUndefined:
    case kUnset:
      return 0;
    case kArray:
      return CompareAddresses(uint64_t(reinterpret_cast<uintptr_t>(a->arr)),
                              uint64_t(reinterpret_cast<uintptr_t>(b->arr)));
    case kStruct:
    case kPointer:
      return CompareAddresses(a->bits, b->bits);
    case kOther:
      // Unlisted kinds share one class, so the kind number separates them before their bits are
      // compared.
      if (ka != kb) return ka < kb ? -1 : 1;
      return CompareAddresses(a->bits, b->bits);
  }
  return 0;
}

void DS_SortValues(RValue* items, int32_t count, bool ascending) {
  if (items == nullptr || count < 2) return;
  t_direction = ascending ? 1 : -1;
  // qsort moves whole RValues bitwise, so ownership travels with them. It is not stable: equal
  // values may end in any order.
  std::qsort(items, size_t(count), sizeof(RValue), CompareValues);
}

void DS_SortRowsByKey(int32_t* rows, int32_t count, const RValue* keys, bool ascending) {
  if (rows == nullptr || count < 2) return;
  t_direction = ascending ? 1 : -1;
  t_keys = keys;
  std::qsort(rows, size_t(count), sizeof(int32_t), CompareRows);
  t_keys = nullptr;
}
