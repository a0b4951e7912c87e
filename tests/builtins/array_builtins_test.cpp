// Array builtins: element access and its errors, creation, copying, editing,
// sorting and shuffling; searching and the callbacks over a range.
#include <string>
#include <vector>

#include "builtin_test_support.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/value/array_ref.h"

using namespace builtin_test;

namespace {

// ---- Callbacks the tests pass as method values ------------------------------------
// Registered as builtins, they meet whatever the numeric-extremes test passes
// every builtin (NaN, the infinities): numbers become integers saturating.

std::string g_Calls;

// A remainder compared with 0 also works below zero: -3 % 2 is -1, so -3 counts as odd. The
// argument goes through RValue_ToReal instead of a direct read of `.real`, so it need not be a
// plain number.
void IsEven(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, Real_ToInt32(RValue_ToReal(&args[0])) % 2 == 0);
}
void Twice(RValue& result, CInstance*, CInstance*, int, RValue* args) { Result_SetReal(result, 2 * RValue_ToReal(&args[0])); }
// Logs its three arguments as the reduction passes them: the value so far, the element and the
// element's index. The log shows where a reduction starts as well as what it returns.
void Sum(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  g_Calls += "(" + std::to_string(Real_ToInt32(args[0].real)) + "," + std::to_string(Real_ToInt32(args[1].real)) +
             "," + std::to_string(Real_ToInt32(args[2].real)) + ")";
  Result_SetReal(result, args[0].real + args[1].real);
}
// Logs each element it is asked about, so a test can check both the direction of a search and that
// it stops at the match.
void IsSix(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  g_Calls += std::to_string(Real_ToInt32(args[0].real)) + ";";
  Result_SetBool(result, args[0].real == 6);
}
// Positive when the second argument is larger, which puts the larger value first: for 1 and 3 the
// answer is 3 - 1 = 2, so 3 comes before 1.
void Descending(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, args[1].real - args[0].real);
}
void Half(RValue& result, CInstance*, CInstance*, int, RValue*) { Result_SetReal(result, 0.5); }
// Leaves the result untouched, so the caller gets no number from it.
void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}
// Answers true and leaves a trace, so an empty log proves that a builtin never ran its callback.
void Called(RValue& result, CInstance*, CInstance*, int, RValue*) {
  g_Calls += "called;";
  Result_SetBool(result, true);
}

// Fixture that registers the callbacks above as builtins, so that tests can look them up by name
// and wrap them as method values. The call log is shared by all tests, so it starts empty for each
// one; a test that calls a logging callback several times clears it again in between.
class ArrayBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    const std::pair<const char*, BuiltinFn> callbacks[] = {
        {"test_is_even", IsEven}, {"test_twice", Twice},  {"test_sum", Sum},         {"test_is_six", IsSix},
        {"test_desc", Descending}, {"test_half", Half},   {"test_nothing", Nothing}, {"test_called", Called},
    };
    for (const auto& [name, fn] : callbacks) {
      // SetUp runs before every test, so a name that an earlier test in the same process
      // registered is skipped and not added twice.
      if (Function_FindBuiltin(name) < 0) Function_Add(name, fn, -1, false);
    }
    g_Calls.clear();
  }
  // A method value for a registered callback (as `method(undefined, index)` makes it).
  static RValue Method(const char* name) {
    Held made = Call("method", {Undef(), Real(Function_FindBuiltin(name))});
    // `made` ends with this function, so the caller gets a copy of the value it holds.
    return made.Copy();
  }
  static RValue Nums(std::initializer_list<double> values) {
    std::vector<RValue> items;
    for (double d : values) items.push_back(Real(d));
    return Arr(items);
  }
};

TEST_F(ArrayBuiltins, ElementReadsAndWritesWithTheirErrors) {
  // A read at -1 reports the index as 2147483647, while array_set further down prints -2 as it was
  // given. Messages are compared whole, so spacing, case and final full stops count.
  EXPECT_EQ(ErrorOf("array_get", {Nums({1, 2, 3}), Real(-1)}), "array_get :: Index [2147483647] out of range [3]");
  EXPECT_EQ(ErrorOf("array_get", {Nums({1}), Real(1e9)}), "array_get :: Index [1000000000] out of range [1]");
  EXPECT_EQ(ErrorOf("array_get", {Real(5), Real(0)}), "array_get :: argument 0 is not an array 0(00000000)");
  EXPECT_EQ(ErrorOf("array_set", {Real(5), Real(0), Real(1)}), "array_set :: argument 0 is not an array");
  EXPECT_EQ(ErrorOf("array_set", {Nums({1}), Real(0)}), "array_set :: takes 3 arguments");
  EXPECT_EQ(ErrorOf("array_set", {Nums({1}), Real(-2), Real(0)}), "array_set :: variable Index [-2] out of range [1]");
  EXPECT_EQ(ErrorOf("@@array_get_2D@@", {Nums({1}), Real(0)}), "array_get_2D :: takes 3 arguments");
  EXPECT_EQ(ErrorOf("@@array_get_2D@@", {Nums({1}), Real(0), Real(0)}), "array_get_2D :: first referenced entry is not an array");
  // The message says array_set_2d although the builtin is array_set_2D. The range error of
  // @@array_get_2D@@ below has the lower-case d too, but its argument errors above do not.
  EXPECT_EQ(ErrorOf("array_set_2D", {Real(1), Real(0), Real(0), Real(1)}), "array_set_2d :: argument 0 is not an array");
  EXPECT_EQ(ErrorOf("array_equals", {Nums({1})}), "array_equals :: takes 2 arguments");
  EXPECT_EQ(ErrorOf("array_equals", {Real(1), Nums({1})}), "array_equals :: argument 0 is not an array");
  EXPECT_EQ(ErrorOf("array_equals", {Nums({1}), Str("1")}), "array_equals :: argument 1 is not an array");

  Held a(Call("array_create", {Real(3)}).Copy());
  EXPECT_EQ(Items(a), "0,0,0");
  // The copy passed in refers to the same array, so the write shows in `a`. Index 5 is past the
  // end of three elements: the array grows to six, and indices 3 and 4 are filled with 0.
  Call("array_set", {a.Copy(), Real(5), Str("x")});
  EXPECT_EQ(Items(a), "0,0,0,0,0,x");

  Held b(Nums({1, 2, 3}));
  // Unlike array_set, this form does not grow the array: index 3 of three elements is already an
  // error, and nothing is written.
  EXPECT_EQ(ErrorOf("array_set_post", {b.Copy(), Real(3), Real(9)}), "array_set_post :: variable Index [3] out of range [3]");
  EXPECT_EQ(Items(b), "1,2,3");
  // The post form returns the value that was there before (2), the pre form the value just written
  // (8). Both change the array.
  Held old = Call("array_set_post", {b.Copy(), Real(1), Real(9)});
  Held written = Call("array_set_pre", {b.Copy(), Real(2), Real(8)});
  EXPECT_EQ(old.v.real, 2);
  EXPECT_EQ(written.v.real, 8);
  EXPECT_EQ(Items(b), "1,9,8");

  // Two indices: the set forms grow the outer array and make rows.
  Held grid(Arr({}));
  // Starting from an empty array, outer index 1 makes two entries. Entry 0 stays the number 0, and
  // entry 1 becomes a row padded with zeros up to column 2.
  Call("array_set_2D", {grid.Copy(), Real(1), Real(2), Real(7)});
  EXPECT_EQ(Items(grid), "0,[0,0,7]");
  Held cell = Call("@@array_get_2D@@", {grid.Copy(), Real(1), Real(2)});
  EXPECT_EQ(cell.v.real, 7);
  Held before = Call("array_set_2D_post", {grid.Copy(), Real(1), Real(2), Real(3)});
  EXPECT_EQ(before.v.real, 7);
  EXPECT_EQ(ErrorOf("@@array_get_2D@@", {grid.Copy(), Real(1), Real(5)}), "array_get_2d :: variable Index [5] out of range [3]");

  // The second argument picks the entry to measure. Entry 1 is the number 3, not a row, so its
  // length is 0; entry 0 is a row of two.
  Held lengths = Call("array_length_2d", {Arr({Nums({1, 2}), Real(3)}), Real(1)});
  Held width = Call("array_length_2d", {Arr({Nums({1, 2}), Real(3)}), Real(0)});
  Held notArray = Call("array_length", {Real(5)});
  EXPECT_EQ(lengths.v.real, 0);
  EXPECT_EQ(width.v.real, 2);
  EXPECT_EQ(notArray.v.real, 0);
}

// A row another holder shares is copied before a two-index form writes it: the
// holder keeps what it had, and the grid's own row takes every write.
TEST_F(ArrayBuiltins, TwoIndexWritesLeaveASharedRowToItsOtherHolders) {
  // The owner token is global and would leak into later tests, so it is put back after the loop.
  // The checks inside are EXPECT_ and not ASSERT_, because an ASSERT_ that fails returns at once
  // and would skip that.
  void* const saved = g_ArrayOwnerToken;
  int rowCode = 0, gridCode = 0, callerCode = 0;
  for (const char* form : {"array_set_2D", "array_set_2D_pre", "array_set_2D_post"}) {
    // Only the addresses of the three ints matter, as distinct tokens: the row, the grid and the
    // writes each happen under a different owner.
    g_ArrayOwnerToken = &rowCode;
    Held row(Nums({1, 2}));
    g_ArrayOwnerToken = &gridCode;
    Held grid(Arr({row.Copy()}));
    g_ArrayOwnerToken = &callerCode;
    Call(form, {grid.Copy(), Real(0), Real(0), Real(9)});
    // The second write must land in the row that the first one copied. A fresh copy of the shared
    // row would lose the 9 and give [1,8].
    Call(form, {grid.Copy(), Real(0), Real(1), Real(8)});
    EXPECT_EQ(Items(grid), "[9,8]") << form;
    EXPECT_EQ(Items(row), "1,2") << form;
  }
  g_ArrayOwnerToken = saved;
}

TEST_F(ArrayBuiltins, CreationCopyingAndEditing) {
  EXPECT_EQ(Items(Call("array_create", {Real(2), Str("x")})), "x,x");
  EXPECT_EQ(Items(Call("array_create", {Real(0), Real(5)})), "");
  EXPECT_EQ(Items(Call("array_create", {Real(-1)})), "");

  struct EditCase {
    const char* name;
    std::vector<double> start;
    std::vector<double> args;
    const char* after;
  };
  // Negative offsets count from the end and negative counts run backwards: deleting {3, -2}
  // removes indices 3 and 2, leaving 1,2,5. A count past the end is cut short, so {-1, 10} removes
  // just the last element. Inserting at -1 goes before the last element, inserting at 5 into two
  // elements pads indices 2 to 4 with 0, and -9 is clamped to the front. A negative size empties
  // the array, and shuffling an empty one does nothing.
  const EditCase edits[] = {
      {"array_delete", {1, 2, 3, 4, 5}, {3, -2}, "1,2,5"},
      {"array_delete", {1, 2, 3, 4, 5}, {-1, 10}, "1,2,3,4"},
      {"array_delete", {1, 2, 3}, {0, 2}, "3"},
      {"array_insert", {1, 2}, {-1, 9}, "1,9,2"},
      {"array_insert", {1, 2}, {5, 9}, "1,2,0,0,0,9"},
      {"array_insert", {1, 2}, {-9, 7, 8}, "7,8,1,2"},
      {"array_push", {1}, {2, 3}, "1,2,3"},
      {"array_resize", {1, 2, 3}, {1}, "1"},
      {"array_resize", {1}, {3}, "1,0,0"},
      {"array_resize", {1}, {-5}, ""},
      {"array_shuffle_ext", {}, {}, ""},
  };
  for (const EditCase& c : edits) {
    std::vector<RValue> items;
    for (double d : c.start) items.push_back(Real(d));
    Held array(Arr(items));
    std::vector<RValue> args = {array.Copy()};
    for (double d : c.args) args.push_back(Real(d));
    // The builtins here edit their argument in place, so the result of the call is ignored and the
    // held array is checked.
    Call(c.name, args);
    EXPECT_EQ(Items(array), c.after) << c.name << " case " << (&c - edits);
  }

  Held destination(Call("array_create", {Real(2)}).Copy());
  // Writing two elements at index 5 grows the destination from two to seven, with zeros in the
  // gap.
  Call("array_copy", {destination.Copy(), Real(5), Nums({1, 2}), Real(0), Real(2)});
  EXPECT_EQ(Items(destination), "0,0,0,0,0,1,2");
  Held reversed(Nums({0, 0, 0}));
  // Source offset -1 with length -3 reads 3, 2, 1 from the last element backwards, while the
  // destination is still filled forwards from index 0.
  Call("array_copy", {reversed.Copy(), Real(0), Nums({1, 2, 3}), Real(-1), Real(-3)});
  EXPECT_EQ(Items(reversed), "3,2,1");
  EXPECT_EQ(ErrorOf("array_copy", {Nums({1})}), "array_copy :: takes 5 arguments");
  EXPECT_EQ(ErrorOf("array_insert", {Nums({1}), Real(0)}), "array_insert :: takes at least 3 arguments.");
  EXPECT_EQ(ErrorOf("array_delete", {Nums({1}), Real(0)}), "array_delete :: takes 3 arguments.");

  Held stack(Nums({1, 2, 3}));
  Held popped = Call("array_pop", {stack.Copy()});
  Held shifted = Call("array_shift", {stack.Copy()});
  EXPECT_EQ(popped.v.real, 3);
  EXPECT_EQ(shifted.v.real, 1);
  EXPECT_EQ(Items(stack), "2");
  // Taking from an empty array yields undefined and raises no error.
  EXPECT_EQ(RValue_Kind(Call("array_pop", {Arr({})}).get()), VALUE_UNDEFINED);
  EXPECT_EQ(RValue_Kind(Call("array_shift", {Arr({})}).get()), VALUE_UNDEFINED);
  EXPECT_EQ(Call("array_first", {Nums({4, 5})}).v.real, 4);
  EXPECT_EQ(Call("array_last", {Nums({4, 5})}).v.real, 5);

  Held frozen(Nums({1}));
  // The flag is set directly on the array. Builtins word the refusal differently: array_push names
  // itself and the argument, array_set does not.
  frozen.v.arr->flags |= ARRAY_FLAG_IMMUTABLE;
  EXPECT_EQ(ErrorOf("array_push", {frozen.Copy(), Real(2)}), "array_push :: argument 0 cannot be an immutable array");
  EXPECT_EQ(ErrorOf("array_set", {frozen.Copy(), Real(0), Real(2)}), "Unable to write to immutable array");
  EXPECT_EQ(ErrorOf("array_resize", {Real(1), Real(2)}), "array_resize :: argument 0 is not an array");
}

TEST_F(ArrayBuiltins, OffsetsOutsideTheArrayWarn) {
  // Has to exist before the calls below, since the warnings are read from the text it captures.
  CaptureConsole console;
  Call("array_delete", {Arr({}), Real(0), Real(1)});
  Held shuffled = Call("array_shuffle", {Nums({1, 2, 3, 4}), Real(7)});
  Held mapped = Call("array_map", {Nums({1, 2}), Method("test_twice"), Real(5)});
  // After the same kind of warning the results differ: array_shuffle gives undefined, while
  // array_map gives a result with no items.
  EXPECT_EQ(RValue_Kind(shuffled.get()), VALUE_UNDEFINED);
  EXPECT_EQ(Items(mapped), "");
  EXPECT_NE(console.text.find("array_delete :: index is not within the array bounds."), std::string::npos);
  EXPECT_NE(console.text.find("array_shuffle :: index is not within the array bounds."), std::string::npos);
  EXPECT_NE(console.text.find("array_map :: index is not within the array bounds."), std::string::npos);
}

TEST_F(ArrayBuiltins, EqualityIsDeepAndEndsOnSelfContainingArrays) {
  EXPECT_EQ(Call("array_equals", {Arr({Real(1), Nums({2})}), Arr({Real(1), Nums({2})})}).v.real, 1);
  // Numbers are compared with a tolerance: 1.000001 equals 1, but 1.1 below does not.
  EXPECT_EQ(Call("array_equals", {Nums({1}), Nums({1.000001})}).v.real, 1);
  EXPECT_EQ(Call("array_equals", {Arr({}), Arr({})}).v.real, 1);
  EXPECT_EQ(Call("array_equals", {Arr({Undef()}), Arr({Undef()})}).v.real, 1);
  EXPECT_EQ(Call("array_equals", {Nums({1}), Nums({1, 2})}).v.real, 0);
  EXPECT_EQ(Call("array_equals", {Nums({1}), Nums({1.1})}).v.real, 0);
  // a = [a], b = [b]: equal without recursing forever.
  Held a(Arr({Real(0)}));
  Held b(Arr({Real(0)}));
  // An array can only be put into itself once it exists, so the 0 it was created with is a
  // placeholder that is replaced here.
  RValue_Assign(&a.v.arr->items[0], &a.v);
  RValue_Assign(&b.v.arr->items[0], &b.v);
  Held same = Call("array_equals", {a.Copy(), b.Copy()});
  EXPECT_EQ(same.v.kind, VALUE_BOOL);
  EXPECT_EQ(same.v.real, 1);
}

TEST_F(ArrayBuiltins, SortingByFlagAndByComparator) {
  Held up(Nums({3, 1, 2}));
  Call("array_sort", {up.Copy(), Bool(true)});
  EXPECT_EQ(Items(up), "1,2,3");
  Held down(Nums({3, 1, 2}));
  Call("array_sort", {down.Copy(), Bool(false)});
  EXPECT_EQ(Items(down), "3,2,1");
  // Values within the epsilon are equal and keep their order.
  Held near(Nums({1, 0, 1.000001, 0.5}));
  Call("array_sort", {near.Copy(), Bool(true)});
  EXPECT_EQ(Items(near), "0,0.5,1,1");
  // Items prints 1.000001 as 1, so the raw value is needed to show that it still stands after the
  // 1 it followed in the input.
  EXPECT_EQ(near.v.arr->items[3].real, 1.000001);
  Held texts(Arr({Str("pear"), Str("apple"), Str("fig")}));
  Call("array_sort", {texts.Copy(), Bool(true)});
  EXPECT_EQ(Items(texts), "apple,fig,pear");

  Held custom(Nums({1, 3, 2}));
  Call("array_sort", {custom.Copy(), Method("test_desc")});
  EXPECT_EQ(Items(custom), "3,2,1");
  // A comparator result of 0.5 truncates to 0: every pair is equal.
  Held kept(Nums({2, 1, 3}));
  Call("array_sort", {kept.Copy(), Method("test_half")});
  EXPECT_EQ(Items(kept), "2,1,3");
  // A comparator with no number for an answer is an error, and the array stays.
  Held failing(Nums({2, 1}));
  EXPECT_EQ(ErrorOf("array_sort", {failing.Copy(), Method("test_nothing")}), "I32 argument is undefined");
  EXPECT_EQ(Items(failing), "2,1");
  // The comparator is checked even though a single element leaves nothing to compare.
  EXPECT_EQ(ErrorOf("array_sort", {Nums({1}), Str("x")}), "array_sort :: argument 1 is neither a method or a function");
}

TEST_F(ArrayBuiltins, ShufflesKeepTheRangesElements) {
  Held source(Nums({1, 2, 3, 4}));
  Held part = Call("array_shuffle", {source.Copy(), Real(3), Real(-2)});
  // Offset 3 with length -2 covers indices 3 and 2. The ASSERT_ stops the test before the two
  // element reads below if the length is wrong.
  ASSERT_EQ(part.v.arr->length, 2);
  const double sum = part.v.arr->items[0].real + part.v.arr->items[1].real;
  EXPECT_EQ(sum, 7);  // 3 and 4 in some order
  EXPECT_EQ(Items(source), "1,2,3,4");
  Held inPlace(Nums({1, 2, 3, 4, 5, 6}));
  Call("array_shuffle_ext", {inPlace.Copy(), Real(1), Real(3)});
  double middle = 0;
  for (int i = 1; i <= 3; ++i) middle += inPlace.v.arr->items[i].real;
  // The order is random, so only the sum of indices 1 to 3 is checked: 2 + 3 + 4 = 9. The
  // neighbours at 0 and 4 must not move.
  EXPECT_EQ(middle, 9);
  EXPECT_EQ(inPlace.v.arr->items[0].real, 1);
  EXPECT_EQ(inPlace.v.arr->items[4].real, 5);
}

TEST_F(ArrayBuiltins, SearchingAndContainment) {
  EXPECT_EQ(Call("array_get_index", {Nums({1, 2, 3}), Real(2.000001)}).v.real, 1);
  EXPECT_EQ(Call("array_get_index", {Nums({1, 2, 3}), Real(4)}).v.real, -1);
  // Two separate arrays with equal contents do not match here, although array_equals would call
  // them equal.
  EXPECT_EQ(Call("array_contains", {Arr({Nums({1})}), Nums({1})}).v.real, 0);
  EXPECT_EQ(Call("array_contains", {Arr({Undef()}), Undef()}).v.real, 1);
  EXPECT_EQ(Call("array_contains_ext", {Nums({1, 2, 3}), Arr({})}).v.real, 1);
  // Duplicates matter when the third argument is true. The results fit a count of elements found
  // among the sought values, compared with the number of sought values: {1, 1} gives 2 against 2,
  // {1, 1, 2} gives 3 against 2. Without the flag one match is enough, as for {5, 2} below.
  EXPECT_EQ(Call("array_contains_ext", {Nums({1, 1}), Nums({1, 2}), Bool(true)}).v.real, 1);
  EXPECT_EQ(Call("array_contains_ext", {Nums({1, 1, 2}), Nums({1, 2}), Bool(true)}).v.real, 0);
  EXPECT_EQ(Call("array_contains_ext", {Nums({5, 2}), Nums({1, 2})}).v.real, 1);
  EXPECT_EQ(Call("array_find_index", {Nums({5, 6, 7}), Method("test_is_six")}).v.real, 1);
  g_Calls.clear();
  // The search runs backwards from the last element and stops at 6, so 5 is never visited. The
  // result is still the index from the start of the array, not the number of steps taken.
  EXPECT_EQ(Call("array_find_index", {Nums({5, 6, 7}), Method("test_is_six"), Real(-1), Real(-3)}).v.real, 1);
  EXPECT_EQ(g_Calls, "7;6;");
}

TEST_F(ArrayBuiltins, CallbacksOverARangeWithMethodArguments) {
  EXPECT_EQ(Items(Call("array_filter", {Nums({1, 2, 3, 4}), Method("test_is_even")})), "2,4");
  EXPECT_EQ(Items(Call("array_map", {Nums({1, 2}), Method("test_twice")})), "2,4");
  // Copying ends at the first element that fails, so the 6 after the 5 is left out although it is
  // even. A filter would keep it.
  EXPECT_EQ(Items(Call("array_copy_while", {Nums({2, 4, 5, 6}), Method("test_is_even")})), "2,4");
  // The callback gets the index of each new element: 0, 1, 2 become 0, 2, 4.
  EXPECT_EQ(Items(Call("array_create_ext", {Real(3), Method("test_twice")})), "0,2,4");
  EXPECT_EQ(Items(Call("array_create_ext", {Real(0), Method("test_twice")})), "");
  EXPECT_EQ(Call("array_any", {Nums({1, 3}), Method("test_is_even")}).v.real, 0);
  EXPECT_EQ(Call("array_all", {Nums({2, 4}), Method("test_is_even")}).v.real, 1);

  g_Calls.clear();
  // On an empty array "all" is true and "any" is false, and the callback is not run for either.
  EXPECT_EQ(Call("array_all", {Arr({}), Method("test_called")}).v.real, 1);
  EXPECT_EQ(Call("array_any", {Arr({}), Method("test_called")}).v.real, 0);
  EXPECT_EQ(g_Calls, "");

  Held kept(Nums({1, 2, 3, 4}));
  // The matches are moved to the front and their count is returned, but the array is not
  // shortened: 2 and 4 overwrite indices 0 and 1, and the old 3 and 4 stay behind. Callers must
  // use the count to know where the result ends.
  EXPECT_EQ(Call("array_filter_ext", {kept.Copy(), Method("test_is_even")}).v.real, 2);
  EXPECT_EQ(Items(kept), "2,4,3,4");
  Held doubled(Nums({1, 2, 3}));
  // Returns the number of elements mapped, not the array. The element before offset 1 keeps its
  // value.
  EXPECT_EQ(Call("array_map_ext", {doubled.Copy(), Method("test_twice"), Real(1)}).v.real, 2);
  EXPECT_EQ(Items(doubled), "1,4,6");

  g_Calls.clear();
  // With no initial value the first element becomes the starting value, so the callback first runs
  // for index 1: 1 + 2 = 3, then 3 + 3 = 6.
  EXPECT_EQ(Call("array_reduce", {Nums({1, 2, 3}), Method("test_sum")}).v.real, 6);
  EXPECT_EQ(g_Calls, "(1,2,1)(3,3,2)");
  // An initial value makes an empty array valid: it is returned as the result. Without one the
  // call is an error, as checked next.
  EXPECT_EQ(Call("array_reduce", {Arr({}), Method("test_sum"), Real(10)}).v.real, 10);
  EXPECT_EQ(ErrorOf("array_reduce", {Arr({}), Method("test_sum")}),
            "array_reduce :: called with both empty array and no initial value");
  EXPECT_EQ(ErrorOf("array_map", {Nums({1})}), "array_map : requires at least 2 arguments");
  EXPECT_EQ(ErrorOf("array_filter", {Nums({1}), Str("x")}),
            "array_filter :: argument 1 is neither a method or a function");
  // A function index works as well as a method value.
  EXPECT_EQ(Items(Call("array_map", {Nums({3}), Real(Function_FindBuiltin("test_twice"))})), "6");
}

TEST_F(ArrayBuiltins, UniqueReverseAndCombining) {
  EXPECT_EQ(Items(Call("array_unique", {Arr({Real(1), Str("1"), Bool(true), Real(1)})})), "1,1");
  // 0 and -0.0 count as two different values here, although == on doubles treats them as equal.
  EXPECT_EQ(Call("array_unique", {Nums({0, -0.0})}).v.arr->length, 2);
  Held uniqueInPlace(Nums({1, 1, 2, 1, 3}));
  // As with array_filter_ext, the count is returned and the length stays: 1,2,3 fill the front,
  // and the old 1 and 3 remain at indices 3 and 4.
  EXPECT_EQ(Call("array_unique_ext", {uniqueInPlace.Copy()}).v.real, 3);
  EXPECT_EQ(Items(uniqueInPlace), "1,2,3,1,3");
  // The result holds only the chosen range, reversed. The _ext form below swaps inside the array
  // and leaves the elements outside the range alone.
  EXPECT_EQ(Items(Call("array_reverse", {Nums({1, 2, 3, 4}), Real(1), Real(2)})), "3,2");
  Held reversed(Nums({1, 2, 3, 4}));
  EXPECT_EQ(Call("array_reverse_ext", {reversed.Copy(), Real(-1), Real(-2)}).v.real, 2);
  EXPECT_EQ(Items(reversed), "1,2,4,3");
  EXPECT_EQ(Items(Call("array_concat", {Nums({1}), Nums({2, 3})})), "1,2,3");
  EXPECT_EQ(Items(Call("array_union", {Nums({1, 2}), Nums({2, 3})})), "1,2,3");
  // A value must occur in all three arrays. The repeated 2 is reported once, and the order follows
  // the first array, not the 3, 2 of the last.
  EXPECT_EQ(Items(Call("array_intersection", {Nums({1, 2, 2, 3}), Nums({2, 3, 4}), Nums({3, 2})})), "2,3");
  EXPECT_EQ(ErrorOf("array_concat", {Nums({1})}), "array_concat :: needs at least 2 arguments to operate on");
  EXPECT_EQ(ErrorOf("array_union", {Nums({1})}), "array_union :: needs at least 2 arguments to operate on");
  EXPECT_EQ(ErrorOf("array_intersection", {Nums({1})}), "array_intersection :: needs at least 2 arguments to operate on");
  EXPECT_EQ(ErrorOf("array_concat", {Nums({1}), Real(2)}), "array_concat :: argument 1 is not an array");
}

}  // namespace
