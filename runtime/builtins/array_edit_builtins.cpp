// Arrays changed in place: copy, resize, push, pop, shift, insert, delete,
// sort and shuffle; and their first and last elements.
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/builtins/array_builtins.h"
#include "runtime/builtins/array_range.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/platform/random.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"
#include "runtime/script/code_error.h"
#include "runtime/script/method_call.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_slices.h"
#include "runtime/value/held_values.h"
#include "runtime/value/value_operators.h"

namespace {

// The array argument at `index`, or null after the getter's error (an absent
// argument is read as undefined).
ArrayRef* ArrayArg(int argc, RValue* args, int index, bool mutableArray) {
  if (index >= argc) {
    RValue none[1];
    RValue_SetUndefined(&none[0]);
    return QkGetArray(none, 0, mutableArray);
  }
  return QkGetArray(args, index, mutableArray);
}

// Writes values[0 .. count) at `at`, `at` + 1, ... last first, so the array
// grows once; the array's own mark is the owner mark meanwhile so that the
// writes land in place.
void WriteRun(ArrayRef* array, int32_t at, const RValue* values, int32_t count) {
  // The scope puts the former mark back when the function returns.
  const ArrayOwnerTokenScope token(array->ownerMarker);
  RValue holder;
  holder.arr = array;
  holder.flags = 0;
  holder.kind = VALUE_ARRAY;
  // With at = 3 and count = 2 the first write goes to index 4 and makes all the room needed; the
  // second fills index 3.
  for (int32_t i = count - 1; i >= 0; --i) ArrayRef_SetElement(&holder, &values[i], nullptr, at + i);
}

void F_ArrayCopy(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc != 5) {
    Code_Error("array_copy :: takes 5 arguments");
    return;
  }
  // The destination is requested as writable, the source just for reading; both may be the same
  // array.
  ArrayRef* destination = QkGetArray(args, 0, true);
  if (destination == nullptr) return;
  ArrayRef* source = QkGetArray(args, 2, false);
  if (source == nullptr) return;
  const double destinationIndex = QkGetReal(args, 1);
  const double sourceIndex = QkGetReal(args, 3);
  const double count = QkGetReal(args, 4);
  const int32_t length = source->length;
  if (length == 0 || count == 0) return;
  // The range rule, with the start clamped into the array instead of a warning.
  double offset = sourceIndex;
  // For a source of length 5, a start of 9 becomes 4, the last element, and -8 becomes -5, which
  // counts from the end and means the first.
  if (offset >= length) offset = length - 1;
  if (offset < -length) offset = -length;
  ArrayRange range;
  ArrayRange_Compute(length, offset, count, "array_copy", &range);
  // A negative destination index counts from the end and stops at the start: with length 4, -1
  // gives 3 and -9 gives 0. The sums are made in 64 bits so that they cannot overflow before the
  // limit test.
  int64_t at = Real_ToInt32(destinationIndex);
  if (at < 0) at = at + destination->length < 0 ? 0 : at + destination->length;
  if (at + range.count > int64_t(INT_MAX)) {
    Code_Error("array_copy :: variable Index [%lld] out of range [%d]", static_cast<long long>(at + range.count),
               INT_MAX);
    return;
  }
  RValue holder;
  holder.arr = destination;
  holder.flags = 0;
  holder.kind = VALUE_ARRAY;
  // Going from the last element down makes the destination grow on the first write.
  for (int32_t i = range.count - 1; i >= 0; --i) {
    // Read afresh each time: with source and destination one array, the block
    // may move as it grows and overlapping ranges read what was just written.
    RValue value;
    // The local copy keeps the value alive while the write may move or release the slot it came
    // from; it is released once the destination has its own.
    RValue_CopyNew(&value, &source->items[ArrayRange_At(range, i)]);
    ArrayRef_SetElement(&holder, &value, nullptr, int32_t(at) + i);
    RValue_Free(&value);
  }
}

void F_ArrayResize(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (ArrayRef* array = QkGetArray(args, 0, true)) ArrayRef_Resize(array, QkGetInt32(args, 1));
}

void F_ArrayPush(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  ArrayRef* array = ArrayArg(argc, args, 0, true);
  if (array == nullptr) return;
  // The flag tells F_ArrayInsert to reserve ahead by half the capacity. It is set even when no
  // values are given.
  array->flags |= ARRAY_FLAG_GROWABLE;
  if (argc > 1) WriteRun(array, array->length, args + 1, argc - 1);
}

void F_ArrayPop(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ArrayRef* array = QkGetArray(args, 0, true);
  // An empty array leaves the result as it was and raises no error.
  if (array == nullptr || array->length == 0) return;
  RValue* last = &array->items[array->length - 1];
  // The result takes its copy before the slot is released, since the slot may hold the last
  // reference. The capacity stays as it is.
  RValue_Assign(&result, last);
  RValue_Free(last);
  RValue_SetUndefined(last);
  --array->length;
}

void F_ArrayShift(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ArrayRef* array = QkGetArray(args, 0, true);
  if (array == nullptr || array->length == 0) return;
  RValue_Assign(&result, &array->items[0]);
  RValue_Free(&array->items[0]);
  // The collector learns of the move before the items change place: length - 1 items go from slot
  // 1 to slot 0.
  GC_ArrayMoving(array, 1, array->length - 1, 0);
  std::memmove(&array->items[0], &array->items[1], sizeof(RValue) * size_t(array->length - 1));
  // The raw move left a second image of the last element here. It is overwritten without being
  // freed, as freeing it would release a value the array still holds one slot lower.
  RValue_SetUnset(&array->items[array->length - 1]);
  --array->length;
}

void F_ArrayInsert(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  ArrayRef* array = ArrayArg(argc, args, 0, true);
  if (array == nullptr) return;
  if (argc < 3) {
    Code_Error("array_insert :: takes at least 3 arguments.");
    return;
  }
  const int32_t length = array->length;
  int64_t at = QkGetInt32(args, 1);
  // Clamped and not refused: with length 4, -1 inserts before the last element and -9 inserts at
  // the start.
  if (at < -int64_t(length)) at = -int64_t(length);
  if (at < 0) at += length;
  const int32_t n = argc - 2;
  // With length 3 and two values, position 1 gives length 5. Position 6 is past the end and gives
  // 8, because the gap counts as well.
  const int64_t newLength = (at > length ? at : length) + n;
  if (newLength > INT_MAX) {
    Code_Error("array_insert :: variable Index [%lld] out of range [%d]", static_cast<long long>(newLength), INT_MAX);
    return;
  }
  if ((array->flags & ARRAY_FLAG_IMMUTABLE) != 0) {
    Code_Error("Unable to write to immutable array");
    return;
  }
  // A gap has to be opened just for a position inside the array; at or past the end, WriteRun
  // grows the array by itself.
  if (at < length) {
    int64_t capacity = newLength;
    // With capacity 8 full and one value inserted, 9 slots are needed but 12 are reserved, which
    // spares the next few inserts a reallocation.
    if ((array->flags & ARRAY_FLAG_GROWABLE) != 0 && int64_t(array->capacity) * 3 / 2 > capacity) {
      capacity = int64_t(array->capacity) * 3 / 2;
    }
    if (capacity > INT_MAX) capacity = INT_MAX;
    if (!ArrayRef_Reserve(array, int32_t(capacity))) return;
    GC_ArrayMoving(array, int32_t(at), length - int32_t(at), int32_t(at) + n);
    std::memmove(&array->items[at + n], &array->items[at], sizeof(RValue) * size_t(length - at));
    // The gap still holds images of elements now living n slots further on. Clearing it keeps
    // WriteRun from releasing those values as it overwrites the slots.
    std::memset(static_cast<void*>(&array->items[at]), 0, sizeof(RValue) * size_t(n));
    // Set before WriteRun so that its writes fall inside the array and do not count as growth.
    array->length = int32_t(newLength);
  }
  WriteRun(array, int32_t(at), args + 2, n);
}

void F_ArrayDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  ArrayRef* array = ArrayArg(argc, args, 0, true);
  if (array == nullptr) return;
  if (argc < 3) {
    Code_Error("array_delete :: takes 3 arguments.");
    return;
  }
  const double index = QkGetReal(args, 1);
  const double count = QkGetReal(args, 2);
  const int32_t length = array->length;
  // Tested on the doubles, before any conversion to an integer. For length 5 the valid range runs
  // from -5 to just under 5; outside it the array is left alone with a warning.
  if (index < -double(length) || index >= double(length)) {
    Code_Warning("array_delete :: index is not within the array bounds.\n");
    return;
  }
  ArrayRange range;
  ArrayRange_Compute(length, index, count, "array_delete", &range);
  if (range.count <= 0) return;
  // A range may run backwards, but the removal needs its lowest slot: start 4 and count 3 going
  // down cover 2 to 4, so first is 2.
  const int32_t first = range.step > 0 ? range.start : range.start - range.count + 1;
  const int32_t n = range.count;
  // The values are released one by one first, because the move below overwrites their slots as raw
  // bytes.
  for (int32_t i = first; i < first + n; ++i) {
    RValue_Free(&array->items[i]);
    RValue_SetUndefined(&array->items[i]);
  }
  const int32_t after = length - (first + n);
  if (after > 0) {
    GC_ArrayMoving(array, first + n, after, first);
    // With length 6, first 1 and n = 2, the three items from slot 3 on move to slot 1, and slots 4
    // and 5 are cleared because they still hold images of moved items.
    std::memmove(&array->items[first], &array->items[first + n], sizeof(RValue) * size_t(after));
    std::memset(static_cast<void*>(&array->items[length - n]), 0, sizeof(RValue) * size_t(n));
  }
  array->length = length - n;
}

// ---- Sorting ---------------------------------------------------------------------

// A stable merge sort of an index permutation. Comparisons are made only
// through cmp (negative: a before b), so a comparator that is inconsistent or
// raises an error can never drive the sort outside its arrays.
template <typename Cmp>
void SortIndices(std::vector<int32_t>& order, Cmp cmp) {
  const size_t n = order.size();
  constexpr size_t kRun = 16;
  // Sorts blocks of 16 by insertion, which the passes below then merge.
  for (size_t lo = 0; lo < n; lo += kRun) {
    const size_t hi = lo + kRun < n ? lo + kRun : n;
    for (size_t i = lo + 1; i < hi; ++i) {
      const int32_t x = order[i];
      size_t j = i;
      // The strict test stops at an equal element, and this is what keeps equal elements in their
      // original order.
      while (j > lo && cmp(x, order[j - 1]) < 0) {
        order[j] = order[j - 1];
        --j;
      }
      order[j] = x;
    }
  }
  std::vector<int32_t> buffer(n);
  // For 40 entries the first pass merges 0-15 with 16-31 and copies 32-39 across; the second, at
  // width 32, merges the two parts that remain.
  for (size_t width = kRun; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = lo + width < n ? lo + width : n;
      const size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      size_t a = lo, b = mid, k = lo;
      // The bound is tested first, so order[mid] is not read when the block has no right half.
      // Blocks that already join in order cost one comparison.
      if (mid >= hi || cmp(order[mid], order[mid - 1]) >= 0) {
        for (size_t i = lo; i < hi; ++i) buffer[i] = order[i];  // already in order
        continue;
      }
      while (a < mid && b < hi) buffer[k++] = cmp(order[b], order[a]) < 0 ? order[b++] : order[a++];
      while (a < mid) buffer[k++] = order[a++];
      while (b < hi) buffer[k++] = order[b++];
    }
    // After each pass the merged entries are back in order, so the next pass, or the caller, reads
    // them from there.
    order.swap(buffer);
  }
}

// Counted copies of the elements being sorted; released however the sort ends.
struct SortValues {
  std::vector<RValue> values;
  explicit SortValues(const ArrayRef* array) : values(size_t(array->length)) {
    // Holding its own references lets a comparator change or empty the script's array without
    // releasing the values still being compared.
    for (int32_t i = 0; i < array->length; ++i) RValue_CopyNew(&values[size_t(i)], &array->items[i]);
  }
  ~SortValues() {
    for (RValue& v : values) RValue_Free(&v);
  }
};

int CompareForSort(const RValue* a, const RValue* b) {
  // Two reals: the epsilon comparison without the general dispatch.
  if (a->kind == VALUE_REAL && b->kind == VALUE_REAL) {
    if (std::fabs(a->real - b->real) <= g_MathEpsilon) return 0;
    return a->real < b->real ? -1 : 1;
  }
  return RValue_Compare(a, b, false, g_MathEpsilon);
}

void F_ArraySort(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
  ArrayRef* array = QkGetArray(args, 0, true);
  if (array == nullptr) return;
  const RValue* callable = nullptr;
  bool ascending = true;
  // A bool picks the direction of the built-in comparison; anything else has to be callable.
  if (args[1].kind == VALUE_BOOL) {
    ascending = args[1].real > 0.5;
  } else {
    callable = QkGetCallable(args, 1, self, other);
    if (callable == nullptr) return;
  }
  // Comes after the argument check, so a bad second argument is reported even for an array too
  // short to need sorting.
  if (array->length < 2) return;
  SortValues copies(array);
  std::vector<RValue>& v = copies.values;
  std::vector<int32_t> order(v.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
  if (callable == nullptr) {
    SortIndices(order, [&](int32_t a, int32_t b) {
      const int c = CompareForSort(&v[size_t(a)], &v[size_t(b)]);
      // Negating the answer, and not reversing the finished order, leaves ties at 0, so equal
      // elements keep their order when descending too.
      return ascending ? c : -c;
    });
  } else {
    HeldValues<1> held;
    RValue_CopyNew(&held[0], callable);  // the callable outlives the comparator's own changes
    SortIndices(order, [&](int32_t a, int32_t b) {
      // Points into the copies and not the array, whose items may move during the call.
      RValue* pair[2] = {&v[size_t(a)], &v[size_t(b)]};
      HeldValues<1> answer;
      Code_CallMethod(self, other, &answer[0], 2, &held[0], pair);
      const int32_t c = RValue_ToInt32(&answer[0]);
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    });
  }
  // A comparator that resized the array keeps its changes.
  if (array->length != int32_t(v.size())) return;
  const GCOwnerScope owner(array->owner);
  // Entry i of the permutation names the old index that belongs in slot i: for [5, 7, 3] it is {2,
  // 0, 1}, which gives [3, 5, 7]. The copies stay intact, so overwriting a slot loses nothing
  // still to be placed.
  for (size_t i = 0; i < order.size(); ++i) RValue_Assign(&array->items[i], &v[size_t(order[i])]);
}

// ---- Shuffling -------------------------------------------------------------------

// 8 x k exchanges of two randomly drawn elements of the range.
void ShuffleRange(ArrayRef* array, const ArrayRange& range) {
  const int32_t k = range.count;
  GC_ArrayMoving(array, range.step > 0 ? range.start : range.start - k + 1, k, -1);
  // Counted in 64 bits because eight times a large count would not fit in 32. Ten elements get 80
  // exchanges.
  for (int64_t n = 0; n < int64_t(k) * 8; ++n) {
    // Both draws are positions within the range, which ArrayRange_At turns into slots. They may
    // coincide, and the exchange then changes nothing.
    const int32_t i = int32_t(Random_NextBelow(k));
    const int32_t j = int32_t(Random_NextBelow(k));
    RValue& a = array->items[ArrayRange_At(range, i)];
    RValue& b = array->items[ArrayRange_At(range, j)];
    // Exchanges the values as they stand, without copying or freeing, since both remain in the
    // array.
    const RValue t = a;
    a = b;
    b = t;
  }
}

bool ReadRange(int argc, RValue* args, const ArrayRef* array, const char* name, ArrayRange* range) {
  const int32_t length = array->length;
  // With no offset the range starts at 0, and with no count it is given the whole length.
  const double offset = argc > 1 ? QkGetReal(args, 1) : 0.0;
  const double count = argc > 2 ? QkGetReal(args, 2) : double(length);
  return ArrayRange_Compute(length, offset, count, name, range);
}

void F_ArrayShuffle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  ArrayRef* array = ArrayArg(argc, args, 0, false);
  if (array == nullptr) return;
  ArrayRange range;
  if (!ReadRange(argc, args, array, "array_shuffle", &range)) return;
  ArrayRef* copy = Array_NewValue(&result, range.count);
  // An empty range still leaves a new empty array as the result.
  if (copy == nullptr || range.count <= 0) return;
  const int32_t lowest = range.step > 0 ? range.start : range.start - range.count + 1;
  {
    const GCOwnerScope owner(copy->owner);
    // Copied from the lowest slot upwards whichever way the range runs, as the shuffle discards
    // the order anyway. The source array is not changed.
    for (int32_t i = 0; i < range.count; ++i) RValue_CopyNew(&copy->items[i], &array->items[lowest + i]);
  }
  ShuffleRange(copy, ArrayRange{0, 1, range.count});
}

void F_ArrayShuffleExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  ArrayRef* array = ArrayArg(argc, args, 0, true);
  if (array == nullptr) return;
  ArrayRange range;
  // Shuffles the slots of the range in the given array itself; elements outside it stay where they
  // are.
  if (ReadRange(argc, args, array, "array_shuffle_ext", &range) && range.count > 0) ShuffleRange(array, range);
}

void F_ArrayFirst(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const ArrayRef* array = QkGetArray(args, 0, false);
  // An empty array has no first element, so the result is left as it was.
  if (array != nullptr && array->length > 0) RValue_Assign(&result, &array->items[0]);
}

void F_ArrayLast(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const ArrayRef* array = QkGetArray(args, 0, false);
  if (array != nullptr && array->length > 0) RValue_Assign(&result, &array->items[array->length - 1]);
}

const BuiltinRow kRows[] = {
    {"array_copy", F_ArrayCopy, 5},
    {"array_resize", F_ArrayResize, 2},
    {"array_push", F_ArrayPush, -1},
    {"array_pop", F_ArrayPop, 1},
    {"array_shift", F_ArrayShift, 1},
    {"array_insert", F_ArrayInsert, -1},
    {"array_delete", F_ArrayDelete, 3},
    {"array_sort", F_ArraySort, 2},
    {"array_shuffle", F_ArrayShuffle, -1},
    {"array_shuffle_ext", F_ArrayShuffleExt, -1},
    {"array_first", F_ArrayFirst, 1},
    {"array_last", F_ArrayLast, 1},
};

}  // namespace

void ArrayRef_Resize(ArrayRef* array, int32_t length) {
  if (array == nullptr) return;
  if (length < 0) length = 0;
  // Runs just when shrinking: from length 5 to 3 it releases slots 3 and 4. The capacity is kept.
  for (int32_t i = length; i < array->length; ++i) {
    RValue_Free(&array->items[i]);
    RValue_SetUndefined(&array->items[i]);
  }
  // If the room cannot be had, the old length stands, so the length does not exceed the slots that
  // exist.
  if (array->capacity < length && !ArrayRef_Reserve(array, length)) return;
  array->length = length;
}

BuiltinGroup Array_EditBuiltins() { return BuiltinGroup_Of(kRows); }
