/*
 * Drives RValue_CopyNew, RValue_Assign and RValue_Free and checks what they leave behind:
 * reference counts, payloads, owner markers and the garbage collector's remembered sets. Small
 * builders fill values in directly, so a test knows which references were counted and which were
 * not. Several tests depend on process-wide state, namely the copy-on-write switch, the array
 * owner token, the stack of barrier owners and the dropped-reference hint, and set it back or
 * balance it before they end. Where a table of steps runs on shared values, each row starts from
 * the state the previous one left, so rows cannot be reordered or removed alone.
 */
#include "runtime/value/rvalue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "runtime/platform/memory_manager.h"
#include "runtime/script/array_access.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/gc.h"
#include "script/script_test_support.h"

using script_test::Real;

namespace {

RValue Undefined() {
  RValue v;
  RValue_SetUndefined(&v);
  return v;
}
RValue String(const char* text) {
  RValue v;
  RValue_SetString(&v, text);
  return v;
}
// Stores the pointer without raising the array's count, so the value stands for the reference
// ArrayRef_Create already gave. The tests end that one through array->owner->Release, not
// RValue_Free.
RValue Array(ArrayRef* a) {
  RValue v;
  v.arr = a;
  v.flags = 0;
  v.kind = VALUE_ARRAY;
  return v;
}
// Takes no reference. The kind parameter lets a test put the same object behind another kind, such
// as an accessor, and a null object is accepted.
RValue Object(QkObjectBase* o, uint32_t kind = VALUE_OBJECT) {
  RValue v;
  v.obj = o;
  v.flags = 0;
  v.kind = kind;
  return v;
}

// Sets the global switch for one scope. The destructor puts the old value back even when a failed
// ASSERT leaves the test early, so later tests see the setting they expect.
class CopyOnWrite {
 public:
  explicit CopyOnWrite(bool on) : saved_(g_ArrayCopyOnWrite) { g_ArrayCopyOnWrite = on; }
  ~CopyOnWrite() { g_ArrayCopyOnWrite = saved_; }

 private:
  bool saved_;
};

TEST(RValue, ReferenceTestCoversExactlyStringsArraysAndObjects) {
  struct Case {
    uint32_t kindWord;
    bool holdsRef;
  };
  const Case cases[] = {
      {VALUE_REAL, false},     {VALUE_STRING, true},      {VALUE_ARRAY, true},  {VALUE_PTR, false},
      {VALUE_VEC3, false},     {VALUE_UNDEFINED, false},  {VALUE_OBJECT, true}, {VALUE_INT32, false},
      {VALUE_VEC4, false},     {VALUE_VEC44, false},      {VALUE_INT64, false}, {VALUE_ACCESSOR, false},
      {VALUE_NULL, false},     {VALUE_BOOL, false},       {VALUE_ITERATOR, false}, {VALUE_REF, false},
      {VALUE_UNSET, false},    {0x01000001, true},  // bits above the kind do not change the test
  };
  for (const Case& c : cases) EXPECT_EQ(RValue_KindHoldsRef(c.kindWord), c.holdsRef) << c.kindWord;
  static_assert(sizeof(RValue) == 16);
}

// A string's count after each step of a sequence of copies, assignments and frees.
TEST(RValue, StringCountsStepByStep) {
  RValue a = String("shared");
  // Kept separately because RValue_Free nulls the payload of the value it frees, while the count
  // must stay readable after every step.
  RefString* record = a.str;
  RValue b, c = Real(1), d = Undefined();
  struct Step {
    const char* what;
    std::function<void()> run;
    int count;
  };
  // The count starts at 1, held by a. Replacing a reference with one to the same record must come
  // out even: c over itself stays at 3, and a over b stays at 4.
  const Step steps[] = {
      {"copy into fresh b", [&] { RValue_CopyNew(&b, &a); }, 2},
      {"assign a over number c", [&] { RValue_Assign(&c, &a); }, 3},
      {"assign c to itself", [&] { RValue_Assign(&c, &c); }, 3},
      {"assign b over undefined d", [&] { RValue_Assign(&d, &b); }, 4},
      {"assign a over b (same record)", [&] { RValue_Assign(&b, &a); }, 4},
      {"free b", [&] { RValue_Free(&b); }, 3},
      {"number over c", [&] { RValue n = Real(2); RValue_Assign(&c, &n); }, 2},
      {"undefined over d", [&] { RValue u = Undefined(); RValue_Assign(&d, &u); }, 1},
  };
  for (const Step& step : steps) {
    step.run();
    EXPECT_EQ(record->refcount, step.count) << step.what;
  }
  EXPECT_EQ(b.str, nullptr) << "freeing a string nulls its payload";
  EXPECT_EQ(b.kind, VALUE_STRING) << "freeing keeps the kind";
  EXPECT_STREQ(a.str->text, "shared");
  RValue_Free(&a);  // the last reference: ASan reports a leak otherwise
}

TEST(RValue, ConstantStringSurvivesCopiesAndFrees) {
  static const char kText[] = "literal";
  RValue constant;
  // The record points at kText itself, not at a copy, and carries a negative size. A length
  // therefore has to be read through RefString_Length, which gives 7 here.
  RValue_SetConstString(&constant, kText);
  EXPECT_LT(constant.str->size, 0);
  EXPECT_EQ(RefString_Length(constant.str), 7);
  RValue x, y;
  RValue_CopyNew(&x, &constant);
  RValue_CopyNew(&y, &x);
  EXPECT_EQ(constant.str->refcount, 3);
  RValue_Free(&x);
  RValue_Free(&y);
  EXPECT_EQ(constant.str->refcount, 1);
  EXPECT_EQ(constant.str->text, kText);
  // The record is the compiled code's to keep; the test releases it as a program end would.
  RValue_Free(&constant);
}

TEST(RValue, EmptyStringRecordAndNullPayload) {
  RValue e;
  // Null text still yields a counted record, with null text and size 0, so copying it raises the
  // count from 1 to 2 as for any other string.
  RValue_SetString(&e, nullptr);
  EXPECT_EQ(e.str->text, nullptr);
  EXPECT_EQ(e.str->size, 0);
  RValue copy;
  RValue_CopyNew(&copy, &e);
  EXPECT_EQ(e.str->refcount, 2);
  RValue_Free(&copy);
  RValue_Free(&e);
  // A string value with a null record is legal and skipped.
  RValue none;
  none.str = nullptr;
  none.flags = 0;
  none.kind = VALUE_STRING;
  RValue target;
  RValue_CopyNew(&target, &none);
  RValue_Free(&target);
  RValue_Free(&none);
  EXPECT_EQ(target.str, nullptr);
}

TEST(RValue, ArrayCopyOnWriteCountsStepByStep) {
  CopyOnWrite on(true);
  void* savedToken = g_ArrayOwnerToken;
  int frameA = 0, frameB = 0;
  g_ArrayOwnerToken = nullptr;
  ArrayRef* array = ArrayRef_Create();
  RValue held = Array(array);
  RValue x, y = Real(0);
  struct Step {
    const char* what;
    std::function<void()> run;
    int count;
    void* marker;
  };
  // The marker is set once: the free that brings the count from 2 to 1 under frame A records A.
  // Later copies and frees run under frame B and leave A in place, so the marker does not simply
  // follow the current token.
  const Step steps[] = {
      {"new array", [] {}, 1, nullptr},
      {"copy with no token keeps marker null", [&] { RValue_CopyNew(&x, &held); }, 2, nullptr},
      {"free under frame A marks A", [&] { g_ArrayOwnerToken = &frameA; RValue_Free(&x); }, 1, &frameA},
      {"copy under frame B keeps A", [&] { g_ArrayOwnerToken = &frameB; RValue_CopyNew(&x, &held); }, 2, &frameA},
      {"assign over number", [&] { RValue_Assign(&y, &held); }, 3, &frameA},
      {"assign to itself", [&] { RValue_Assign(&y, &y); }, 3, &frameA},
      {"string over y", [&] { RValue s = String("s"); RValue_Assign(&y, &s); RValue_Free(&s); }, 2, &frameA},
      {"free x", [&] { RValue_Free(&x); }, 1, &frameA},
  };
  for (const Step& step : steps) {
    step.run();
    EXPECT_EQ(ArrayRef_GetCount(array), step.count) << step.what;
    EXPECT_EQ(ArrayRef_GetOwnerMarker(array), step.marker) << step.what;
  }
  EXPECT_EQ(x.arr, array) << "freeing an array value leaves the payload";
  // By now y holds the string "s", not the array, and this drops that string's last reference.
  RValue_Free(&y);
  g_ArrayOwnerToken = savedToken;
  array->owner->Release(false);
}

TEST(RValue, ArrayCountsStayZeroWithCopyOnWriteOff) {
  CopyOnWrite off(false);
  int frame = 0;
  void* savedToken = g_ArrayOwnerToken;
  g_ArrayOwnerToken = &frame;
  ArrayRef* array = ArrayRef_Create();
  RValue held = Array(array), x, y = Real(0);
  QkObjectBase* owner = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  // Generation 1 makes the owner older than the newly created array holder, which is the age gap
  // the write barrier acts on. The barrier has to run even though the array's count stays 0 in
  // this mode.
  owner->m_generation = 1;
  GC_PushOwner(owner);
  RValue_CopyNew(&x, &held);
  GC_PopOwners(1);
  EXPECT_TRUE(g_GCGenerations[0].remembered->Contains(array->owner))
      << "the holder is still reachable through the copy";
  RValue_Assign(&y, &held);
  RValue_Free(&x);
  RValue_Free(&y);
  EXPECT_EQ(ArrayRef_GetCount(array), 0);
  EXPECT_EQ(ArrayRef_GetOwnerMarker(array), nullptr);
  EXPECT_EQ(ArrayRef_IncCount(array), 0);
  g_ArrayOwnerToken = savedToken;
  array->owner->Release(false);
  owner->Release(false);
}

TEST(RValue, CopiesApplyTheWriteBarrierWithTheTopOwner) {
  CopyOnWrite on(true);
  // An owner older than what is stored in it: the barrier remembers the stored
  // object in its generation's set and the owner in the sets in between.
  QkObjectBase* owner = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  QkObjectBase* stored = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  ArrayRef* array = ArrayRef_Create();
  // With the owner in generation 2 and the stored object in generation 0, the object is expected
  // in set 0 and the owner in set 1.
  owner->m_generation = 2;
  struct Case {
    const char* what;
    RValue value;
    QkObjectBase* expectedStored;
  };
  const Case cases[] = {
      {"struct", Object(stored), stored},
      {"array", Array(array), array->owner},
  };
  for (const Case& c : cases) {
    // Clears what the previous row recorded for the owner; otherwise the check on set 1 could pass
    // without the barrier having run for this row.
    GC_ForgetRemembered(owner);
    GC_PushOwner(owner);
    RValue copy;
    RValue_CopyNew(&copy, &c.value);
    GC_PopOwners(1);
    EXPECT_TRUE(g_GCGenerations[0].remembered->Contains(c.expectedStored)) << c.what;
    EXPECT_NE(c.expectedStored->m_flags & OBJECT_FLAG_REMEMBERED, 0u) << c.what;
    EXPECT_TRUE(g_GCGenerations[1].remembered->Contains(owner)) << c.what;
    RValue_Free(&copy);
    GC_ForgetRemembered(c.expectedStored);
  }
  // Accessors are neither counted nor barriered; a null object is skipped.
  GC_ForgetRemembered(owner);
  GC_PushOwner(owner);
  RValue accessor = Object(stored, VALUE_ACCESSOR), nullObject = Object(nullptr), copy;
  RValue_CopyNew(&copy, &accessor);
  // Overwriting copy without freeing it loses nothing, because the accessor it holds was never
  // counted.
  RValue_CopyNew(&copy, &nullObject);
  GC_PopOwners(1);
  EXPECT_FALSE(g_GCGenerations[0].remembered->Contains(stored));
  EXPECT_FALSE(g_GCGenerations[1].remembered->Contains(owner));
  EXPECT_EQ(GC_TopOwner(), nullptr);
  array->owner->Release(false);
  owner->Release(false);
  stored->Release(false);
}

TEST(RValue, UndefinedOverAReferenceNotesTheDroppedObject) {
  CopyOnWrite on(true);
  QkObjectBase* object = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  ArrayRef* array = ArrayRef_Create();
  // The two generations differ from each other and from -1, so the hint shows which object was
  // dropped, or that none was noted.
  object->m_generation = 3;
  array->owner->m_generation = 2;
  struct Case {
    const char* what;
    RValue old;
    RValue incoming;
    int32_t hint;
  };
  // Only undefined written over a live reference sets the hint; a number over the same struct
  // leaves -1. An accessor counts here as well, giving 3, although RValue_KindHoldsRef is false
  // for that kind.
  const Case cases[] = {
      {"undefined over struct", Object(object), Undefined(), 3},
      {"number over struct", Object(object), Real(1), -1},
      {"undefined over accessor", Object(object, VALUE_ACCESSOR), Undefined(), 3},
      {"undefined over array", Array(array), Undefined(), 2},
      {"undefined over null array", Array(nullptr), Undefined(), -1},
      {"undefined over number", Real(4), Undefined(), -1},
  };
  for (const Case& c : cases) {
    g_GCDroppedRefHint = -1;
    RValue slot;
    // The slot takes its own reference, so the assignment below drops that one and the array's
    // original reference lasts until the end of the test.
    RValue_CopyNew(&slot, &c.old);
    RValue_Assign(&slot, &c.incoming);
    EXPECT_EQ(g_GCDroppedRefHint, c.hint) << c.what;
    EXPECT_EQ(slot.kind, c.incoming.kind) << c.what;
  }
  g_GCDroppedRefHint = -1;
  array->owner->Release(false);
  object->Release(false);
}

// Counts destructions through a pointer to the test's own counter, which can still be read once
// the object is gone.
class Tracked : public IValueOwned {
 public:
  explicit Tracked(int* deaths) : deaths_(deaths) {}
  ~Tracked() override { ++*deaths_; }

 private:
  int* deaths_;
};

TEST(RValue, OwnedPointerDiesWithItsValueOnly) {
  int deaths = 0;
  Tracked* pointee = new Tracked(&deaths);
  RValue borrowed;
  borrowed.ptr = pointee;
  borrowed.flags = 0;
  borrowed.kind = VALUE_PTR;
  RValue_Free(&borrowed);
  EXPECT_EQ(deaths, 0);
  // A plain struct copy: both values now name the same pointee, and only the flag set next makes
  // this one responsible for deleting it.
  RValue owned = borrowed;
  owned.flags = PTR_FLAG_OWNED;
  RValue number = Real(1);
  RValue_Assign(&owned, &number);  // a plain overwrite does not free the pointee
  EXPECT_EQ(deaths, 0);
  // The overwrite replaced the pointer but left the pointee alive, so it is put back by hand for
  // the final free to delete it exactly once.
  owned.ptr = pointee;
  owned.flags = PTR_FLAG_OWNED;
  owned.kind = VALUE_PTR;
  RValue_Free(&owned);
  EXPECT_EQ(deaths, 1);
}

TEST(RValue, ArgumentBlockCopiesPassedAndFillsUndefined) {
  RValue text = String("arg");
  RValue* passed[1] = {&text};
  ScriptArgBlock block;
  ScriptArgBlock_Init(&block, 1, 3, passed);
  ASSERT_EQ(block.count, 3);
  // The values lie directly after the pointer table in the same allocation. With three arguments
  // they start at args + 3, and args[i] points to values[i].
  RValue* values = reinterpret_cast<RValue*>(block.args + 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(block.args[i], &values[i]);
  EXPECT_EQ(block.args[0]->kind, VALUE_STRING);
  EXPECT_EQ(block.args[0]->str, text.str);
  EXPECT_EQ(text.str->refcount, 2);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(block.args[i]->kind, VALUE_UNDEFINED);
    EXPECT_EQ(block.args[i]->bits, 0u);
    EXPECT_EQ(block.args[i]->flags, 0u);
  }
  // The block holds a counted copy of the string, and Memory_Free releases only the storage.
  // Without this call first, the count would stay at 2.
  RValue_Free(block.args[0]);
  Memory_Free(block.args);
  EXPECT_EQ(text.str->refcount, 1);
  RValue_Free(&text);

  ScriptArgBlock empty;
  ScriptArgBlock_Init(&empty, 0, 0, nullptr);
  EXPECT_EQ(empty.count, 0);
}

TEST(RValue, ArrayHolderReleasesItsElements) {
  CopyOnWrite on(true);
  ArrayRef* array = ArrayRef_Create();
  RValue text = String("element");
  array->items = static_cast<RValue*>(Memory_Alloc(2 * sizeof(RValue)));
  array->capacity = 2;
  array->length = 2;
  // The slot is raw memory, so it needs CopyNew: RValue_Assign would treat the leftover bytes as
  // an old value to release.
  RValue_CopyNew(&array->items[0], &text);
  RValue_SetReal(&array->items[1], 5);
  EXPECT_EQ(text.str->refcount, 2);
  // Releasing the holder also frees the elements, which takes the string's count from 2 back to 1.
  array->owner->Release(false);
  EXPECT_EQ(text.str->refcount, 1);
  RValue_Free(&text);
}

}  // namespace
