/*
 * Checks reads and writes through an index on script values, which may be arrays, plain numbers or
 * property objects with accessors. A write turns a non-array into an array, grows it as needed,
 * and first copies it when it is shared and the current owner token differs from the array's
 * marker. The fixture sets copy-on-write, the owner token and the index-error record before each
 * test, and tests switch tokens to act as another script frame. The later tests send the same
 * calls through properties and record in a global log what the accessors received.
 */
#include "runtime/script/array_access.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "runtime/script/variable_access.h"
#include "runtime/value/struct.h"
#include "script_test_support.h"

using script_test::ErrorOf;
using script_test::Real;

namespace {

// Starts each test with copy-on-write on, token A as the current owner and no recorded index
// error. Without the token reset, a test that switched to token B would change who owns the arrays
// of the next one.
class ArrayAccessTest : public testing::Test {
 protected:
  void SetUp() override {
    script_test::EnableRaising();
    g_ArrayCopyOnWrite = true;
    g_ArrayOwnerToken = &tokenA_;
    ArrayIndexError_Clear();
  }
  void TearDown() override { g_ArrayOwnerToken = nullptr; }

  // An array value of the given reals, owned by token A.
  RValue MakeArray(const std::vector<double>& items) {
    RValue v;
    // The first write turns the undefined value into an array, so an empty list leaves it
    // undefined. Elements are added one at a time with exact growth, which leaves capacity equal
    // to length.
    RValue_SetUndefined(&v);
    for (size_t i = 0; i < items.size(); ++i) {
      RValue item = Real(items[i]);
      RValue_SetIndexed(&v, &item, nullptr, int(i));
    }
    return v;
  }
  // Reads the payload directly, with no check of range or kind, so the caller must know that the
  // element exists and is a real.
  static double At(const RValue& v, int i) { return v.arr->items[i].real; }

  // Owners are compared by address, so these two integers just provide distinct addresses and
  // their values play no part.
  int tokenA_ = 0;
  int tokenB_ = 0;
};

TEST_F(ArrayAccessTest, WritingPastTheEndOfANumberMakesAZeroFilledArray) {
  // The old number 7 is not kept as element 0. Writing index 5 gives length 6, with real zeros,
  // not undefined values, in slots 0 to 4.
  RValue slot = Real(7);
  RValue one = Real(1);
  RValue_SetIndexed(&slot, &one, nullptr, 5);
  ASSERT_EQ(RValue_Kind(&slot), VALUE_ARRAY);
  ASSERT_EQ(slot.arr->length, 6);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(RValue_Kind(&slot.arr->items[i]), VALUE_REAL) << i;
    EXPECT_EQ(At(slot, i), 0.0) << i;
  }
  EXPECT_EQ(At(slot, 5), 1.0);
}

TEST_F(ArrayAccessTest, OutOfRangeReadsFillTheIndexErrorAndYieldRealZero) {
  struct Case {
    int index;
    bool forWrite;
  };
  // Covers just below the start, the first index past the end, one far past it, and a negative
  // index with write access. A write past the end is missing here because it can grow the array.
  const std::vector<Case> cases = {{-1, false}, {3, false}, {1000, false}, {-7, true}};
  for (const Case& c : cases) {
    RValue array = MakeArray({1, 2, 3});
    ArrayIndexError_Clear();
    // Starts as a string so that the checks below prove the failed read overwrote it with a real
    // 0.
    RValue out = script_test::Str("old");
    EXPECT_FALSE(RValue_GetIndexed(&out, &array, nullptr, c.index, c.forWrite, false)) << c.index;
    EXPECT_EQ(RValue_Kind(&out), VALUE_REAL) << c.index;
    EXPECT_EQ(out.real, 0.0) << c.index;
    EXPECT_TRUE(g_ArrayIndexError.set) << c.index;
    EXPECT_EQ(g_ArrayIndexError.index, c.index);
    EXPECT_EQ(g_ArrayIndexError.secondIndex, 0);
    EXPECT_EQ(g_ArrayIndexError.length, 3);
    // The array has one dimension, so the second length is reported as -1 to say there is none.
    EXPECT_EQ(g_ArrayIndexError.secondLength, -1);
    // The variable layer words its message from the same figures.
    EXPECT_TRUE(g_VariableIndexOutOfRange);
    EXPECT_EQ(g_VariableOutOfRangeIndex, c.index);
    EXPECT_EQ(g_VariableOutOfRangeBound, 3);
  }
}

TEST_F(ArrayAccessTest, InRangeReadCopiesTheElement) {
  RValue array = MakeArray({4, 5, 6});
  RValue out;
  RValue_SetUndefined(&out);
  EXPECT_TRUE(RValue_GetIndexed(&out, &array, nullptr, 2));
  EXPECT_EQ(out.real, 6.0);
  EXPECT_FALSE(g_ArrayIndexError.set);
}

TEST_F(ArrayAccessTest, WriteToArrayFromAnotherOwnerCopiesFirst) {
  RValue mine = MakeArray({1, 2, 3});
  RValue theirs;
  RValue_CopyNew(&theirs, &mine);  // shared: count 2, marker A
  ASSERT_EQ(mine.arr, theirs.arr);
  ASSERT_EQ(ArrayRef_GetCount(mine.arr), 2);
  // From here on the code acts as another frame: the array is marked with token A and has two
  // holders, which together force a copy.
  g_ArrayOwnerToken = &tokenB_;
  RValue nine = Real(9);
  RValue_SetIndexed(&theirs, &nine, nullptr, 0);
  ASSERT_NE(mine.arr, theirs.arr);
  EXPECT_EQ(At(mine, 0), 1.0);
  EXPECT_EQ(At(theirs, 0), 9.0);
  // The copy belongs to the writer, so its next write under token B can be done in place.
  EXPECT_EQ(theirs.arr->ownerMarker, &tokenB_);
  // The writer gave up its share of the old array when it took the copy, so both arrays end with a
  // single holder.
  EXPECT_EQ(ArrayRef_GetCount(mine.arr), 1);
  EXPECT_EQ(ArrayRef_GetCount(theirs.arr), 1);
}

TEST_F(ArrayAccessTest, WriteInPlaceWhenTheFrameOwnsTheArrayOrItIsUnshared) {
  struct Case {
    const char* what;
    bool shared;
    bool otherToken;
  };
  // A copy needs both conditions, a second holder and a foreign token. Each case meets just one of
  // them, so the write must stay in the same array.
  const std::vector<Case> cases = {
      {"own token, shared", true, false},
      {"other token, unshared", false, true},
  };
  for (const Case& c : cases) {
    g_ArrayOwnerToken = &tokenA_;
    RValue a = MakeArray({1, 2});
    // Filled in the shared case only, where it is there to raise the count; its content is not
    // read.
    RValue b;
    if (c.shared) RValue_CopyNew(&b, &a);
    if (c.otherToken) g_ArrayOwnerToken = &tokenB_;
    ArrayRef* before = a.arr;
    RValue five = Real(5);
    RValue_SetIndexed(&a, &five, nullptr, 1);
    EXPECT_EQ(a.arr, before) << c.what;
    EXPECT_EQ(At(a, 1), 5.0) << c.what;
  }
}

// A read for writing that grows a shared array copies it before it grows, so
// the other owner's array keeps its length.
TEST_F(ArrayAccessTest, GrowingReadForWriteCopiesASharedArrayFirst) {
  RValue mine = MakeArray({1, 2});
  RValue theirs;
  RValue_CopyNew(&theirs, &mine);
  g_ArrayOwnerToken = &tokenB_;
  RValue out;
  RValue_SetUndefined(&out);
  // Index 4 on a two-element array gives length 5. Growing before the copy would have lengthened
  // the array that the other holder still sees.
  ASSERT_TRUE(RValue_GetIndexed(&out, &theirs, nullptr, 4, true, true));
  EXPECT_EQ(mine.arr->length, 2);
  EXPECT_EQ(theirs.arr->length, 5);
  EXPECT_NE(mine.arr, theirs.arr);
}

TEST_F(ArrayAccessTest, ReadForWriteHandsOutTheElementSlotAndMakesInnerArrays) {
  RValue outer = MakeArray({1, 2});
  RValue out;
  RValue_SetUndefined(&out);
  ASSERT_TRUE(RValue_GetIndexed(&out, &outer, nullptr, 1, true, true));
  // Instead of a copy of the element, the result is a pointer to its slot, marked by its flags so
  // that the next indexing step can tell it from an ordinary pointer. It refers to the array's
  // storage, so it holds only until that storage moves.
  EXPECT_EQ(RValue_Kind(&out), VALUE_PTR);
  EXPECT_EQ(out.flags, kArrayElementRefMark);
  EXPECT_EQ(out.ptr, &outer.arr->items[1]);
  EXPECT_EQ(RValue_Kind(&outer.arr->items[1]), VALUE_ARRAY);  // a[1][j] = v creates a[1]
  EXPECT_EQ(g_ArrayElementContainer, outer.arr->owner);
  RValue read;
  RValue_SetUndefined(&read);
  // An ordinary read clears the container, so an owner left by an earlier read for writing can't
  // be taken for the current one.
  RValue_GetIndexed(&read, &outer, nullptr, 0);
  EXPECT_EQ(g_ArrayElementContainer, nullptr);
}

TEST_F(ArrayAccessTest, ImmutableArraysRefuseWrites) {
  RValue array = MakeArray({1});
  array.arr->flags |= ARRAY_FLAG_IMMUTABLE;
  RValue two = Real(2);
  EXPECT_EQ(ErrorOf([&] { RValue_SetIndexed(&array, &two, nullptr, 0); }), "Unable to write to immutable array");
  EXPECT_EQ(ErrorOf([&] { RValue_GetArraySlotForWrite(&array, 0); }), "Unable to write to immutable array");
  EXPECT_EQ(At(array, 0), 1.0);
}

TEST_F(ArrayAccessTest, SelfElementWriteThatGrowsReadsTheMovedValue) {
  for (bool growable : {false, true}) {
    RValue a = MakeArray({11, 22, 33});
    if (growable) a.arr->flags |= ARRAY_FLAG_GROWABLE;
    // The source lies in the array's own storage. Growing to 41 elements may move that storage, so
    // the value has to be fetched in a way that survives the move, under exact and geometric
    // growth alike.
    const RValue* source = &a.arr->items[1];
    RValue_SetIndexed(&a, source, nullptr, 40);  // a[40] = a[1]
    ASSERT_EQ(a.arr->length, 41);
    EXPECT_EQ(At(a, 40), 22.0) << growable;
  }
}

TEST_F(ArrayAccessTest, GrowthIsExactOrGeometric) {
  struct Case {
    bool growable;
    int capacityBefore;
    int index;
    int capacityAfter;
  };
  // Index 4 needs five slots. Exact growth gives 5, and geometric growth gives 4 * 3 / 2 = 6.
  // Index 20 needs 21, which is more than 6, so the need wins.
  const std::vector<Case> cases = {
      {false, 4, 4, 5},   // exact
      {true, 4, 4, 6},    // x3/2
      {true, 4, 20, 21},  // at least index + 1
      {false, 4, 2, 4},   // inside: no growth
  };
  for (const Case& c : cases) {
    RValue a = MakeArray({0, 0, 0, 0});
    // The expected capacities are worked out from 4, so the starting point is checked first.
    ASSERT_EQ(a.arr->capacity, c.capacityBefore);
    if (c.growable) a.arr->flags |= ARRAY_FLAG_GROWABLE;
    RValue v = Real(1);
    ArrayRef_SetElement(&a, &v, nullptr, c.index);
    EXPECT_EQ(a.arr->capacity, c.capacityAfter) << c.growable << " " << c.index;
  }
}

TEST_F(ArrayAccessTest, IndexingSomethingThatIsNotAnArray) {
  QkObjectBase* s = Struct_New();
  RValue structValue;
  structValue.obj = s;
  structValue.flags = 0;
  structValue.kind = VALUE_OBJECT;
  RValue number = Real(3);
  RValue out;
  RValue_SetUndefined(&out);
  EXPECT_EQ(ErrorOf([&] { RValue_GetIndexed(&out, &structValue, nullptr, 0); }),
            "trying to index a variable which is not an array");
  EXPECT_EQ(ErrorOf([&] { RValue_GetIndexed(&out, &number, nullptr, 0); }),
            "trying to index a variable which is not an array");
  // The whole value is no index.
  EXPECT_EQ(ErrorOf([&] { RValue_GetIndexed(&out, &number, nullptr, INT_MIN); }), "");
  EXPECT_EQ(out.real, 3.0);
}

TEST_F(ArrayAccessTest, SlotForWriteMakesGrowsAndRefusesNegative) {
  RValue v = Real(0);
  RValue* slot = RValue_GetArraySlotForWrite(&v, 3);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(v.arr->length, 4);
  EXPECT_EQ(v.arr->ownerMarker, &tokenA_);
  EXPECT_EQ(slot, &v.arr->items[3]);
  // A negative index gives null without raising, so callers have to test the returned slot.
  EXPECT_EQ(RValue_GetArraySlotForWrite(&v, -1), nullptr);
}

TEST_F(ArrayAccessTest, ElementPointerLookups) {
  RValue a = MakeArray({1, 2});
  EXPECT_EQ(RValue_GetElementPtr(&a, 1), &a.arr->items[1]);
  // A lookup doesn't grow the array: index 2 is one past the end and gives null. A number gives
  // null as well, and just the unset value raises.
  EXPECT_EQ(RValue_GetElementPtr(&a, 2), nullptr);
  EXPECT_EQ(RValue_GetElementPtr(&a, -1), nullptr);
  RValue number = Real(1);
  EXPECT_EQ(RValue_GetElementPtr(&number, 0), nullptr);
  RValue unset;
  RValue_SetUnset(&unset);
  EXPECT_EQ(ErrorOf([&] { RValue_GetElementPtr(&unset, 0); }), "ARRAY argument is unset");
}

TEST_F(ArrayAccessTest, CopyRangeTakesTheRequestedItemsAndTheShare) {
  RValue a = MakeArray({1, 2, 3, 4});
  RValue shared;
  RValue_CopyNew(&shared, &a);
  // Start 1 and count 2 pick the values 2 and 3. The call also gives up one share of the source,
  // whose count drops from 2 to 1 below, so the caller must treat that share as spent.
  ArrayRef* copy = ArrayRef_CopyRange(a.arr, &tokenB_, 1, 2);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->length, 2);
  EXPECT_EQ(copy->capacity, 2);
  EXPECT_EQ(copy->items[0].real, 2.0);
  EXPECT_EQ(copy->items[1].real, 3.0);
  EXPECT_EQ(copy->ownerMarker, &tokenB_);
  EXPECT_EQ(ArrayRef_GetCount(copy), 1);
  EXPECT_EQ(ArrayRef_GetCount(a.arr), 1);
  EXPECT_EQ(ArrayRef_CopyRange(nullptr, &tokenB_, 0, INT_MAX), nullptr);
  // A count beyond the end is cut to the elements there are, so INT_MAX means "all the rest".
  ArrayRef* whole = ArrayRef_CopyRange(a.arr, &tokenB_, 0, INT_MAX);
  EXPECT_EQ(whole->length, 4);
}

// ---- Property objects ------------------------------------------------------------

struct PropertyLog {
  void* getterSelf = nullptr;
  int64_t getterIndex = 0;
  int getterArgc = -1;
  void* setterSelf = nullptr;
  double setValue = 0;
  int64_t setterIndex = 0;
};
PropertyLog g_Log;

// The index arrives as the single argument, in its int64 field. The fixed 42 lets a test see that
// the result came from here and not from storage.
void Getter(CInstance* self, CInstance*, RValue* result, int argc, RValue** args) {
  g_Log.getterSelf = self;
  g_Log.getterArgc = argc;
  g_Log.getterIndex = args[0]->i64;
  RValue_SetReal(result, 42);
}
// The new value comes first and the index second.
void Setter(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  g_Log.setterSelf = self;
  g_Log.setValue = args[0]->real;
  g_Log.setterIndex = args[1]->i64;
}

TEST_F(ArrayAccessTest, PropertiesReadAndWriteThroughTheirAccessors) {
  QkObjectBase* owner = Struct_New();
  QkObjectBase* caller = Struct_New();
  struct Case {
    const char* what;
    QkObjectBase* bound;
    void* expectedTarget;
  };
  // A bound property passes its own object to the accessors, even though the caller hands in
  // another self. Without a bound object the caller's self is used.
  const std::vector<Case> cases = {{"bound", owner, owner}, {"unbound: caller's self", nullptr, caller}};
  for (const Case& c : cases) {
    g_Log = {};
    RValue slot;
    slot.obj = Property_Create(c.bound, Getter, Setter);
    slot.flags = 0;
    slot.kind = VALUE_OBJECT;
    auto* self = reinterpret_cast<CInstance*>(caller);
    RValue out;
    RValue_SetUndefined(&out);
    EXPECT_TRUE(RValue_GetIndexed(&out, &slot, self, 3));
    EXPECT_EQ(out.real, 42.0) << c.what;
    EXPECT_EQ(g_Log.getterSelf, c.expectedTarget) << c.what;
    EXPECT_EQ(g_Log.getterArgc, 1);
    EXPECT_EQ(g_Log.getterIndex, 3);
    RValue seven = Real(7);
    // Written without an index: the setter is called all the same and gets INT_MIN as its second
    // argument.
    RValue_SetIndexed(&slot, &seven, self, INT_MIN);
    EXPECT_EQ(g_Log.setterSelf, c.expectedTarget) << c.what;
    EXPECT_EQ(g_Log.setValue, 7.0);
    EXPECT_EQ(g_Log.setterIndex, INT_MIN);
    EXPECT_TRUE(RValue_IsProperty(&slot));  // the slot still holds the property
  }
}

TEST_F(ArrayAccessTest, PropertyFailures) {
  RValue out;
  RValue_SetUndefined(&out);
  RValue value = Real(1);
  // Has neither an accessor nor a bound object. The missing accessor is reported, not the missing
  // self.
  RValue noGetter;
  noGetter.obj = Property_Create(nullptr, nullptr, nullptr);
  noGetter.flags = 0;
  noGetter.kind = VALUE_OBJECT;
  EXPECT_EQ(ErrorOf([&] { RValue_GetProperty(&out, &noGetter, nullptr, INT_MIN); }), "Unable to get property");
  EXPECT_EQ(ErrorOf([&] { RValue_SetProperty(&noGetter, &value, nullptr, INT_MIN); }), "Unable to set property");
  // The accessors exist here, but there is neither a bound object nor a caller's self to run them
  // on, so both directions raise before calling them.
  RValue unbound;
  unbound.obj = Property_Create(nullptr, Getter, Setter);
  unbound.flags = 0;
  unbound.kind = VALUE_OBJECT;
  EXPECT_EQ(ErrorOf([&] { RValue_GetProperty(&out, &unbound, nullptr, INT_MIN); }),
            "Dynamically bound property called with NULL self");
  EXPECT_EQ(ErrorOf([&] { RValue_SetProperty(&unbound, &value, nullptr, INT_MIN); }),
            "Dynamically bound property called with NULL self");
  EXPECT_EQ(unbound.obj->m_className, std::string("Property"));
  EXPECT_EQ(unbound.obj->m_objectKind, OBJECT_KIND_PROPERTY);
}

TEST_F(ArrayAccessTest, PropertyOfAClassPrototypeIsNotCalled) {
  QkObjectBase* prototype = Struct_New();
  // The kind is changed before the property is bound to this object, which makes it count as a
  // class prototype and not as a live struct.
  prototype->m_objectKind = OBJECT_KIND_PROTOTYPE;
  RValue slot;
  slot.obj = Property_Create(prototype, Getter, Setter);
  slot.flags = 0;
  slot.kind = VALUE_OBJECT;
  g_Log = {};
  // The start value of -1 shows that the skipped getter leaves the output untouched: no 42, no
  // zero and no error.
  RValue out = Real(-1);
  RValue_GetProperty(&out, &slot, nullptr, INT_MIN);
  EXPECT_EQ(g_Log.getterArgc, -1);
  EXPECT_EQ(out.real, -1.0);
}

}  // namespace
