// Array lengths, element reads and writes (one and two indices, with the pre-
// and post-assignment forms the compiled code uses), equality and creation.
// These change the array an argument refers to in place: no copy on write.
#include <climits>
#include <unordered_set>

#include "runtime/builtins/array_builtins.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"
#include "runtime/script/code_error.h"
#include "runtime/value/gc.h"
#include "runtime/value/value_operators.h"

namespace {

// The compiled code passes arrays by reference as a pointer to the value.
RValue* Follow(RValue* value) {
  // Follows one level. A null pointer value is returned as it stands, and the caller's kind check
  // then refuses it.
  if (RValue_Kind(value) == VALUE_PTR && value->ptr != nullptr) return static_cast<RValue*>(value->ptr);
  return value;
}

// An array value may carry a null arr. That counts as no storage here, so the length builtins
// report 0 for it and the setters do not write through it.
bool HasStorage(const RValue* value) { return value->kind == VALUE_ARRAY && value->arr != nullptr; }

// Writes element `index` of the array (growing it); false after an error.
bool WriteElement(ArrayRef* array, int32_t index, const RValue* value, const char* name) {
  // Both refusals come before anything is touched, so a false result means the array is unchanged.
  // There is no upper limit test because an index past the end is a request to grow.
  if ((array->flags & ARRAY_FLAG_IMMUTABLE) != 0) {
    Code_Error("Unable to write to immutable array");
    return false;
  }
  if (index < 0) {
    Code_Error("%s :: variable Index [%d] out of range [%d]", name, index, array->length);
    return false;
  }
  // ArrayRef_SetElement wants a value and not a bare array, so the array is wrapped in a temporary
  // one. The holder borrows it: no count is taken, and it must not be freed.
  RValue holder;
  holder.arr = array;
  holder.flags = 0;
  holder.kind = VALUE_ARRAY;
  ArrayRef_SetElement(&holder, value, nullptr, index);
  return true;
}

// A copy of element `index` into result; false (and the message) outside.
bool ReadElement(RValue& result, const ArrayRef* array, int32_t index, const char* format) {
  // An index equal to the length is already outside: a length of 3 accepts 0 to 2. The format has
  // to take two ints, the index and the length.
  if (index < 0 || index >= array->length) {
    Code_Error(format, index, array->length);
    return false;
  }
  RValue_Assign(&result, &array->items[index]);
  return true;
}

void F_ArrayLength(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // Something that is not an array has length 0 and raises no error.
  Result_SetReal(result, HasStorage(&args[0]) ? args[0].arr->length : 0);
}

// The length of one row. For [[1, 2, 3], [4]] row 0 gives 3 and row 1 gives 1; a row outside the
// array, or one that is no array, gives 0 without an error.
void F_ArrayLength2D(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  double length = 0;
  if (HasStorage(&args[0])) {
    const int32_t i = QkGetInt32(args, 1);
    const ArrayRef* array = args[0].arr;
    if (i >= 0 && i < array->length && HasStorage(&array->items[i])) length = array->items[i].arr->length;
  }
  Result_SetReal(result, length);
}

void F_ArrayHeight2D(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  // The height is the number of rows, which is the outer array's own length: 2 for [[1, 2, 3],
  // [4]].
  Result_SetReal(result, argc == 1 && HasStorage(&args[0]) ? args[0].arr->length : 0);
}

// array_get and @@array_get@@ after the argument was (or was not) followed.
void GetElement(RValue& result, int argc, RValue* args, RValue* array) {
  if (array->kind != VALUE_ARRAY) {
    Code_Error("array_get :: argument 0 is not an array %d(%08x)", int(array->kind), array->kind);
    return;
  }
  if (array->arr == nullptr) {
    Code_Error("array_get :: takes 2 arguments");
    return;
  }
  // Clearing the sign bit lets a single upper test do the work: -1 becomes 2147483647, is refused
  // below, and appears as that number in the message.
  const int32_t index = QkGetInt32(args, 1) & 0x7FFFFFFF;
  ArrayRef* a = array->arr;
  if (index >= a->length) {
    Code_Error("array_get :: Index [%d] out of range [%d]", index, a->length);
    return;
  }
  // A true third argument asks for the element's slot instead of a copy, so that a nested access
  // can go on from there through Follow. An element that is not yet an array is turned into an
  // empty one first.
  if (argc > 2 && QkGetBool(args, 2)) {
    RValue* element = &a->items[index];
    if (element->kind != VALUE_ARRAY) {
      RValue_Free(element);
      ArrayRef* inner = Array_NewValue(element, 0);
      // The outer array now refers to a new one, and the collector has to be told of that link.
      if (inner != nullptr) GC_WriteBarrier(a->owner, inner->owner);
    }
    // The old result is released before its fields are overwritten by hand. The pointer borrows
    // the slot, so it holds good just until the array's items move or are released.
    RValue_Free(&result);
    result.ptr = element;
    result.flags = 0;
    result.kind = VALUE_PTR;
    return;
  }
  RValue_Assign(&result, &a->items[index]);
}

// Passing 2 as the count shuts off the reference form, whatever the script passed, and args[0] is
// not followed.
void F_ArrayGet(RValue& result, CInstance*, CInstance*, int, RValue* args) { GetElement(result, 2, args, &args[0]); }

void F_ArrayGetRef(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  GetElement(result, argc, args, Follow(&args[0]));
}

// array_set and array_set_pre: the argument checks; the array or null.
ArrayRef* SetTarget(int argc, RValue* args, const char* name, bool wordOnFollowed) {
  // The checks use the followed value, but wordOnFollowed chooses which value picks the message. A
  // pointer to an array with two arguments gives "argument 0 is not an array" for array_set and
  // "takes 3 arguments" for array_set_pre.
  RValue* array = Follow(&args[0]);
  const RValue* worded = wordOnFollowed ? array : &args[0];
  if (argc != 3 || !HasStorage(array)) {
    if (RValue_Kind(worded) == VALUE_ARRAY) {
      Code_Error("%s :: takes 3 arguments", name);
    } else {
      Code_Error("%s :: argument 0 is not an array", name);
    }
    return nullptr;
  }
  return array->arr;
}

void F_ArraySet(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (ArrayRef* array = SetTarget(argc, args, "array_set", false)) {
    WriteElement(array, QkGetInt32(args, 1), &args[2], "array_set");
  }
}

void F_ArraySetPre(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (ArrayRef* array = SetTarget(argc, args, "array_set_pre", true)) {
    // The result receives the new value after a successful write; after an error it stays
    // untouched.
    if (WriteElement(array, QkGetInt32(args, 1), &args[2], "array_set_pre")) RValue_Assign(&result, &args[2]);
  }
}

void F_ArraySetPost(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue* array = Follow(&args[0]);
  if (!HasStorage(array)) {
    Code_Error("array_set_post :: argument 0 is not an array");
    return;
  }
  const int32_t index = QkGetInt32(args, 1);
  // The old value is copied out before the write replaces it: with 5 in the slot and 9 written,
  // the result is 5. As the read must succeed, this form cannot grow the array, unlike array_set.
  if (!ReadElement(result, array->arr, index, "array_set_post :: variable Index [%d] out of range [%d]")) return;
  WriteElement(array->arr, index, &args[2], "array_set_post");
}

// ---- Two indices --------------------------------------------------------------

struct TwoDNames {
  // The messages of one two-index builtin. The first three are printed as plain text; index is a
  // format that takes the index and the length.
  const char* takes;
  const char* notArray;
  const char* rowNotArray;
  const char* index;
};

// The outer array of a two-index form after the count and kind checks.
RValue* TwoDTarget(int argc, int wanted, RValue* args, const TwoDNames& names) {
  // The count is tested before the kind, so a wrong count is what gets reported when both are
  // wrong. The value returned may still have a null arr, which the callers test themselves.
  RValue* array = Follow(&args[0]);
  if (argc != wanted) {
    Code_ErrorText(names.takes);
    return nullptr;
  }
  if (array->kind != VALUE_ARRAY) {
    Code_ErrorText(names.notArray);
    return nullptr;
  }
  return array;
}

// The row (element i) prepared for writing, fetched as the outer array's own
// code would (the current owner mark is the outer array's for the fetch): the
// outer array grows to i + 1, a row that is not an array becomes a new empty
// one, and a row another owner shares is first replaced by a private copy, so
// that its other holders do not see the write. Null after an error.
ArrayRef* RowForWrite(ArrayRef* outer, int32_t i, const TwoDNames& names) {
  // Restores the mark on every way out of the function, the error returns included.
  struct OwnerMark {
    void* saved = g_ArrayOwnerToken;
    ~OwnerMark() { g_ArrayOwnerToken = saved; }
  } mark;
  if (g_ArrayCopyOnWrite) g_ArrayOwnerToken = outer->ownerMarker;
  if (i < 0) {
    Code_Error(names.index, i, outer->length);
    return nullptr;
  }
  // Writing undefined at i makes the outer array long enough: with length 2 and i = 4 it ends at
  // length 5.
  if (i >= outer->length) {
    RValue empty;
    RValue_SetUndefined(&empty);
    if (!WriteElement(outer, i, &empty, "array_set_2d")) return nullptr;
  }
  // Taken after the growth above, because growing may move the items and leave an earlier pointer
  // stale.
  RValue* row = &outer->items[i];
  if (row->kind != VALUE_ARRAY) {
    RValue_Free(row);
    ArrayRef* made = Array_NewValue(row, 0);
    if (made != nullptr) GC_WriteBarrier(outer->owner, made->owner);
  }
  // Reached with no storage when the new row could not be made, or when the row was an array value
  // with a null arr.
  if (!HasStorage(row)) {
    Code_ErrorText(names.rowNotArray);
    return nullptr;
  }
  // Remembered so that a replaced row can be told from one left alone; just a new copy needs the
  // barrier for the link from the outer array.
  ArrayRef* shared = row->arr;
  RValue_UnshareArrayForWrite(row);
  if (row->arr != shared && row->arr != nullptr) GC_WriteBarrier(outer->owner, row->arr->owner);
  return row->arr;
}

void F_ArrayGet2D(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  static constexpr TwoDNames kNames{"array_get_2D :: takes 3 arguments", "array_get_2D :: argument 0 is not an array",
                                    "array_get_2D :: first referenced entry is not an array",
                                    "array_get_2d :: variable Index [%d] out of range [%d]"};
  RValue* array = TwoDTarget(argc, 3, args, kNames);
  // An array value without storage ends the read with no error, and the result stays as it was.
  if (array == nullptr || array->arr == nullptr) return;
  const int32_t i = QkGetInt32(args, 1);
  const int32_t j = QkGetInt32(args, 2);
  // Reading does not create rows, in contrast to RowForWrite: a missing row is an error here.
  if (i < 0 || i >= array->arr->length) {
    Code_Error(kNames.index, i, array->arr->length);
    return;
  }
  const RValue* row = &array->arr->items[i];
  if (!HasStorage(row)) {
    Code_ErrorText(kNames.rowNotArray);
    return;
  }
  ReadElement(result, row->arr, j, kNames.index);
}

// The order has to match kSetForms, which is indexed by the numeric value.
enum class SetForm { Plain, Pre, Post };

struct SetForm2D {
  TwoDNames names;
  const char* writeName;
};

// By SetForm.
constexpr SetForm2D kSetForms[] = {
    {{"array_set_2d :: takes 4 arguments", "array_set_2d :: argument 0 is not an array",
      "array_set_2D :: first referenced entry is not an array", "array_set_2d :: variable Index [%d] out of range [%d]"},
     "array_set_2d"},
    {{"array_set_2d_pre :: takes 4 arguments", "array_set_2d_pre :: argument 0 is not an array",
      "array_set_2D_pre :: first referenced entry is not an array",
      "array_set_2d_pre :: variable Index [%d] out of range [%d]"},
     "array_set_2d_pre"},
    {{"array_set_2d_post :: takes 4 arguments", "array_set_2d_post :: argument 0 is not an array",
      "array_set_2D_post :: first referenced entry is not an array",
      "array_set_2d_post :: variable Index [%d] out of range [%d]"},
     "array_set_2d_post"},
};

template <SetForm Form>
void F_ArraySet2D(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const SetForm2D& form = kSetForms[int(Form)];
  const TwoDNames& names = form.names;
  RValue* array = TwoDTarget(argc, 4, args, names);
  if (array == nullptr || array->arr == nullptr) return;
  const int32_t i = QkGetInt32(args, 1);
  const int32_t j = QkGetInt32(args, 2);
  // The row is prepared before j is examined, so a negative j reports its error after the outer
  // array may already have grown.
  ArrayRef* row = RowForWrite(array->arr, i, names);
  if (row == nullptr) return;
  // Saves the old element before the write. With j past the end there is none: the result stays
  // untouched and the write then grows the row, where array_set_post would raise an error.
  if (Form == SetForm::Post && j >= 0 && j < row->length) RValue_Assign(&result, &row->items[j]);
  if (j < 0) {
    Code_Error(names.index, j, row->length);
    return;
  }
  if (!WriteElement(row, j, &args[3], form.writeName)) return;
  if (Form == SetForm::Pre) RValue_Assign(&result, &args[3]);
}

void F_ArraySetOwner(RValue&, CInstance*, CInstance*, int, RValue* args) {
  // The script supplies the mark as an integer. Here it is just stored as an identity and not
  // followed as a pointer.
  g_ArrayOwnerToken = reinterpret_cast<void*>(intptr_t(QkGetInt64(args, 0)));
}

// ---- Equality and creation ------------------------------------------------------

struct PairHash {
  // The factor of 31 makes the order of the pair count, in line with pair equality, where (a, b)
  // and (b, a) differ.
  size_t operator()(const std::pair<const void*, const void*>& p) const {
    return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
  }
};
using PairSet = std::unordered_set<std::pair<const void*, const void*>, PairHash>;

// Deep equality; a pair of arrays already being compared counts as equal, so
// arrays that hold themselves end instead of recursing forever.
bool ArraysEqual(const ArrayRef* a, const ArrayRef* b, PairSet* open) {
  // A null array counts as empty, so null and a zero-length array are equal.
  const int32_t la = a != nullptr ? a->length : 0;
  const int32_t lb = b != nullptr ? b->length : 0;
  if (la != lb) return false;
  if (la == 0 || a == b) return true;
  // For a = [a] and b = [b] the first call opens the pair (a, b), and comparing their elements
  // meets the same pair again. That inner call answers true and the comparison ends.
  if (!open->insert({a, b}).second) return true;
  bool equal = true;
  for (int32_t i = 0; i < la && equal; ++i) {
    const RValue* x = &a->items[i];
    const RValue* y = &b->items[i];
    if (x->kind == VALUE_ARRAY && y->kind == VALUE_ARRAY) {
      equal = ArraysEqual(x->arr, y->arr, open);
    } else {
      // Also takes the mixed case of an array against something else.
      equal = Array_ValuesEqual(y, x);
    }
  }
  // The set holds the pairs on the current path of the recursion, so a pair met again elsewhere is
  // compared afresh.
  open->erase({a, b});
  return equal;
}

void F_ArrayEquals(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  // Set in advance so that each early return below leaves false as the answer.
  Result_SetBool(result, false);
  if (argc != 2) {
    Code_Error("array_equals :: takes 2 arguments");
    return;
  }
  // Both must be arrays: anything else is the getter's argument error.
  if (QkGetArray(args, 0, false) == nullptr && args[0].kind != VALUE_ARRAY) return;
  if (QkGetArray(args, 1, false) == nullptr && args[1].kind != VALUE_ARRAY) return;
  PairSet open;
  Result_SetBool(result, ArraysEqual(args[0].arr, args[1].arr, &open));
}

void F_ArrayCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const int32_t size = argc > 0 ? QkGetInt32(args, 0) : 0;
  ArrayRef* array = Array_NewValue(&result, size > 0 ? size : 0);
  // Without a fill value the elements stay as Array_NewValue made them. A missing or negative size
  // has given an empty array.
  if (array == nullptr || size < 1 || argc < 2) return;
  for (int32_t i = array->length - 1; i >= 0; --i) ArrayRef_StoreCopy(array, i, &args[1]);
}

const BuiltinRow kRows[] = {
    {"array_length", F_ArrayLength, 1},
    {"array_length_1d", F_ArrayLength, 1},
    {"array_length_2d", F_ArrayLength2D, 2},
    {"array_height_2d", F_ArrayHeight2D, 1},
    {"array_get", F_ArrayGet, 2},
    {"@@array_get@@", F_ArrayGetRef, 2},
    {"array_set", F_ArraySet, 3},
    {"array_set_pre", F_ArraySetPre, 3},
    {"array_set_post", F_ArraySetPost, 3},
    {"@@array_get_2D@@", F_ArrayGet2D, 2},
    {"array_set_2D", F_ArraySet2D<SetForm::Plain>, 3},
    {"array_set_2D_pre", F_ArraySet2D<SetForm::Pre>, 3},
    {"array_set_2D_post", F_ArraySet2D<SetForm::Post>, 3},
    {"@@array_set_owner@@", F_ArraySetOwner, 1},
    {"array_equals", F_ArrayEquals, 2},
    {"array_create", F_ArrayCreate, -1},
};

}  // namespace

bool Array_ValuesEqual(const RValue* element, const RValue* value) {
  // Two undefined values are settled before the general comparison is asked.
  if (RValue_Kind(element) == VALUE_UNDEFINED && RValue_Kind(value) == VALUE_UNDEFINED) return true;
  return RValue_Compare(element, value, false, g_MathEpsilon) == 0;
}

// Writes through the same WriteElement as the builtin, so an immutable array or a negative index
// is refused alike and an index past the end grows the array.
void Array_Set(RValue* array, int32_t index, RValue* value) {
  RValue* target = Follow(array);
  if (target->kind != VALUE_ARRAY) {
    Code_Error("array_set :: argument 0 is not an array");
    return;
  }
  if (target->arr == nullptr) {
    Code_Error("array_set :: takes 3 arguments");
    return;
  }
  WriteElement(target->arr, index, value, "array_set");
}

BuiltinGroup Array_AccessBuiltins() { return BuiltinGroup_Of(kRows); }
