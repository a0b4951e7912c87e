// Searching arrays and running callbacks over a range of them: find,
// contains, any, all, for-each, reduce, filter, map, copy-while, unique,
// reverse, and the builtins that combine whole arrays.
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/builtins/array_builtins.h"
#include "runtime/builtins/array_range.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_slices.h"
#include "runtime/value/held_values.h"
#include "runtime/value/method_value.h"

namespace {

// Keeps the collected object a value holds (struct or array holder) on the
// owner stack, so that a collection run by a callback cannot free a value only
// this builtin holds.
class KeepAlive {
 public:
  // For an array the object pushed is its owner, not the array itself. A value of another kind, or
  // an array without an owner, pushes nothing.
  explicit KeepAlive(const RValue* value) {
    QkObjectBase* object = nullptr;
    if (value->kind == VALUE_OBJECT) object = value->obj;
    if (value->kind == VALUE_ARRAY && value->arr != nullptr) object = value->arr->owner;
    if (object != nullptr) m_pushed = GC_PushOwner(object);
  }
  // Entries are popped by number, not by object, so guards must end in the reverse order of their
  // construction. Keeping them as local variables ensures that.
  ~KeepAlive() {
    if (m_pushed) GC_PopOwners(1);
  }
  // A copied guard would pop a second time for a single push and so drop someone else's entry.
  KeepAlive(const KeepAlive&) = delete;
  KeepAlive& operator=(const KeepAlive&) = delete;

 private:
  bool m_pushed = false;
};

// The array argument, read as array_* builtins read it; absent arguments read
// as undefined.
ArrayRef* ArrayArg(int argc, RValue* args, int index, bool mutableArray) {
  // mutableArray is true for the builtins that write into the argument array itself and false for
  // those that only read it.
  if (index < argc) return QkGetArray(args, index, mutableArray);
  RValue none[1];
  RValue_SetUndefined(&none[0]);
  return QkGetArray(none, 0, mutableArray);
}

// An absent callback is looked up as undefined, so it takes the same path through QkGetCallable as
// an explicit undefined.
const RValue* CallableArg(int argc, RValue* args, int index, CInstance* self, CInstance* other) {
  if (index < argc) return QkGetCallable(args, index, self, other);
  RValue none[1];
  RValue_SetUndefined(&none[0]);
  return QkGetCallable(none, 0, self, other);
}

// Reads the offset at offsetIndex and the count right after it. Without an offset the walk starts
// at 0. Without a count it runs forward to the end, because the full length is passed and then
// clamped: offset 3 in an array of 5 visits 2 elements.
bool Range(int argc, RValue* args, int offsetIndex, const ArrayRef* array, const char* name, ArrayRange* range,
           RangeWarning how = RangeWarning::Warning) {
  const int32_t length = array->length;
  const double offset = argc > offsetIndex ? QkGetReal(args, offsetIndex) : 0.0;
  const double count = argc > offsetIndex + 1 ? QkGetReal(args, offsetIndex + 1) : double(length);
  return ArrayRange_Compute(length, offset, count, name, range, how);
}

// The array, callback and range of a walk that runs a callback.
struct Walk {
  ArrayRef* array = nullptr;
  const RValue* callback = nullptr;
  // Computed once, before the first callback. Elements that a callback appends are therefore not
  // visited, while a shortened array has to be noticed at each step.
  ArrayRange range{};
};

// Reads the array (argument 0), the callback (1) and the range (offset at
// offsetArg); false when any of them is wrong or the offset is outside.
bool BeginWalk(int argc, RValue* args, CInstance* self, CInstance* other, bool mutableArray, int offsetArg,
               const char* name, Walk* walk, RangeWarning how = RangeWarning::Warning) {
  // The order matters: the range needs the array's length, and a bad array or callback ends the
  // builtin before any bounds message is printed.
  walk->array = ArrayArg(argc, args, 0, mutableArray);
  if (walk->array == nullptr) return false;
  walk->callback = CallableArg(argc, args, 1, self, other);
  return walk->callback != nullptr && Range(argc, args, offsetArg, walk->array, name, &walk->range, how);
}

// The callback's result for (element at index, index) into out. False when a
// callback shortened the array so that the element is gone (the walk ends).
bool CallOnElement(CInstance* self, CInstance* other, const RValue* callback, const ArrayRef* array, int32_t index,
                   RValue* out) {
  // The length is read afresh for each element, since an earlier callback may have shortened the
  // array. On false, out is left untouched.
  if (index < 0 || index >= array->length) return false;
  HeldValues<2> call;
  // The callback gets its own copy, so it may overwrite or remove the array's element while it
  // runs.
  RValue_CopyNew(&call[0], &array->items[index]);
  RValue_SetReal(&call[1], index);
  Method_Call(self, other, out, callback, 2, call.Values());
  return true;
}

// The callback's truth for the element; *stop when the element is gone.
bool Test(CInstance* self, CInstance* other, const RValue* callback, const ArrayRef* array, int32_t index, bool* stop) {
  HeldValues<1> answer;
  *stop = !CallOnElement(self, other, callback, array, index, &answer[0]);
  return !*stop && RValue_ToBool(&answer[0]);
}

// Shared body of the walks that stop at the first element whose test gives
// `want`; the walk index of that element, or -1.
int32_t FirstWhere(CInstance* self, CInstance* other, const RValue* callback, const ArrayRef* array,
                   const ArrayRange& range, bool want) {
  // Returns a position in the walk, not an array index. With start 4 and step -1, a hit on the
  // second element gives 1, which ArrayRange_At turns into index 3.
  for (int32_t i = 0; i < range.count; ++i) {
    bool stop = false;
    const bool truth = Test(self, other, callback, array, ArrayRange_At(range, i), &stop);
    // A vanished element counts as not found, so array_any then answers false and array_all true.
    if (stop) return -1;
    if (truth == want) return i;
  }
  return -1;
}

// The -1 is set before anything is read, so a bad argument, an offset outside the array and a
// search without a hit all give the same result.
void F_ArrayFindIndex(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  Result_SetReal(result, -1);
  Walk walk;
  if (!BeginWalk(argc, args, self, other, false, 2, "array_find_index", &walk)) return;
  auto& [array, callback, range] = walk;
  const int32_t at = FirstWhere(self, other, callback, array, range, true);
  if (at >= 0) Result_SetReal(result, ArrayRange_At(range, at));
}

// The walk index of the first element equal to the value, or -1.
int32_t FirstEqual(const ArrayRef* array, const ArrayRange& range, const RValue* value) {
  // No callback runs here, so the indices of the range stay valid and the length needs no second
  // look.
  for (int32_t i = 0; i < range.count; ++i) {
    if (Array_ValuesEqual(&array->items[ArrayRange_At(range, i)], value)) return i;
  }
  return -1;
}

// Compares values directly instead of calling back. The value to find is argument 1, and without
// it the result stays -1.
void F_ArrayGetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Result_SetReal(result, -1);
  ArrayRef* array = ArrayArg(argc, args, 0, false);
  ArrayRange range;
  if (array == nullptr || argc < 2 || !Range(argc, args, 2, array, "array_get_index", &range)) return;
  const int32_t at = FirstEqual(array, range, &args[1]);
  if (at >= 0) Result_SetReal(result, ArrayRange_At(range, at));
}

// The same search as array_get_index, reduced to whether there was a hit.
void F_ArrayContains(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Result_SetBool(result, false);
  ArrayRef* array = ArrayArg(argc, args, 0, false);
  ArrayRange range;
  if (array == nullptr || argc < 2 || !Range(argc, args, 2, array, "array_contains", &range)) return;
  Result_SetBool(result, FirstEqual(array, range, &args[1]) >= 0);
}

void F_ArrayContainsExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Result_SetBool(result, false);
  ArrayRef* array = ArrayArg(argc, args, 0, false);
  ArrayRef* values = array != nullptr ? ArrayArg(argc, args, 1, false) : nullptr;
  if (values == nullptr) return;
  // An empty list of values is contained in anything. This is decided before the range is read, so
  // even an offset outside the array gives true without a warning.
  if (values->length == 0) {
    Result_SetBool(result, true);
    return;
  }
  const bool all = argc > 2 && QkGetBool(args, 2);
  ArrayRange range;
  if (!Range(argc, args, 3, array, "array_contains_ext", &range)) return;
  int32_t matched = 0;
  for (int32_t i = 0; i < range.count; ++i) {
    const RValue* element = &array->items[ArrayRange_At(range, i)];
    bool equal = false;
    // Stops at the first equal value, so one element adds at most one to matched, even if the list
    // repeats that value.
    for (int32_t v = 0; v < values->length && !equal; ++v) equal = Array_ValuesEqual(element, &values->items[v]);
    if (!equal) continue;
    // Without the all flag, one hit settles the answer.
    if (!all) {
      Result_SetBool(result, true);
      return;
    }
    ++matched;
  }
  if (all) Result_SetBool(result, array->length > 0 && matched == values->length);
}

// False for an empty range, and also when the arguments are wrong.
void F_ArrayAny(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  Result_SetBool(result, false);
  Walk walk;
  if (!BeginWalk(argc, args, self, other, false, 2, "array_any", &walk)) return;
  auto& [array, callback, range] = walk;
  Result_SetBool(result, FirstWhere(self, other, callback, array, range, true) >= 0);
}

// Looks for the first element that fails the test and answers true if there is none. An empty
// range therefore gives true, and so do wrong arguments, because the result is set beforehand.
void F_ArrayAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  Result_SetBool(result, true);
  Walk walk;
  if (!BeginWalk(argc, args, self, other, false, 2, "array_all", &walk)) return;
  auto& [array, callback, range] = walk;
  Result_SetBool(result, FirstWhere(self, other, callback, array, range, false) < 0);
}

// Leaves result alone. The callback's return value is held for one step only and has no influence
// on the walk.
void F_ArrayForeach(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
  Walk walk;
  if (!BeginWalk(argc, args, self, other, false, 2, "array_for_each", &walk)) return;
  auto& [array, callback, range] = walk;
  for (int32_t i = 0; i < range.count; ++i) {
    HeldValues<1> ignored;
    if (!CallOnElement(self, other, callback, array, ArrayRange_At(range, i), &ignored[0])) return;
  }
}

void F_ArrayReduce(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  Walk walk;
  // The offset sits at argument 3 here, because argument 2 is the initial value.
  if (!BeginWalk(argc, args, self, other, false, 3, "array_reduce", &walk, RangeWarning::Console)) return;
  auto& [array, callback, range] = walk;
  HeldValues<1> accumulator;
  int32_t first = 0;
  // Decided by the number of arguments, not by the value: an explicit undefined is still an
  // initial value.
  if (argc >= 3) {
    RValue_CopyNew(&accumulator[0], &args[2]);
  } else {
    // With fewer than three arguments there is no offset or count either, so the range is the
    // whole array and is empty only if the array is.
    if (range.count <= 0) {
      Code_Error("array_reduce :: called with both empty array and no initial value");
      return;
    }
    // The first element becomes the accumulator and is not passed as an element. Summing [1, 2, 3]
    // makes two calls, (1, 2, index 1) and (3, 3, index 2), and gives 6.
    RValue_CopyNew(&accumulator[0], &array->items[range.start]);
    first = 1;
  }
  for (int32_t i = first; i < range.count; ++i) {
    const int32_t index = ArrayRange_At(range, i);
    // A callback may have shortened the array. The walk then ends and what has been accumulated so
    // far is the result.
    if (index >= array->length) break;
    HeldValues<3> call;
    // Handed over; the call's result replaces it.
    call[0] = accumulator[0];
    RValue_SetUndefined(&accumulator[0]);
    RValue_CopyNew(&call[1], &array->items[index]);
    RValue_SetReal(&call[2], index);
    // The running value may be a struct or array that an earlier callback has just created and
    // nothing in the script refers to.
    KeepAlive keep(&call[0]);
    Method_Call(self, other, &accumulator[0], callback, 3, call.Values());
  }
  // The old result is released first, then the accumulator is moved over without a copy. Setting
  // it to undefined leaves result as the value's one holder.
  RValue_Free(&result);
  result = accumulator[0];
  RValue_SetUndefined(&accumulator[0]);
}

// array_filter and array_copy_while: the kept elements into a new array.
void FilterInto(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args, const char* name,
                bool stopAtFirstFalse) {
  // Made before the arguments are read, so a failure below still leaves an empty array as the
  // result.
  ArrayRef* kept = Array_NewValue(&result, 0);
  Walk walk;
  if (kept == nullptr || !BeginWalk(argc, args, self, other, false, 2, name, &walk)) return;
  auto& [array, callback, range] = walk;
  // At most range.count elements can be kept, so the space is reserved once for the whole walk.
  if (!ArrayRef_Reserve(kept, range.count)) return;
  KeepAlive keep(&result);
  int32_t stored = 0;
  for (int32_t i = 0; i < range.count; ++i) {
    const int32_t index = ArrayRange_At(range, i);
    bool stop = false;
    const bool truth = Test(self, other, callback, array, index, &stop);
    // This is the sole difference between the two builtins: for [2, 4, 5, 6] and a test for even
    // numbers, array_filter keeps 2, 4, 6 and array_copy_while keeps 2, 4.
    if (stop || (stopAtFirstFalse && !truth)) break;
    // The element existed before the call, but the callback itself may have removed it.
    if (!truth || index >= array->length) continue;
    // Read after the call: a callback that changed the element changes what is kept.
    kept->length = stored + 1;
    ArrayRef_StoreCopy(kept, stored++, &array->items[index]);
  }
}

void F_ArrayFilter(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  FilterInto(result, self, other, argc, args, "array_filter", false);
}

void F_ArrayCopyWhile(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  FilterInto(result, self, other, argc, args, "array_copy_while", true);
}

// Filters in place and returns how many elements were kept. The array is not shortened: keeping
// the even numbers of [1, 2, 3, 4] leaves [2, 4, 3, 4] and returns 2.
void F_ArrayFilterExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  Result_SetReal(result, 0);
  Walk walk;
  if (!BeginWalk(argc, args, self, other, true, 2, "array_filter_ext", &walk)) return;
  auto& [array, callback, range] = walk;
  int32_t written = 0;
  for (int32_t i = 0; i < range.count; ++i) {
    const int32_t index = ArrayRange_At(range, i);
    bool stop = false;
    const bool truth = Test(self, other, callback, array, index, &stop);
    if (stop) break;
    if (!truth) continue;
    // The target is never ahead of the element being read in walk order, so a store overwrites
    // only elements that were already tested. With a negative count the kept elements gather from
    // the start index downwards.
    const int32_t to = ArrayRange_At(range, written++);
    if (to != index && to < array->length && index < array->length) ArrayRef_StoreCopy(array, to, &array->items[index]);
  }
  Result_SetReal(result, written);
}

void F_ArrayMap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  ArrayRef* mapped = Array_NewValue(&result, 0);
  if (argc < 2) {
    Code_Error("array_map : requires at least 2 arguments");
    return;
  }
  Walk walk;
  if (mapped == nullptr || !BeginWalk(argc, args, self, other, false, 2, "array_map", &walk)) return;
  auto& [array, callback, range] = walk;
  if (!ArrayRef_Reserve(mapped, range.count)) return;
  // The full length is set up front, so the result has range.count elements even if the walk ends
  // early.
  mapped->length = range.count;
  // Until the builtin returns, the new array is held by result alone while callbacks run.
  KeepAlive keep(&result);
  for (int32_t i = 0; i < range.count; ++i) {
    HeldValues<1> value;
    if (!CallOnElement(self, other, callback, array, ArrayRange_At(range, i), &value[0])) break;
    ArrayRef_StoreCopy(mapped, i, &value[0]);
  }
}

// Replaces each visited element by the callback's result and returns the number of elements
// visited.
void F_ArrayMapExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  Result_SetReal(result, 0);
  Walk walk;
  if (!BeginWalk(argc, args, self, other, true, 2, "array_map_ext", &walk)) return;
  auto& [array, callback, range] = walk;
  int32_t visited = 0;
  for (int32_t i = 0; i < range.count; ++i) {
    const int32_t index = ArrayRange_At(range, i);
    HeldValues<1> value;
    if (!CallOnElement(self, other, callback, array, index, &value[0])) break;
    // If the callback cut off its own element, the value is dropped, but the step still counts as
    // visited.
    if (index < array->length) ArrayRef_StoreCopy(array, index, &value[0]);
    ++visited;
  }
  Result_SetReal(result, visited);
}

// The range's elements, first occurrence of each hash-distinct value.
std::vector<int32_t> UniqueIndices(const ArrayRef* array, const ArrayRange& range) {
  std::unordered_set<uint64_t> seen;
  std::vector<int32_t> kept;
  for (int32_t i = 0; i < range.count; ++i) {
    const int32_t index = ArrayRange_At(range, i);
    // The insertion succeeds only for a hash not seen before. Sameness is decided by RValue_Hash
    // here, not by Array_ValuesEqual as in the searches.
    if (seen.insert(RValue_Hash(&array->items[index])).second) kept.push_back(index);
  }
  return kept;
}

// The result follows the walk's order. For [1, 2, 1] with offset -1 and count -3, indices 2 and 1
// are kept, giving [1, 2].
void F_ArrayUnique(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  ArrayRef* unique = Array_NewValue(&result, 0);
  ArrayRef* array = ArrayArg(argc, args, 0, false);
  ArrayRange range;
  if (unique == nullptr || array == nullptr || !Range(argc, args, 1, array, "array_unique", &range)) return;
  const std::vector<int32_t> kept = UniqueIndices(array, range);
  if (!ArrayRef_Reserve(unique, int32_t(kept.size()))) return;
  unique->length = int32_t(kept.size());
  for (size_t i = 0; i < kept.size(); ++i) ArrayRef_StoreCopy(unique, int32_t(i), &array->items[kept[i]]);
}

// Packs the distinct values at the start of the walk and returns their number, leaving the length
// and the remaining elements as they are: [3, 3, 5, 3] becomes [3, 5, 5, 3] and returns 2.
void F_ArrayUniqueExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Result_SetReal(result, 0);
  ArrayRef* array = ArrayArg(argc, args, 0, true);
  ArrayRange range;
  if (array == nullptr || !Range(argc, args, 1, array, "array_unique_ext", &range)) return;
  const std::vector<int32_t> kept = UniqueIndices(array, range);
  std::vector<RValue> copies(kept.size());
  // All kept values are copied out before the first store, so no read can meet an element that was
  // already overwritten. Each copy is freed once it is stored.
  for (size_t i = 0; i < kept.size(); ++i) RValue_CopyNew(&copies[i], &array->items[kept[i]]);
  for (size_t i = 0; i < copies.size(); ++i) {
    ArrayRef_StoreCopy(array, ArrayRange_At(range, int32_t(i)), &copies[i]);
    RValue_Free(&copies[i]);
  }
  Result_SetReal(result, double(kept.size()));
}

void F_ArrayReverse(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  ArrayRef* reversed = Array_NewValue(&result, 0);
  ArrayRef* array = ArrayArg(argc, args, 0, false);
  ArrayRange range;
  if (reversed == nullptr || array == nullptr || !Range(argc, args, 1, array, "array_reverse", &range)) return;
  if (!ArrayRef_Reserve(reversed, range.count)) return;
  reversed->length = range.count;
  for (int32_t i = 0; i < range.count; ++i) {
    // Reads the walk from its last element back. Offset 1 and count 3 take indices 3, 2, 1, while
    // a negative count is turned round again: start 4 and count -3 take 2, 3, 4.
    ArrayRef_StoreCopy(reversed, i, &array->items[ArrayRange_At(range, range.count - 1 - i)]);
  }
}

void F_ArrayReverseExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Result_SetReal(result, 0);
  ArrayRef* array = ArrayArg(argc, args, 0, true);
  ArrayRange range;
  if (array == nullptr || !Range(argc, args, 1, array, "array_reverse_ext", &range)) return;
  // The collector is told before the first swap, as the swaps bypass ArrayRef_StoreCopy. It gets
  // the lowest index of the range: start 4 with three elements downwards begins at 2.
  GC_ArrayMoving(array, range.step > 0 ? range.start : range.start - range.count + 1, range.count, -1);
  // Half the count is enough, since each step places two elements. With 5 elements there are two
  // swaps and the middle one stays.
  for (int32_t i = 0; i < range.count / 2; ++i) {
    RValue& a = array->items[ArrayRange_At(range, i)];
    RValue& b = array->items[ArrayRange_At(range, range.count - 1 - i)];
    // The values are exchanged as they are, without copying or freeing, so each still has exactly
    // one place in the array.
    const RValue t = a;
    a = b;
    b = t;
  }
  Result_SetReal(result, range.count);
}

// The arrays of a combining builtin (at least two); empty after an error.
std::vector<ArrayRef*> AllArrays(int argc, RValue* args, const char* tooFew) {
  std::vector<ArrayRef*> arrays;
  if (argc < 2) {
    Code_ErrorText(tooFew);
    return arrays;
  }
  for (int i = 0; i < argc; ++i) {
    ArrayRef* array = QkGetArray(args, i, false);
    // A null array is an error only if the argument is not an array value. An array value without
    // storage is kept as a null entry, which callers must treat as empty.
    if (array == nullptr && args[i].kind != VALUE_ARRAY) return {};
    arrays.push_back(array);
  }
  return arrays;
}

// The pointers lead into the source arrays, so those must not change between collecting the values
// and storing them here.
void StoreAll(ArrayRef* into, const std::vector<const RValue*>& values) {
  if (!ArrayRef_Reserve(into, int32_t(values.size()))) return;
  into->length = int32_t(values.size());
  for (size_t i = values.size(); i-- > 0;) ArrayRef_StoreCopy(into, int32_t(i), values[i]);
}

// After an argument error the list is empty, and the result is an empty array.
void F_ArrayConcat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  ArrayRef* joined = Array_NewValue(&result, 0);
  const std::vector<ArrayRef*> arrays = AllArrays(argc, args, "array_concat :: needs at least 2 arguments to operate on");
  std::vector<const RValue*> values;
  for (ArrayRef* array : arrays) {
    for (int32_t i = 0; array != nullptr && i < array->length; ++i) values.push_back(&array->items[i]);
  }
  if (joined != nullptr) StoreAll(joined, values);
}

void F_ArrayUnion(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  ArrayRef* joined = Array_NewValue(&result, 0);
  const std::vector<ArrayRef*> arrays = AllArrays(argc, args, "array_union :: needs at least 2 arguments to operate on");
  std::unordered_set<uint64_t> seen;
  std::vector<const RValue*> values;
  for (ArrayRef* array : arrays) {
    for (int32_t i = 0; array != nullptr && i < array->length; ++i) {
      // One set serves all the arrays, so repeats within an array are dropped as well as repeats
      // between them: [1, 1, 2] and [2, 3] give [1, 2, 3].
      if (seen.insert(RValue_Hash(&array->items[i])).second) values.push_back(&array->items[i]);
    }
  }
  if (joined != nullptr) StoreAll(joined, values);
}

void F_ArrayIntersection(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  ArrayRef* common = Array_NewValue(&result, 0);
  const std::vector<ArrayRef*> arrays =
      AllArrays(argc, args, "array_intersection :: needs at least 2 arguments to operate on");
  if (arrays.empty() || common == nullptr) return;
  // Maps a hash to the last array, counted from 1, up to which the value was found in every array
  // after the first.
  std::unordered_map<uint64_t, int32_t> level;
  for (size_t d = 1; d < arrays.size(); ++d) {
    for (int32_t i = 0; arrays[d] != nullptr && i < arrays[d]->length; ++i) {
      const uint64_t h = RValue_Hash(&arrays[d]->items[i]);
      if (d == 1) {
        level[h] = 1;
      } else if (auto it = level.find(h); it != level.end() && it->second == int32_t(d) - 1) {
        it->second = int32_t(d);
      }
    }
  }
  std::vector<const RValue*> values;
  // With three arrays a value must have reached level 2. The first array is then walked on its
  // own, so it sets the order of the result.
  const int32_t wanted = int32_t(arrays.size()) - 1;
  for (int32_t i = 0; arrays[0] != nullptr && i < arrays[0]->length; ++i) {
    auto it = level.find(RValue_Hash(&arrays[0]->items[i]));
    if (it == level.end() || it->second != wanted) continue;
    values.push_back(&arrays[0]->items[i]);
    // Marks the value as taken, so a repeat in the first array is not added again.
    it->second = -1;
  }
  StoreAll(common, values);
}

// Builds an array of the given size from the callback's results, calling it with the index alone.
// A size below 1 gives an empty array.
void F_ArrayCreateExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  ArrayRef* made = Array_NewValue(&result, 0);
  if (argc < 2 || made == nullptr) return;
  const int32_t size = QkGetInt32(args, 0);
  const RValue* callback = QkGetCallable(args, 1, self, other);
  if (callback == nullptr || size < 1) return;
  if (!ArrayRef_Reserve(made, size)) return;
  made->length = size;
  RValue_SetUnset(&made->items[size - 1]);
  KeepAlive keep(&result);
  for (int32_t i = 0; i < size; ++i) {
    RValue index;
    RValue_SetReal(&index, i);
    HeldValues<1> value;
    Method_Call(self, other, &value[0], callback, 1, &index);
    // A callback result that is unset is stored as undefined.
    if (RValue_IsUnset(&value[0])) RValue_SetUndefined(&value[0]);
    // The length is checked after the call, so nothing is stored past the end if the new array has
    // become shorter.
    if (i < made->length) ArrayRef_StoreCopy(made, i, &value[0]);
  }
}

// Connects the script names with the functions above, which are local to this unit and reached
// only through these rows.
const BuiltinRow kRows[] = {
    {"array_find_index", F_ArrayFindIndex, -1},
    {"array_get_index", F_ArrayGetIndex, -1},
    {"array_contains", F_ArrayContains, -1},
    {"array_contains_ext", F_ArrayContainsExt, -1},
    {"array_any", F_ArrayAny, -1},
    {"array_all", F_ArrayAll, -1},
    {"array_foreach", F_ArrayForeach, -1},
    {"array_reduce", F_ArrayReduce, -1},
    {"array_filter", F_ArrayFilter, -1},
    {"array_filter_ext", F_ArrayFilterExt, -1},
    {"array_map", F_ArrayMap, -1},
    {"array_map_ext", F_ArrayMapExt, -1},
    {"array_copy_while", F_ArrayCopyWhile, -1},
    {"array_unique", F_ArrayUnique, -1},
    {"array_unique_ext", F_ArrayUniqueExt, -1},
    {"array_reverse", F_ArrayReverse, -1},
    {"array_reverse_ext", F_ArrayReverseExt, -1},
    {"array_concat", F_ArrayConcat, -1},
    {"array_union", F_ArrayUnion, -1},
    {"array_intersection", F_ArrayIntersection, -1},
    {"array_create_ext", F_ArrayCreateExt, 2},
};

}  // namespace

BuiltinGroup Array_SearchBuiltins() { return BuiltinGroup_Of(kRows); }
