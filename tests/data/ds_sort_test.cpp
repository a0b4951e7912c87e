/*
 * Checks the order used to sort script values of mixed kinds, first by sorting arrays and row
 * numbers, then by comparing values pair by pair, and last through the list and grid builtins.
 * SortDescribe turns each sorted value into a short text, so a whole result can be compared with a
 * list of strings. The small helpers build objects, arrays and pointers as values without going
 * through a script. The tests own the values they build and free them at the end, while the sorted
 * arrays hold plain copies.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data_test_support.h"
#include "runtime/data/ds_sort.h"
#include "runtime/data/value_compare.h"
#include "runtime/script/array_access.h"

using namespace datatest;

namespace {

// Fills in the fields around an existing object and takes no reference to it.
RValue SortObject(QkObjectBase* o) {
  RValue v;
  v.obj = o;
  v.flags = 0;
  v.kind = VALUE_OBJECT;
  return v;
}
// Makes a pointer value from a plain number, so a test can choose addresses whose order is known.
RValue SortPointer(uintptr_t p) { return script_test::Ptr(reinterpret_cast<void*>(p)); }
// The array may be null: the order test also passes an array value with nothing behind it.
RValue SortArrayOf(ArrayRef* a) {
  RValue v;
  v.arr = a;
  v.flags = 0;
  v.kind = VALUE_ARRAY;
  return v;
}

std::string SortDescribe(const RValue& v) {
  switch (RValue_Kind(&v)) {
    case VALUE_REAL:
      // to_string writes six decimals, which is why the expected lists say "1.000000" for 1.
      return std::to_string(v.real);
    case VALUE_STRING:
      // A missing string record and a missing text both read as empty. The quotes keep the text
      // "10" apart from a number.
      return "\"" + std::string(v.str != nullptr && v.str->text != nullptr ? v.str->text : "") + "\"";
    case VALUE_UNDEFINED:
      return "undefined";
    case VALUE_OBJECT:
      return "struct";
    default:
      return "kind " + std::to_string(RValue_Kind(&v));
  }
}

// RValue_Compare is checked for exactly -1 and 1, so the result of DS_SortOrder is reduced to its
// sign before the two are compared.
int SortSign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

bool SortIsNumber(uint32_t k) {
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL || k == VALUE_REF;
}

class DsSort : public DataTest {};

}  // namespace

// Every order of the input gives one result, and it is the values' order: the
// comparison qsort is handed must be an order.
TEST_F(DsSort, EveryInputOrderSortsAlike) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  QkObjectBase* object = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  const GCOwnerScope keep(object);
  std::vector<RValue> values = {Undef(), Real(3), Real(1), Str("b"), Str("10"), Real(nan), SortObject(object)};
  const std::vector<std::string> ascending = {"1.000000", "3.000000", "nan", "\"10\"", "\"b\"", "undefined",
                                              "struct"};
  std::vector<int> perm(values.size());
  // Begins with 0, 1, 2 and so on, the lowest permutation. next_permutation stops after the
  // highest, so starting anywhere else would skip orders. Seven values give 5040 of them.
  for (size_t i = 0; i < perm.size(); ++i) perm[i] = int(i);
  int orders = 0;
  do {
    std::vector<RValue> items;
    // These are plain copies that share their strings with values, which is why values alone is
    // freed, once, after the last order.
    for (int i : perm) items.push_back(values[size_t(i)]);
    DS_SortValues(items.data(), int32_t(items.size()), true);
    std::vector<std::string> got;
    for (const RValue& v : items) got.push_back(SortDescribe(v));
    ASSERT_EQ(got, ascending) << "input order " << orders;

    // The grid sort orders rows by the same keys, descending here.
    std::vector<int32_t> rows(perm.begin(), perm.end());
    // Row numbers are moved here, not the keys: each entry of rows is an index into values, which
    // stays as it is.
    DS_SortRowsByKey(rows.data(), int32_t(rows.size()), values.data(), false);
    got.clear();
    for (int32_t r : rows) got.push_back(SortDescribe(values[size_t(r)]));
    // No two of the seven values are equal in this order, so descending must be the exact reverse.
    std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
    ASSERT_EQ(got, descending) << "input order " << orders;
    ++orders;
  } while (std::next_permutation(perm.begin(), perm.end()));
  for (RValue& v : values) RValue_Free(&v);
}

// Over values of every kind: an order (antisymmetric, transitive) that agrees
// with the value comparison wherever that orders two values the same both ways,
// but a number against a text that reads as a number and a ref against a number.
TEST_F(DsSort, TheOrderIsTotalAndKeepsTheValueComparisonsOrder) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  QkObjectBase* low = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  QkObjectBase* high = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  const GCOwnerScope keepLow(low);
  const GCOwnerScope keepHigh(high);
  ArrayRef* array = ArrayRef_Create();
  const GCOwnerScope keepArray(reinterpret_cast<QkObjectBase*>(array->owner));
  // Holds near neighbours across number kinds: 1 beside 1.000001, and 9007199254740993, which
  // becomes 9007199254740992 as a double but stays exact as a 64-bit integer. An order that went
  // through doubles alone would see those two as equal.
  std::vector<RValue> values = {
      Real(-inf), Real(-2.5), Real(0), Real(1), Real(1.000001), Real(16777217), Real(9007199254740993.0),
      Real(inf), Real(nan), Bool(true), Bool(false), I32(-1), I32(16777216), I64(9007199254740993LL),
      I64(INT64_MIN), I64(INT64_MAX), Ref(kRefTagDsList, 4), Ref(kRefTagDsMap, 2), Str(""), Str("10"), Str("2"),
      Str("a"), Str("true"), Undef(), SortArrayOf(array), SortArrayOf(nullptr), SortObject(low), SortObject(high), SortPointer(16),
      SortPointer(32)};
  const size_t n = values.size();
  for (size_t i = 0; i < n; ++i) {
    const RValue* a = &values[i];
    EXPECT_EQ(DS_SortOrder(a, a), 0) << i;
    for (size_t j = 0; j < n; ++j) {
      const RValue* b = &values[j];
      const int ab = DS_SortOrder(a, b);
      // Asks for the exact negative, so two values that tie one way must also tie the other way.
      ASSERT_EQ(ab, -DS_SortOrder(b, a)) << i << " " << j;
      for (size_t k = 0; k < n; ++k) {
        const RValue* c = &values[k];
        // Checks the order over all triples of the 30 values. Using <= rather than < brings ties
        // in too, where a value equal to two others could otherwise pull them out of line.
        if (ab <= 0 && DS_SortOrder(b, c) <= 0) {
          ASSERT_LE(DS_SortOrder(a, c), 0) << i << " " << j << " " << k;
        }
      }
      const int forward = RValue_Compare(a, b, false, 1e-8);
      const int backward = RValue_Compare(b, a, false, 1e-8);
      // A pair counts as ordered only when the two directions give opposite answers of 1 and -1.
      // Any other pair of answers says nothing about order and is skipped.
      const bool ordered = (forward == -1 && backward == 1) || (forward == 1 && backward == -1);
      const uint32_t ka = RValue_Kind(a);
      const uint32_t kb = RValue_Kind(b);
      // Reading texts as numbers here would go round in a circle: "2" < 3 and 3 < "10" by number,
      // but "10" < "2" by text. No sort can satisfy all three, so these pairs need not agree.
      const bool numberAndText =
          (SortIsNumber(ka) && kb == VALUE_STRING) || (SortIsNumber(kb) && ka == VALUE_STRING);
      // The != is true when exactly one side is a ref; two refs are still held to the comparison's
      // order.
      const bool refAndNumber = SortIsNumber(ka) && SortIsNumber(kb) && (ka == VALUE_REF) != (kb == VALUE_REF);
      if (ordered && !numberAndText && !refAndNumber) {
        EXPECT_EQ(SortSign(ab), forward) << i << " " << j;
      }
    }
  }
  for (RValue& v : values) RValue_Free(&v);
}

// Through the builtins: undefined among numbers, numbers beside words.
TEST_F(DsSort, ListAndGridSortsOfMixedValues) {
  const Value list = Call("ds_list_create", {});
  Call("ds_list_add", {list.v, Undef(), Real(3), Real(1), Str("pear"), Real(2)});
  Call("ds_list_sort", {list.v, Bool(true)});
  std::vector<std::string> got;
  for (int i = 0; i < 5; ++i) got.push_back(SortDescribe(Call("ds_list_find_value", {list.v, Real(i)}).v));
  EXPECT_EQ(got, (std::vector<std::string>{"1.000000", "2.000000", "3.000000", "\"pear\"", "undefined"}));

  const Value grid = Call("ds_grid_create", {Real(2), Real(3)});
  const RValue keys[] = {Undef(), Str("pear"), Real(4)};
  for (int y = 0; y < 3; ++y) {
    Call("ds_grid_set", {grid.v, Real(0), Real(y), keys[y]});
    // Column 1 records each row's original number, so after sorting by column 0 it tells where
    // each row went.
    Call("ds_grid_set", {grid.v, Real(1), Real(y), Real(y)});
  }
  Call("ds_grid_sort", {grid.v, Real(0), Bool(true)});
  std::vector<double> tags;
  for (int y = 0; y < 3; ++y) tags.push_back(Call("ds_grid_get", {grid.v, Real(1), Real(y)}).Number());
  // 4 from row 2 comes first, then "pear" from row 1, then undefined from row 0. The tags could
  // not read 2, 1, 0 unless whole rows had moved with their keys.
  EXPECT_EQ(tags, (std::vector<double>{2, 1, 0}));
}
