/*
 * Checks RValue_Compare in two ways: a table of value pairs with the exact result expected for
 * each, and a set of calls that shows when a comparison raises an error instead of returning. The
 * small builders set a value's fields directly, for kinds the shared helpers are not used for
 * here. Structs and arrays are registered with the collector before values point at them, and each
 * test pops as many owners as it pushed.
 */
#include <cmath>
#include <limits>

#include "data_test_support.h"
#include "runtime/data/value_compare.h"
#include "runtime/script/array_access.h"
#include "runtime/value/struct.h"

using namespace datatest;

namespace {

RValue Unset() {
  RValue v;
  RValue_SetUnset(&v);
  return v;
}
// Stores the pointer as it is and takes no hold on the object, so the caller must keep the object
// alive while the value is in use.
RValue Object(QkObjectBase* o) {
  RValue v;
  v.obj = o;
  v.flags = 0;
  v.kind = VALUE_OBJECT;
  return v;
}
// The number itself becomes the address. Nothing lives there; the rows need it only for its order
// against another address.
RValue Pointer(uintptr_t p) { return script_test::Ptr(reinterpret_cast<void*>(p)); }
// Does not raise a count on the array, and null is accepted: one row compares undefined with a
// null array.
RValue ArrayOf(ArrayRef* a) {
  RValue v;
  v.arr = a;
  v.flags = 0;
  v.kind = VALUE_ARRAY;
  return v;
}
// A string record without text.
RValue NoText() {
  // Static, so each value built here shares one record that outlives the rows pointing to it.
  static RefString record{nullptr, 1 << 30, 0};
  RValue v;
  v.str = &record;
  v.flags = 0;
  v.kind = VALUE_STRING;
  return v;
}

class ValueCompare : public DataTest {};

}  // namespace

TEST_F(ValueCompare, OrdersEveryPairOfKinds) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  QkObjectBase* low = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  QkObjectBase* high = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  // Struct rows depend on address order, which allocation order does not settle. The lower address
  // compares as greater: low against high gives 1.
  if (low > high) std::swap(low, high);
  GC_PushOwner(low);
  GC_PushOwner(high);
  ArrayRef* array = ArrayRef_Create();
  ArrayRef* other = ArrayRef_Create();
  // For an array it is the owner object that is pushed, not the array record.
  GC_PushOwner(reinterpret_cast<QkObjectBase*>(array->owner));
  GC_PushOwner(reinterpret_cast<QkObjectBase*>(other->owner));
  struct Row {
    const char* what;
    RValue a, b;
    double epsilon;
    // Besides -1, 0 and 1 this can be -2, as for a number against undefined.
    int expected;
  };
  // Swapping the operands does not always flip the sign: "maybe" against true gives 1 both ways
  // round. 16777217 is 2^24 + 1, which single precision rounds to 16777216, so it equals the int32
  // but stays above the int64.
  const Row rows[] = {
      {"1 vs 1.000000001 within 1e-8", Real(1), Real(1.000000001), 1e-8, 0},
      {"1 vs 1.000000001 exactly", Real(1), Real(1.000000001), 0, -1},
      {"NaN vs number", Real(nan), Real(1), 1e-8, -2},
      {"+inf vs +inf", Real(inf), Real(inf), 1e-8, 0},
      {"+inf vs -inf", Real(inf), Real(-inf), 1e-8, 1},
      {"bool true vs 2", Bool(true), Real(2), 1e-8, -1},
      {"16777217 vs int32 16777216 (single precision)", Real(16777217), I32(16777216), 1e-8, 0},
      {"16777217 vs int64 16777216", Real(16777217), I64(16777216), 1e-8, 1},
      {"int64 vs NaN gives 1", I64(3), Real(nan), 1e-8, 1},
      {"bool true vs \"TRUE\"", Bool(true), Str("TRUE"), 1e-8, 0},
      {"bool true vs a word", Bool(true), Str("maybe"), 1e-8, 1},
      {"\"maybe\" vs bool true", Str("maybe"), Bool(true), 1e-8, 1},
      {"abc vs abd", Str("abc"), Str("abd"), 1e-8, -1},
      {"abd vs abc", Str("abd"), Str("abc"), 1e-8, 1},
      {"no text vs empty", NoText(), Str(""), 1e-8, 0},
      {"no text vs a", NoText(), Str("a"), 1e-8, 1},
      {"a vs no text", Str("a"), NoText(), 1e-8, 1},
      {"string 3 vs number 3", Str("3"), Real(3), 1e-8, 0},
      {"number 2 vs string 3", Real(2), Str("3"), 1e-8, -1},
      {"number vs non-number string", Real(2), Str("x"), 1e-8, 1},
      {"non-number string vs number", Str("x"), Real(2), 1e-8, 1},
      {"string 7 vs int32 9", Str("7"), I32(9), 1e-8, -1},
      {"int64 9 vs string 7", I64(9), Str("7"), 1e-8, 1},
      {"number vs undefined", Real(1), Undef(), 1e-8, -2},
      {"undefined vs int32", Undef(), I32(1), 1e-8, -2},
      {"undefined vs undefined", Undef(), Undef(), 1e-8, 0},
      {"string vs undefined", Str("a"), Undef(), 1e-8, 1},
      {"undefined vs string", Undef(), Str("a"), 1e-8, 1},
      {"number vs struct", Real(1), Object(low), 1e-8, -1},
      {"struct vs number", Object(low), Real(1), 1e-8, 1},
      {"lower struct vs higher", Object(low), Object(high), 1e-8, 1},
      {"higher struct vs lower", Object(high), Object(low), 1e-8, -1},
      {"same struct", Object(low), Object(low), 1e-8, 0},
      {"lower pointer vs higher", Pointer(16), Pointer(32), 1e-8, 1},
      {"same array record", ArrayOf(array), ArrayOf(array), 1e-8, 0},
      {"equal but distinct arrays", ArrayOf(array), ArrayOf(other), 1e-8, 1},
      {"undefined vs array", Undef(), ArrayOf(array), 1e-8, 1},
      {"undefined vs null array", Undef(), ArrayOf(nullptr), 1e-8, 0},
      {"array vs number without report", ArrayOf(array), Real(1), 1e-8, 1},
      {"ds_list ref vs its index", Ref(kRefTagDsList, 4), Real(4), 1e-8, 0},
      {"refs with one index, other tags", Ref(kRefTagDsList, 4), Ref(kRefTagDsMap, 4), 1e-8, -1},
      {"int32 -1 vs int64 1", I32(-1), I64(1), 1e-8, -1},
      {"bool vs int32 (truncated)", Bool(true), I32(1), 1e-8, 0},
      {"marked number vs its plain self", [] {
         RValue v = Real(5);
         // The mark is an extra bit in the kind field, so the comparison has to look past it to
         // find a plain 5.
         v.kind |= kDsMarkMap;
         return v;
       }(), Real(5), 1e-8, 0},
      {"pointer vs number (default rule)", Pointer(16), Real(1), 1e-8, 1},
      {"number vs pointer (default rule)", Real(1), Pointer(16), 1e-8, -1},
      {"unset vs string gives 1", Unset(), Str("a"), 1e-8, 1},
  };
  for (const Row& r : rows) {
    // Reporting is off, so pairs such as an array against a number give a result here rather than
    // an error.
    EXPECT_EQ(RValue_Compare(&r.a, &r.b, false, r.epsilon), r.expected) << r.what;
  }
  // Freeing waits until every row has been compared, because several rows share the same structs
  // and arrays.
  for (const Row& r : rows) {
    // The rows are const, so a shallow copy is freed in place of each value. It holds the same
    // pointer, and the row must not be used afterwards.
    RValue a = r.a;
    RValue b = r.b;
    RValue_Free(&a);
    RValue_Free(&b);
  }
  // Matches the four pushes above: two structs and two array owners.
  GC_PopOwners(4);
}

TEST_F(ValueCompare, ReportsOnlyWhenAsked) {
  ArrayRef* array = ArrayRef_Create();
  GC_PushOwner(reinterpret_cast<QkObjectBase*>(array->owner));
  RValue arrayValue = ArrayOf(array);
  RValue one = Real(1);
  EXPECT_EQ(ErrorOf([&] { RValue_Compare(&arrayValue, &one, true, 1e-5); }), "Illegal array use");
  // Empty text from ErrorOf means that nothing was raised.
  EXPECT_EQ(ErrorOf([&] { RValue_Compare(&arrayValue, &one, false, 1e-5); }), "");
  RValue word = Str("maybe");
  RValue yes = Bool(true);
  // The boolean makes the comparison try to read the word as a bool. Without reporting, the same
  // pair simply gives 1 in the table above.
  EXPECT_EQ(ErrorOf([&] { RValue_Compare(&yes, &word, true, 1e-5); }), "unable to convert string \"maybe\" to bool");
  EXPECT_EQ(ErrorOf([&] { RValue_Compare(&yes, &word, false, 1e-5); }), "");
  // Unset values are refused whatever report says, except against other kinds.
  RValue unset = Unset();
  EXPECT_EQ(ErrorOf([&] { RValue_Compare(&unset, &one, false, 1e-5); }), "Cannot compare unset variables");
  EXPECT_EQ(ErrorOf([&] { RValue_Compare(&unset, &word, false, 1e-5); }), "");
  RValue_Free(&word);
  GC_PopOwners(1);
}
