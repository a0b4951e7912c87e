#include <algorithm>

#include "data_test_support.h"
#include "runtime/data/ds_list.h"
#include "runtime/builtins/method_builtins.h"
#include "runtime/data/ds_map.h"
#include "runtime/platform/random.h"
#include "runtime/script/array_access.h"

using namespace datatest;

namespace {

class DsList : public DataTest {
 protected:
  int32_t Create() { return Call("ds_list_create").Index(); }
  RValue L(int32_t index) { return Ref(kRefTagDsList, index); }
  CDS_List* Get(int32_t index) { return g_DsLists.Get(index); }
};

}  // namespace

TEST_F(DsList, SetExtendsWithZerosAndGrowsBySteps) {
  const int32_t l = Create();
  Call("ds_list_set", {L(l), Real(5), Str("x")});
  EXPECT_EQ(Call("ds_list_size", {L(l)}).Number(), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Call("ds_list_find_value", {L(l), Real(i)}).Number(), 0);
  EXPECT_EQ(Call("ds_list_set_post", {L(l), Real(7), Real(1)}).Number(), 0);
  EXPECT_EQ(Call("ds_list_set_post", {L(l), Real(7), Real(2)}).Number(), 1);
  EXPECT_EQ(Call("ds_list_set_pre", {L(l), Real(7), Real(3)}).Number(), 3);
  // Negative positions: a warning for ds_list_set, an error for its variants.
  CaptureConsole console;
  Call("ds_list_set", {L(l), Real(-2), Real(1)});
  EXPECT_NE(console.text.find("LIST " + std::to_string(l) + " index is negative (-2)"), std::string::npos);
  EXPECT_EQ(ErrorIn("ds_list_set_pre", {L(l), Real(-2), Real(1)}), "DS_LIST index is negative (-2)\n");
  EXPECT_EQ(ErrorIn("ds_list_replace", {L(l), Real(8), Real(1)}),
            "ds_list_replace :: Trying to access an out-of-bounds index [| 8]");
  // Growth: 16 slots first, then an eighth of the capacity (at least 16).
  const int32_t g = Create();
  for (int i = 0; i < 16; ++i) Call("ds_list_add", {L(g), Real(i)});
  EXPECT_EQ(Get(g)->capacity, 16);
  Call("ds_list_add", {L(g), Real(16)});
  EXPECT_EQ(Get(g)->capacity, 32);
  CDS_List big;
  ASSERT_TRUE(DS_GrowValues(&big.items, &big.capacity, 256));
  big.count = 256;
  RValue one = Real(1);
  big.Add(&one);
  EXPECT_EQ(big.capacity, 256 + 32);
  // One argument adds nothing.
  const int32_t before = Get(g)->count;
  Call("ds_list_add", {L(g)});
  EXPECT_EQ(Get(g)->count, before);
}

TEST_F(DsList, InsertDeleteFindAndSort) {
  const int32_t l = Create();
  Call("ds_list_add", {L(l), Real(3), Real(0.3), Str("b"), Str("a")});
  Call("ds_list_insert", {L(l), Real(4), Real(9)});   // at count: appends
  Call("ds_list_insert", {L(l), Real(9), Real(7)});   // beyond: nothing
  Call("ds_list_insert", {L(l), Real(-1), Real(7)});  // negative: nothing
  EXPECT_EQ(Call("ds_list_size", {L(l)}).Number(), 5);
  EXPECT_EQ(Call("ds_list_find_index", {L(l), Real(0.1 + 0.2)}).Number(), 1);  // within the epsilon
  EXPECT_EQ(Call("ds_list_find_index", {L(l), Str("3")}).Number(), 0);         // the string converts
  EXPECT_EQ(Call("ds_list_find_index", {L(l), Str("z")}).Number(), -1);
  Call("ds_set_precision", {Real(-0.5)});
  EXPECT_EQ(Call("ds_list_find_index", {L(l), Real(9.4)}).Number(), 4);
  Call("ds_set_precision", {Real(1e-8)});
  Call("ds_list_delete", {L(l), Real(0)});
  Call("ds_list_delete", {L(l), Real(40)});
  EXPECT_EQ(Get(l)->items[Get(l)->count].real, 0.0);  // the vacated slot
  // Sorting: numbers by value, strings by text, numbers before structs.
  const int32_t s = Create();
  Call("ds_list_add", {L(s), Real(5), Real(-1), Real(2)});
  Call("ds_list_sort", {L(s), Bool(true)});
  EXPECT_EQ(Call("ds_list_find_value", {L(s), Real(0)}).Number(), -1);
  EXPECT_EQ(Call("ds_list_find_value", {L(s), Real(2)}).Number(), 5);
  Call("ds_list_sort", {L(s), Bool(false)});
  EXPECT_EQ(Call("ds_list_find_value", {L(s), Real(0)}).Number(), 5);
  EXPECT_EQ(Call("ds_list_find_value", {L(s), Real(3)}).Kind(), VALUE_UNDEFINED);
  const int32_t words = Create();
  Call("ds_list_add", {L(words), Str("pear"), Str("apple"), Str("fig")});
  Call("ds_list_sort", {L(words), Bool(true)});
  EXPECT_EQ(Call("ds_list_find_value", {L(words), Real(0)}).Text(), "apple");
  EXPECT_EQ(Call("ds_list_find_value", {L(words), Real(2)}).Text(), "pear");
  QkObjectBase* object = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  RValue st;
  st.obj = object;
  st.flags = 0;
  st.kind = VALUE_OBJECT;
  const int32_t mixed = Create();
  Get(mixed)->Add(&st);
  RValue three = Real(3);
  Get(mixed)->Add(&three);
  Call("ds_list_sort", {L(mixed), Bool(true)});
  EXPECT_EQ(Call("ds_list_find_value", {L(mixed), Real(0)}).Number(), 3);
}

TEST_F(DsList, ShuffleIsAPermutationFixedByTheSeed) {
  const int32_t l = Create();
  for (int i = 0; i < 20; ++i) Call("ds_list_add", {L(l), Real(i)});
  auto order = [&] {
    std::vector<double> v;
    for (int i = 0; i < 20; ++i) v.push_back(Call("ds_list_find_value", {L(l), Real(i)}).Number());
    return v;
  };
  const std::vector<double> start = order();
  Random_SetSeed(42);
  Call("ds_list_shuffle", {L(l)});
  const std::vector<double> first = order();
  EXPECT_NE(first, start);
  std::vector<double> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, start);
  // The same seed from the same order gives the same permutation.
  Call("ds_list_sort", {L(l), Bool(true)});
  Random_SetSeed(42);
  Call("ds_list_shuffle", {L(l)});
  EXPECT_EQ(order(), first);
  const int32_t single = Create();
  Call("ds_list_add", {L(single), Str("only")});
  Call("ds_list_shuffle", {L(single)});
  EXPECT_EQ(Call("ds_list_find_value", {L(single), Real(0)}).Text(), "only");
}

// Marked values own their nested structures: destroying or clearing the outer
// one destroys them once, copies share them, and cycles stop.
TEST_F(DsList, NestedStructuresAreFreedOnce) {
  const int32_t outer = Create();
  const int32_t inner = Create();
  const int32_t map = Call("ds_map_create").Index();
  Call("ds_list_add", {L(outer), Real(inner), Real(map), Real(99)});
  EXPECT_EQ(Call("ds_list_mark_as_list", {L(outer), Real(0)}).Number(), inner);
  EXPECT_EQ(Call("ds_list_mark_as_map", {L(outer), Real(1)}).Number(), map);
  EXPECT_EQ(Call("ds_list_mark_as_map", {L(outer), Real(2)}).Number(), 99);  // a stale index: skipped later
  EXPECT_EQ(Call("ds_list_mark_as_map", {L(outer), Real(3)}).Number(), -1);
  EXPECT_TRUE(Call("ds_list_is_map", {L(outer), Real(1)}).Number());
  EXPECT_FALSE(Call("ds_list_is_map", {L(outer), Real(0)}).Number());
  EXPECT_EQ(Call("ds_list_is_list", {L(outer), Real(5)}).Kind(), VALUE_UNDEFINED);
  Value plain = Call("ds_list_find_value", {L(outer), Real(1)});
  EXPECT_EQ(plain->kind, uint32_t(VALUE_REAL));  // no marks on what scripts get
  // A copy names the same nested structures.
  const int32_t copy = Create();
  Call("ds_list_copy", {L(copy), L(outer)});
  EXPECT_TRUE(Call("ds_list_is_list", {L(copy), Real(0)}).Number());
  Call("ds_list_destroy", {L(copy)});
  EXPECT_EQ(g_DsLists.Get(inner), nullptr);
  EXPECT_EQ(g_DsMaps.Get(map), nullptr);
  // The original's destruction skips them now that their slots are empty.
  Call("ds_list_destroy", {L(outer)});
  EXPECT_EQ(g_DsLists.Get(outer), nullptr);
  EXPECT_EQ(ErrorIn("ds_list_destroy", {L(outer)}), "");  // an already destroyed list is ignored

  // A list marked inside itself, and two lists inside each other.
  const int32_t self = Create();
  Call("ds_list_add", {L(self), Real(self)});
  Call("ds_list_mark_as_list", {L(self), Real(0)});
  Call("ds_list_clear", {L(self)});
  ASSERT_NE(g_DsLists.Get(self), nullptr);  // clearing does not destroy the list itself
  EXPECT_EQ(Call("ds_list_size", {L(self)}).Number(), 0);
  const int32_t a = Create();
  const int32_t b = Create();
  Call("ds_list_add", {L(a), Real(b)});
  Call("ds_list_mark_as_list", {L(a), Real(0)});
  Call("ds_list_add", {L(b), Real(a)});
  Call("ds_list_mark_as_list", {L(b), Real(0)});
  Call("ds_list_destroy", {L(a)});
  EXPECT_EQ(g_DsLists.Get(a), nullptr);
  EXPECT_EQ(g_DsLists.Get(b), nullptr);
}

TEST_F(DsList, HandlesAreCheckedByKindAndTable) {
  const int32_t l = Create();
  const int32_t m = Call("ds_map_create").Index();
  EXPECT_EQ(ErrorIn("ds_list_size", {Ref(kRefTagDsMap, m)}), "ds_list_size argument 1 incorrect type (ds_map) expecting a ds_list");
  EXPECT_EQ(ErrorIn("ds_map_size", {Ref(kRefTagDsList, l)}), "ds_map_size argument 1 incorrect type (ds_list) expecting a ds_map");
  EXPECT_EQ(ErrorIn("ds_list_size", {Real(5)}).rfind("ds_list_size argument 1 invalid reference to (ds_list) - requested 5 max is ", 0), 0u);
  EXPECT_EQ(ErrorIn("ds_list_size", {Undef()}), "ds_list_size argument 1 incorrect type (undefined) expecting a ds_list");
  const int32_t stack = Call("ds_stack_create").Index();
  Call("ds_stack_destroy", {Real(stack)});
  EXPECT_EQ(ErrorIn("ds_stack_destroy", {Real(stack)})
                .rfind("ds_stack_destroy argument 1 invalid reference to (ds_stack) - requested " +
                           std::to_string(stack) + " max is ",
                       0),
            0u);
  // ds_exists never raises.
  const struct {
    RValue handle;
    int type;
    bool exists;
  } rows[] = {
      {Real(l), DS_TYPE_LIST, true},        {Ref(kRefTagDsList, l), DS_TYPE_LIST, true},
      {Ref(kRefTagDsList, l), DS_TYPE_MAP, false}, {Undef(), DS_TYPE_LIST, false},
      {Real(l), 7, false},                  {Real(-1), DS_TYPE_LIST, false},
      {Real(stack), DS_TYPE_STACK, false},  {Real(m), DS_TYPE_MAP, true},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(Call("ds_exists", {r.handle, Real(r.type)}).Number(), r.exists ? 1 : 0); }), "");
  }
  EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(Call("ds_exists", {Str("nope"), Real(DS_TYPE_LIST)}).Number(), 0); }), "");
  // Slots: a freed index is taken again, then new ones append.
  Call("ds_list_destroy", {Real(l)});
  EXPECT_EQ(Create(), l);
  EXPECT_EQ(Create(), l + 1);
}

// A slot handed out for a list is taken at once: two calls before either
// caller fills its list get two lists.
TEST_F(DsList, ANewListIndexIsReservedAtOnce) {
  const int32_t first = DS_NewListIndex();
  const int32_t second = DS_NewListIndex();
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_NE(first, second);
  ASSERT_NE(g_DsLists.Get(first), nullptr);
  ASSERT_NE(g_DsLists.Get(second), nullptr);
  EXPECT_NE(g_DsLists.Get(first), g_DsLists.Get(second));
  EXPECT_EQ(Call("ds_list_size", {L(first)}).Number(), 0);
  const int32_t created = Create();
  EXPECT_NE(created, first);
  EXPECT_NE(created, second);
}

// What other areas ask of the tables (handle checks in text formatting and the
// JSON reader): a structure is valid while it lives, under its own kind only.
TEST_F(DsList, OtherAreasSeeStructuresWhileTheyLive) {
  const struct {
    const char* create;
    const char* destroy;
    int32_t tag;
  } kinds[] = {
      {"ds_map_create", "ds_map_destroy", kRefTagDsMap},
      {"ds_list_create", "ds_list_destroy", kRefTagDsList},
      {"ds_stack_create", "ds_stack_destroy", kRefTagDsStack},
      {"ds_queue_create", "ds_queue_destroy", kRefTagDsQueue},
      {"ds_priority_create", "ds_priority_destroy", kRefTagDsPriority},
  };
  for (const auto& k : kinds) {
    const int32_t i = Call(k.create).Index();
    EXPECT_TRUE(Ref_IsValid(uint32_t(k.tag), i)) << k.create;
    EXPECT_FALSE(Ref_IsValid(uint32_t(k.tag), i + 1)) << k.create;
    Call(k.destroy, {Real(i)});
    EXPECT_FALSE(Ref_IsValid(uint32_t(k.tag), i)) << k.destroy;
  }
  const int32_t grid = Call("ds_grid_create", {Real(2), Real(2)}).Index();
  EXPECT_TRUE(Ref_IsValid(uint32_t(kRefTagDsGrid), grid));
  EXPECT_FALSE(Ref_IsValid(uint32_t(kRefTagDsMap), grid));
  // Buffers are checked against the table's slot count.
  const int32_t b = Buffer_Create(8, BUFFER_FIXED, 1);
  EXPECT_TRUE(Ref_IsValid(uint32_t(kRefTagBuffer), b));
  EXPECT_FALSE(Ref_IsValid(uint32_t(kRefTagBuffer), Buffer_Capacity()));
}

TEST_F(DsList, ArraysStoredInListsStayAlive) {
  const int32_t l = Create();
  RValue a;
  RValue_SetUndefined(&a);
  RValue element = Str("kept");
  RValue_SetIndexed(&a, &element, nullptr, 0);
  RValue_Free(&element);
  Get(l)->Add(&a);
  RValue_Free(&a);
  ASSERT_NE(Get(l)->gcProxy, nullptr);
  GC_Collect(4);
  GC_Collect(4);
  const RValue* stored = Get(l)->GetItem(0);
  ASSERT_EQ(RValue_Kind(stored), VALUE_ARRAY);
  EXPECT_STREQ(stored->arr->items[0].str->text, "kept");
  // Clearing detaches the proxy: nothing keeps it from being collected.
  Call("ds_list_clear", {L(l)});
  EXPECT_EQ(Get(l)->gcProxy, nullptr);
}
