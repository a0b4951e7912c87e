/*
 * Exercises the object behind script structs, from the map that leads from a variable id to its
 * slot, through member setters and prototype reads, to release, pooling and garbage collector
 * bookkeeping. The map stores pointers to slots, so many checks compare addresses: a slot must
 * stay where it is while entries move around it. Tests on the fixture leave their structs to its
 * teardown, while the plain tests at the end release their objects by hand. Pools, counters and
 * the epoch are global, so tests that rely on them empty, save or compare them before and after.
 */
#include "runtime/value/qk_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <random>
#include <unordered_map>
#include <vector>

#include "runtime/platform/memory_manager.h"
#include "runtime/run/frame.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/code_error.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/gc.h"

namespace {

// A plain struct, released at the end of the test.
class StructFixture : public testing::Test {
 protected:
  // The returned pointer stays owned by the fixture, which releases it once in TearDown. A test
  // must not release it as well. Objects made by other means can be handed over by adding them to
  // the same list.
  QkObjectBase* NewStruct() {
    QkObjectBase* o = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Struct_Init(o);
    made_.push_back(o);
    return o;
  }
  void TearDown() override {
    for (QkObjectBase* o : made_) o->Release(false);
  }
  std::vector<QkObjectBase*> made_;
};

using VariableMapTest = StructFixture;

TEST_F(VariableMapTest, SixthVariableGrowsTheMapAndSlotsStayPut) {
  QkObjectBase* o = NewStruct();
  std::vector<RValue*> slots;
  for (int32_t id = 100; id < 105; ++id) slots.push_back(o->GetOwnSlot(id));
  // Growth is decided before an entry is added, by comparing the current count with the threshold.
  // The fifth id finds 4 used, which is not above 4, and goes in at capacity 8. The sixth finds 5
  // used, so the map first doubles to 16 with a threshold of 9.
  EXPECT_EQ(o->m_variables->capacity, 8);
  EXPECT_EQ(o->m_variables->used, 5);
  EXPECT_EQ(o->m_variables->growThreshold, 4);
  RValue* sixth = o->GetOwnSlot(105);
  EXPECT_EQ(o->m_variables->capacity, 16);
  EXPECT_EQ(o->m_variables->growThreshold, 9);
  EXPECT_EQ(o->m_variables->used, 6);
  // Growing replaces the block of entries but not the slots they point to, so pointers a caller
  // took earlier stay valid.
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(o->FindSlot(100 + i), slots[size_t(i)]);
  EXPECT_EQ(o->FindSlot(105), sixth);
}

// A full map that cannot grow takes no new variable: no slot is handed out
// that the map does not hold, so reads of the variable take none from the pool.
TEST_F(VariableMapTest, AFullMapThatCannotGrowHandsOutNoSlot) {
  // The flag is global, so its old value is kept and put back at the end.
  const bool swallow = g_CodeErrorSwallow;
  g_CodeErrorSwallow = true;  // the failed growths are reported as errors
  QkObjectBase* o = NewStruct();
  for (int32_t id = 100; id < 105; ++id) ASSERT_NE(o->GetOwnSlot(id), nullptr);
  for (int32_t id = 105; id < 108; ++id) {
    // Set again before each call, so that the attempt to grow fails every time. Ids 105 to 107
    // still succeed, because the old block has three entries left after the first five.
    MemoryManager::FailAllocation(0);
    EXPECT_NE(o->GetOwnSlot(id), nullptr) << id;  // free entries of the old block
  }
  ASSERT_EQ(o->m_variables->capacity, 8);
  ASSERT_EQ(o->m_variables->used, 8);
  MemoryManager::FailAllocation(0);
  // With 8 of 8 entries taken and growth failing there is no room, so the answer is null. Callers
  // of GetOwnSlot must allow for that.
  EXPECT_EQ(o->GetOwnSlot(108), nullptr);
  // Taken after the first refusal and compared after three more. A slot drawn from the pool before
  // the map was found full, and then lost, would show as a falling free count or a growing
  // reserve.
  const int64_t freeBefore = GCSlots_FreeCount();
  const int64_t reserveBefore = GCSlots_ReserveBytes();
  for (int attempt = 0; attempt < 3; ++attempt) {
    MemoryManager::FailAllocation(0);
    EXPECT_EQ(o->GetOwnSlot(108), nullptr) << attempt;
    EXPECT_EQ(GCSlots_FreeCount(), freeBefore) << attempt;
    EXPECT_EQ(GCSlots_ReserveBytes(), reserveBefore) << attempt;
  }
  // Lifts the forced failure. The same id now goes in, as the ninth entry, which shows that the
  // refusals left the map usable.
  MemoryManager::FailAllocation(-1);
  EXPECT_NE(o->GetOwnSlot(108), nullptr);
  EXPECT_EQ(o->m_variables->used, 9);
  g_CodeErrorSwallow = swallow;
}

// Ids chosen to collide (equal modulo the capacity) and to wrap past the end.
TEST_F(VariableMapTest, SetGetAndGrowthAgainstAReferenceMap) {
  // The sets differ in what they stress: collisions, wrapping, plain growth and large ids. The
  // third holds 17 ids, more than a map of capacity 16 has entries, so it must grow beyond that
  // size as well as from 8 to 16.
  const std::vector<std::vector<int32_t>> idSets = {
      {7, 15, 23, 31, 39, 47, 55, 63, 71},   // one home index at capacity 8 and 16
      {6, 14, 22, 30, 5, 13, 21},             // runs that wrap around the end
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
      {100000, 100001, 100002, 9999, 2147483646},
  };
  for (const auto& ids : idSets) {
    QkObjectBase* o = NewStruct();
    std::unordered_map<int32_t, RValue*> reference;
    for (int32_t id : ids) {
      RValue* slot = o->GetOwnSlot(id);
      RValue_SetReal(slot, id);
      reference[id] = slot;
      // Looks up each id stored so far after every insertion, not just at the end, so a failure
      // points at the very step that lost an entry or moved a slot.
      for (const auto& [known, knownSlot] : reference) ASSERT_EQ(o->FindSlot(known), knownSlot) << known;
    }
    EXPECT_EQ(o->m_variables->used, int32_t(ids.size()));
    for (int32_t absent : {1000, 64, 2147483645}) {
      // Guards against an id that is in the set after all, so the list of absent ids can stay the
      // same for every set.
      if (!reference.count(absent)) {
        EXPECT_EQ(o->FindSlot(absent), nullptr) << absent;
      }
    }
    // Asking again for an existing id gives the same slot and adds nothing.
    EXPECT_EQ(o->GetOwnSlot(ids[0]), reference[ids[0]]);
    EXPECT_EQ(o->m_variables->used, int32_t(ids.size()));
  }
}

TEST_F(VariableMapTest, RandomIdsRoundTrip) {
  // A fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 random(7);
  QkObjectBase* o = NewStruct();
  std::unordered_map<int32_t, RValue*> reference;
  for (int i = 0; i < 5000; ++i) {
    int32_t id = int32_t(random() % 20000);
    RValue* slot = o->GetOwnSlot(id);
    // 5000 draws from 20000 ids will repeat some. A repeated id must give the slot it got the
    // first time, and the final count must equal the number of distinct ids.
    if (reference.count(id)) {
      ASSERT_EQ(slot, reference[id]);
    }
    reference[id] = slot;
  }
  EXPECT_EQ(o->m_variables->used, int32_t(reference.size()));
  // One above the threshold is allowed, because the check comes before the entry is added: at
  // capacity 8 with threshold 4 the map may hold 5.
  EXPECT_LE(o->m_variables->used, o->m_variables->growThreshold + 1);
  for (const auto& [id, slot] : reference) ASSERT_EQ(o->FindSlot(id), slot);
  // These ids lie just past the range drawn from, so none was stored. Each lookup has to end with
  // null even though the map is well filled.
  for (int32_t id = 20000; id < 21000; ++id) ASSERT_EQ(o->FindSlot(id), nullptr);
}

// Removal moves later entries of a run back: every other id stays found, in
// colliding runs, runs wrapping past the end and after random churn.
TEST_F(VariableMapTest, RemovedEntriesLeaveTheOthersFound) {
  const std::vector<std::vector<int32_t>> idSets = {
      {7, 15, 23, 31, 39, 47, 55, 63, 71},
      {6, 14, 22, 30, 5, 13, 21},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
  };
  std::mt19937 random(11);
  for (const auto& ids : idSets) {
    for (size_t first = 0; first < ids.size(); ++first) {
      QkObjectBase* o = NewStruct();
      std::unordered_map<int32_t, RValue*> reference;
      for (int32_t id : ids) reference[id] = o->GetOwnSlot(id);
      // Remove every id once, starting at a different one each time.
      for (size_t k = 0; k < ids.size(); ++k) {
        // Walks the set as a ring. For the second set with first equal to 2 the order of removal
        // is 22, 30, 5, 13, 21, 6, 14, so each id gets its turn as the first one taken out of a
        // full run.
        const int32_t gone = ids[(first + k) % ids.size()];
        EXPECT_TRUE(o->RemoveSlot(gone));
        // A second removal must report false and change nothing; otherwise the count checked below
        // would drop twice.
        EXPECT_FALSE(o->RemoveSlot(gone));
        reference.erase(gone);
        ASSERT_EQ(o->FindSlot(gone), nullptr) << gone;
        for (const auto& [id, slot] : reference) ASSERT_EQ(o->FindSlot(id), slot) << id << " after " << gone;
        ASSERT_EQ(o->m_variables->used, int32_t(reference.size()));
      }
    }
  }
  QkObjectBase* o = NewStruct();
  std::unordered_map<int32_t, RValue*> reference;
  for (int i = 0; i < 4000; ++i) {
    const int32_t id = int32_t(random() % 300);
    if (random() % 3 == 0) {
      // The reference map's erase answers 1 if the id was there, so this both updates the
      // reference and states what RemoveSlot should return. About one step in three removes, and
      // with just 300 ids the same ones are stored and removed again and again.
      EXPECT_EQ(o->RemoveSlot(id), reference.erase(id) == 1) << id;
    } else {
      reference[id] = o->GetOwnSlot(id);
    }
  }
  for (const auto& [id, slot] : reference) ASSERT_EQ(o->FindSlot(id), slot);
  for (int32_t id = 0; id < 300; ++id) {
    if (!reference.count(id)) {
      ASSERT_EQ(o->FindSlot(id), nullptr) << id;
    }
  }
}

TEST_F(VariableMapTest, DeletedVariableKeepsItsEntryAndReadsUnset) {
  QkObjectBase* o = NewStruct();
  o->AddRealMember("gone", 4, 7);
  EXPECT_TRUE(o->HasMember("gone"));
  RValue* slot = o->FindMember("gone");
  RValue_Free(slot);
  RValue_SetUnset(slot);  // what a delete does to the slot
  EXPECT_FALSE(o->HasMember("gone"));
  EXPECT_EQ(o->FindMember("gone"), slot);
  // Unlike RemoveSlot, this way of deleting leaves the count at 1. The name still leads to its
  // slot, so code that finds a slot has to check for unset before it treats the member as present.
  EXPECT_EQ(o->m_variables->used, 1);
  EXPECT_EQ(o->FindMember("never-named-anywhere"), nullptr);
}

// Variable ids are never negative. The hash of -1 is the empty-entry mark, that
// of 0x7FFFFFFF overflows, and the other negative ids share a valid id's hash:
// none of them is ever found, stored or removed, even in a map a pooled object
// kept, whose emptied entries still point at the slots they had.
TEST_F(VariableMapTest, IdsNoMapHoldsAreNeverFoundOrStored) {
  // With the pools empty, the object released below is the one the next allocation hands back,
  // which the assertion on the pointer relies on.
  QkObjectBase_FreePools();
  QkObjectBase* used = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  for (int32_t id = 7; id < 11; ++id) RValue_SetReal(used->GetOwnSlot(id), id);  // from index 0 on
  used->Release(true);
  QkObjectBase* o = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  ASSERT_EQ(o, used);
  // Registered only now: the first release was done by hand, and the second use is left to
  // TearDown.
  made_.push_back(o);
  // The two ends of the valid id range are the map's only entries. If a lookup compared hashes
  // alone, a refused id that shares a hash with one of them would return its slot.
  RValue* zero = o->GetOwnSlot(0);
  RValue* high = o->GetOwnSlot(0x7FFFFFFE);
  for (int32_t id : {-1, INT_MIN, -2, 0x7FFFFFFF}) {
    EXPECT_EQ(o->FindSlot(id), nullptr) << id;
    EXPECT_FALSE(o->RemoveSlot(id)) << id;
    EXPECT_EQ(o->GetOwnSlot(id), nullptr) << id;
    // The count stays at 2, so a refused id neither adds an entry nor takes one away.
    EXPECT_EQ(o->m_variables->used, 2) << id;
  }
  EXPECT_EQ(o->FindSlot(0), zero);
  EXPECT_EQ(o->FindSlot(0x7FFFFFFE), high);
}

using ObjectTest = StructFixture;

TEST_F(ObjectTest, ReadingAnAbsentVariableCreatesAnUnsetOwnSlot) {
  QkObjectBase* prototype = NewStruct();
  QkObjectBase* o = NewStruct();
  o->m_prototype = prototype;
  RValue* inherited = prototype->GetOwnSlot(501);
  RValue_SetReal(inherited, 9);
  EXPECT_EQ(o->GetSlot(501), inherited) << "found on the prototype, nothing created";
  EXPECT_EQ(o->FindSlot(501), nullptr);
  // When neither the object nor its prototype has the variable, the read itself adds a slot to the
  // object. It is unset with flags 0, and the prototype gains nothing. FindSlot is the call that
  // looks without creating.
  RValue* fresh = o->GetSlot(502);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(o->FindSlot(502), fresh);
  EXPECT_EQ(fresh->kind, VALUE_UNSET);
  EXPECT_EQ(fresh->flags, 0u);
  EXPECT_EQ(prototype->FindSlot(502), nullptr);
}

TEST_F(ObjectTest, NewSlotsTakeTheDefaultKind) {
  QkObjectBase* arguments = QkObjectBase_Alloc(2, VALUE_UNDEFINED, OBJECT_KIND_STRUCT);
  made_.push_back(arguments);
  // The default kind given to the allocation fills new slots, so a variable nobody wrote reads
  // undefined here, where the structs of the other tests read unset. The payload is zeroed too.
  RValue* slot = arguments->GetOwnSlot(0);
  EXPECT_EQ(slot->kind, VALUE_UNDEFINED);
  EXPECT_EQ(slot->bits, 0u);
  EXPECT_EQ(arguments->m_slotCount, 2);
}

TEST_F(ObjectTest, MemberSettersStoreKindPayloadAndFlags) {
  QkObjectBase* o = NewStruct();
  QkObjectBase* other = NewStruct();
  int pointee = 0;
  RValue text;
  RValue_SetString(&text, "copied");
  // Holds the setter call and the payload check as closures, so one loop can put setters with
  // different argument types through the same steps.
  struct Case {
    const char* name;
    std::function<RValue*()> set;
    uint32_t kind;
    std::function<bool(const RValue*)> payloadOk;
  };
  // Some setters store another kind than their name suggests: AddIntMember keeps -7 as a real, and
  // a bool is held as 1.0 or 0.0. The counts show who owns a string: AddStringMember makes a
  // record with a single reference, while AddValueMember shares the caller's record and raises its
  // count from 1 to 2.
  const Case cases[] = {
      {"obj", [&] { return o->AddObjectMember("obj", other, 1); }, VALUE_OBJECT,
       [&](const RValue* v) { return v->obj == other; }},
      {"yes", [&] { return o->AddBoolMember("yes", true, 1); }, VALUE_BOOL,
       [](const RValue* v) { return v->real == 1.0; }},
      {"no", [&] { return o->AddBoolMember("no", false, 1); }, VALUE_BOOL,
       [](const RValue* v) { return v->real == 0.0; }},
      {"int", [&] { return o->AddIntMember("int", -7, 1); }, VALUE_REAL,
       [](const RValue* v) { return v->real == -7.0; }},
      {"real", [&] { return o->AddRealMember("real", 2.5, 1); }, VALUE_REAL,
       [](const RValue* v) { return v->real == 2.5; }},
      {"i64", [&] { return o->AddInt64Member("i64", INT64_MIN, 1); }, VALUE_INT64,
       [](const RValue* v) { return v->i64 == INT64_MIN; }},
      {"str", [&] { return o->AddStringMember("str", "text", 1); }, VALUE_STRING,
       [](const RValue* v) { return std::string(v->str->text) == "text" && v->str->refcount == 1; }},
      {"ptr", [&] { return o->AddPtrMember("ptr", &pointee, 1); }, VALUE_PTR,
       [&](const RValue* v) { return v->ptr == &pointee; }},
      {"null", [&] { return o->AddNullMember("null", 1); }, VALUE_NULL,
       [](const RValue* v) { return v->bits == 0; }},
      {"ref", [&] { return o->AddRefMember("ref", 0x0100000100000005, 1); }, VALUE_REF,
       [](const RValue* v) { return v->i64 == 0x0100000100000005; }},
      {"value", [&] { return o->AddValueMember("value", &text, 1); }, VALUE_STRING,
       [&](const RValue* v) { return v->str == text.str && text.str->refcount == 2; }},
  };
  for (const Case& c : cases) {
    // Each member is first set to a string, so the setter must release it.
    RValue* first = o->AddStringMember(c.name, "old", 5);
    RefString* old = first->str;
    // The count goes from 1 to 2 here and must be back at 1 after the setter. Without the extra
    // reference the record could be gone before its count is read.
    old->refcount++;  // keep the old record observable
    RValue* slot = c.set();
    ASSERT_EQ(slot, first) << c.name;
    EXPECT_EQ(old->refcount, 1) << c.name << ": old reference released";
    RValue keeper;
    // Wraps the reference added by hand in a value, so that the normal free gives it back and the
    // old record is not leaked.
    keeper.str = old;
    keeper.flags = 0;
    keeper.kind = VALUE_STRING;
    RValue_Free(&keeper);
    EXPECT_EQ(slot->kind, c.kind) << c.name;
    // The member was made with flags 5, so finding 1 shows that the setter replaces the flags and
    // does not merge them.
    EXPECT_EQ(slot->flags, 1u) << c.name;
    EXPECT_TRUE(c.payloadOk(slot)) << c.name;
    EXPECT_EQ(o->FindMember(c.name), slot) << c.name;
  }
  RValue_Free(&text);
}

TEST_F(ObjectTest, SettersOnANonExtensibleObjectChangeNothing) {
  QkObjectBase* o = NewStruct();
  o->AddRealMember("kept", 1, 7);
  // Cleared after the first member is in, because from here on the setters refuse everything.
  o->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
  RValue v;
  RValue_SetReal(&v, 5);
  // The refusal covers members that already exist, not just new names: the answer is null, and the
  // old value 1 is still there below. Code that uses the returned slot must check it first.
  EXPECT_EQ(o->AddRealMember("kept", 2, 7), nullptr);
  EXPECT_EQ(o->AddValueMember("kept", &v, 7), nullptr);
  EXPECT_EQ(o->AddStringMember("fresh", "x", 7), nullptr);
  EXPECT_EQ(o->FindMember("kept")->real, 1.0);
  EXPECT_EQ(o->m_variables->used, 1);
}

TEST_F(ObjectTest, ValueMemberRunsTheCopyWithTheObjectAsOwner) {
  QkObjectBase* o = NewStruct();
  QkObjectBase* stored = NewStruct();
  // The generations are set by hand to make the container older, 4, than what it will hold, 2,
  // which is the case the write barrier has to record.
  o->m_generation = 4;
  stored->m_generation = 2;
  RValue value;
  value.obj = stored;
  value.flags = 0;
  value.kind = VALUE_OBJECT;
  o->AddValueMember("child", &value, 7);
  // The barrier saw this object as the container: the stored struct is remembered
  // in its generation, the object in the generation between.
  EXPECT_TRUE(g_GCGenerations[2].remembered->Contains(stored));
  EXPECT_TRUE(g_GCGenerations[3].remembered->Contains(o));
  // The setter names the object as owner while it copies. An owner left over afterwards would make
  // this count nonzero.
  EXPECT_EQ(GC_OwnerCount(), 0);
  // Undefined over the struct gives the collector its hint; the member keeps the given flags.
  g_GCDroppedRefHint = -1;
  RValue undefined;
  RValue_SetUndefined(&undefined);
  RValue* slot = o->AddValueMember("child", &undefined, 3);
  // The hint is the generation of the struct that was overwritten, 2, and not that of the object
  // holding the member, 4.
  EXPECT_EQ(g_GCDroppedRefHint, 2);
  EXPECT_EQ(slot->kind, VALUE_UNDEFINED);
  EXPECT_EQ(slot->flags, 3u);
  g_GCDroppedRefHint = -1;
  // A member assigned from itself, or from an uncounted copy of itself, keeps its string.
  RValue* s = o->AddStringMember("self", "same", 7);
  o->AddValueMember("self", s, 7);
  EXPECT_STREQ(s->str->text, "same");
  EXPECT_EQ(s->str->refcount, 1);
  // A bitwise copy has the same string pointer but adds no reference, so the count is still 1. A
  // setter that released the old value before taking the new one would free the very string it is
  // about to store, and comparing the addresses of the two values would not catch this case.
  const RValue bitwise = *s;
  o->AddValueMember("self", &bitwise, 7);
  EXPECT_STREQ(s->str->text, "same");
  EXPECT_EQ(s->str->refcount, 1);
}

int g_getterCalls = 0;
// Besides giving 12, it checks how a getter is called: self and other are the same, and there is
// one argument, an int64 holding INT32_MIN when no index is given.
void ReadTwelve(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  ++g_getterCalls;
  EXPECT_EQ(self, other);
  EXPECT_EQ(argc, 1);
  EXPECT_EQ(args[0]->kind, VALUE_INT64);
  EXPECT_EQ(args[0]->i64, INT32_MIN);
  RValue_SetReal(result, 12);
}

TEST_F(ObjectTest, PropertyMemberReadsThroughItsGetterIntoScratch) {
  QkObjectBase* o = NewStruct();
  RValue* member = QkObjectBase::AddPropertyMember(o, "twelve", false, ReadTwelve, nullptr, 0);
  ASSERT_EQ(member->kind, VALUE_OBJECT);
  EXPECT_EQ(member->obj->m_objectKind, OBJECT_KIND_PROPERTY);
  // The counter is shared with another test, so it is cleared before the read that must call the
  // getter exactly once.
  g_getterCalls = 0;
  // Reading the member does not return its own slot, which holds the property object. The getter's
  // result is put in a separate value, and the pointer to that value is what comes back.
  RValue* read = o->GetSlot(Variable_FindId("twelve"));
  EXPECT_EQ(g_getterCalls, 1);
  EXPECT_NE(read, member);
  EXPECT_EQ(read->kind, VALUE_REAL);
  EXPECT_EQ(read->real, 12.0);
  EXPECT_EQ(member->kind, VALUE_OBJECT) << "the member itself is untouched";
  // Hands the property object to the fixture, so it is released along with the struct that refers
  // to it.
  made_.push_back(member->obj);
  GC_NurseryReset();
}

TEST_F(ObjectTest, EngineClassPrototypeIsMadeOnce) {
  // Static, so the prototype stored through it remains reachable after the test body ends. The
  // first SetupClass finds it null and fills it in; the second must reuse what is there.
  static QkObjectBase* holder = nullptr;
  const ClassPropertyRow rows[] = {{"twelve", ReadTwelve, nullptr}};
  QkObjectBase* a = NewStruct();
  QkObjectBase* b = NewStruct();
  QkObjectBase::SetupClass(a, &holder, "Engine", "EnginePrototype", rows, 1);
  QkObjectBase* made = holder;
  QkObjectBase::SetupClass(b, &holder, "Engine", "EnginePrototype", rows, 1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(holder, made);
  EXPECT_EQ(a->m_prototype, made);
  EXPECT_EQ(b->m_prototype, made);
  EXPECT_STREQ(a->m_className, "Engine");
  EXPECT_STREQ(made->m_className, "EnginePrototype");
  EXPECT_EQ(made->m_objectKind, OBJECT_KIND_PROTOTYPE);
  g_getterCalls = 0;
  // The struct has no such member itself. The read goes on to the prototype, finds the property
  // there and calls its getter once.
  RValue* read = a->GetSlot(Variable_FindId("twelve"));
  EXPECT_EQ(read->real, 12.0);
  EXPECT_EQ(g_getterCalls, 1);
  GC_NurseryReset();
}

TEST_F(ObjectTest, StructInitUsesTheSharedPrototype) {
  QkObjectBase* a = NewStruct();
  QkObjectBase* b = NewStruct();
  EXPECT_STREQ(a->m_className, "Object");
  // Both structs point at one prototype object, so a change made to it would be seen through
  // either of them.
  EXPECT_EQ(a->m_prototype, b->m_prototype);
  ASSERT_NE(a->m_prototype, nullptr);
  EXPECT_STREQ(a->m_prototype->m_className, "___struct___");
  EXPECT_EQ(a->m_prototype->m_objectKind, OBJECT_KIND_PROTOTYPE);
  RValue* toString = a->m_prototype->FindMember("toString");
  ASSERT_NE(toString, nullptr);
  EXPECT_EQ(toString->kind, VALUE_OBJECT);
  EXPECT_EQ(toString->flags, 6u);
  EXPECT_EQ(a->m_getOwnProperty, b->m_getOwnProperty);
  EXPECT_NE(a->m_getOwnProperty, nullptr);
}

TEST_F(ObjectTest, DisposeMethodOnlyWhileRunningAndOnlyForObjects) {
  QkObjectBase* o = NewStruct();
  QkObjectBase* method = NewStruct();
  bool saved = g_GameRunning;
  g_GameRunning = false;
  o->AddObjectMember("@@Dispose@@", method, 0);
  // The member is there, but while the game is not running the lookup answers null. Once the flag
  // is set the same member is found.
  EXPECT_EQ(o->FindDisposeMethod(), nullptr);
  g_GameRunning = true;
  EXPECT_EQ(o->FindDisposeMethod(), o->FindMember("@@Dispose@@"));
  // Replaces the method by a number. The name still matches, yet the result must be null, since a
  // number cannot be called.
  o->AddRealMember("@@Dispose@@", 1, 0);
  EXPECT_EQ(o->FindDisposeMethod(), nullptr);
  g_GameRunning = saved;
}

TEST(ObjectPool, ReleasedStructComesBackWithItsCapacityAndAnEmptyMap) {
  QkObjectBase_FreePools();
  QkObjectBase* o = QkObjectBase_Alloc(6, VALUE_UNSET, OBJECT_KIND_STRUCT);
  Struct_Init(o);
  RValue text;
  RValue_SetString(&text, "member");
  o->AddValueMember("m", &text, 7);
  EXPECT_EQ(text.str->refcount, 2);
  const int32_t slot = o->m_tableSlot;
  EXPECT_EQ(GCObjectTable_Get(slot), o);
  o->Release(true);
  EXPECT_EQ(text.str->refcount, 1) << "the member's reference is released";
  EXPECT_EQ(GCObjectTable_Get(slot), nullptr);
  EXPECT_EQ(o->m_tableSlot, -1);
  // The object is still read after its release. That works because a pooled kind keeps its memory
  // and goes to the head of its pool.
  EXPECT_EQ(QkObjectBase_PoolHead(OBJECT_KIND_STRUCT), o);

  QkObjectBase* again = QkObjectBase_Alloc(2, VALUE_UNDEFINED, OBJECT_KIND_STRUCT);
  EXPECT_EQ(again, o);
  // Two slots are asked for and six are kept: the capacity stays from the first use, while the
  // count follows the new request. The map's block is kept in the same way, with its entries
  // emptied, but the prototype and default kind are set afresh.
  EXPECT_EQ(again->m_slotCapacity, 6);
  EXPECT_EQ(again->m_slotCount, 2);
  EXPECT_EQ(again->m_defaultKind, uint32_t(VALUE_UNDEFINED));
  ASSERT_NE(again->m_variables, nullptr);
  EXPECT_EQ(again->m_variables->capacity, 8);
  EXPECT_EQ(again->m_variables->used, 0);
  EXPECT_EQ(again->m_prototype, nullptr);
  EXPECT_GE(again->m_tableSlot, 0);
  EXPECT_EQ(QkObjectBase_PoolHead(OBJECT_KIND_STRUCT), nullptr);
  // Releasing puts the object back in the pool, so the pools are freed after it and not before.
  again->Release(false);
  QkObjectBase_FreePools();
  RValue_Free(&text);
}

TEST(ObjectPool, OnlyStructAccessorAndPropertyKindsArePooled) {
  QkObjectBase_FreePools();
  for (int32_t kind : {0, 2, 4, 7, 29}) {
    QkObjectBase* o = QkObjectBase_Alloc(0, VALUE_UNSET, kind);
    o->Release(false);
    bool pooled = kind == 0 || kind == 2 || kind == 4;
    // Kinds 0, 2 and 4 should be at the head of their pool after the release, 7 and 29 should not.
    // Only the pointer is compared, because an object that was not pooled may no longer be read.
    EXPECT_EQ(QkObjectBase_PoolHead(kind) == o, pooled) << kind;
  }
  QkObjectBase_FreePools();
  for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) EXPECT_EQ(QkObjectBase_PoolHead(kind), nullptr);
}

TEST(ObjectSlots, FreedSlotsAreReusedFirst) {
  QkObjectBase* o = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  RValue* a = o->GetOwnSlot(1);
  RValue* b = o->GetOwnSlot(2);
  int64_t freeBefore = GCSlots_FreeCount();
  o->Release(false);
  EXPECT_EQ(GCSlots_FreeCount(), freeBefore + 2);
  QkObjectBase* p = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  RValue* c = p->GetOwnSlot(9);
  // Either of the two freed slots will do; the test does not fix the order in which the free list
  // gives them out.
  EXPECT_TRUE(c == a || c == b);
  EXPECT_EQ(c->kind, VALUE_UNSET) << "a reused slot is reset";
  EXPECT_EQ(GCSlots_FreeCount(), freeBefore + 1);
  // A slot takes 16 bytes, eight of payload and four each for flags and kind, so the reserve must
  // be at least that much for each free slot.
  EXPECT_GE(GCSlots_ReserveBytes(), 16 * GCSlots_FreeCount());
  p->Release(false);
  QkObjectBase_FreePools();
}

TEST(ObjectWeakRefs, ClearingSetsEveryTargetToNull) {
  QkObjectBase* target = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  CWeakRef* first = new CWeakRef();
  CWeakRef* second = new CWeakRef();
  target->m_generation = 1;
  for (CWeakRef* w : {first, second}) {
    // The target is stored by hand before the registration, which adds the weak reference to the
    // target's own list and tells the write barrier about it.
    w->m_target = target;
    target->AddWeakRef(w);
    EXPECT_TRUE(g_GCGenerations[0].remembered->Contains(w)) << "the barrier saw the weak reference stored";
  }
  EXPECT_EQ(target->m_weakRefCount, 2u);
  target->Release(false);  // dies: its weak references read null
  EXPECT_EQ(first->m_target, nullptr);
  EXPECT_EQ(second->m_target, nullptr);
  EXPECT_EQ(target->m_weakRefCount, 0u);
  delete first;
  delete second;
  QkObjectBase_FreePools();
}

TEST(ObjectDeferred, StringsWaitForTheMainThreadFlush) {
  QkObjectBase* o = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  RValue text;
  RValue_SetString(&text, "deferred");
  o->AddValueMember("s", &text, 7);
  o->AddRealMember("n", 3, 7);
  // Zeroed, so the list starts without buffers and with both counts at 0. FreeDeferred fills it.
  GCDeferredList list = {};
  int64_t freeBefore = GCSlots_FreeCount();
  o->FreeDeferred(false, &list);
  EXPECT_EQ(text.str->refcount, 2) << "still held until the flush";
  EXPECT_EQ(list.valueCount, 1);
  EXPECT_EQ(list.slotCount, 1u) << "the number's slot went to the list's own slot list";
  // Neither slot has reached the shared free list yet. The number's slot waits in the list's own
  // slots, and the string's is held with its value until that is freed, so the flush returns both
  // at once, as the plus two below shows.
  EXPECT_EQ(GCSlots_FreeCount(), freeBefore);
  GCDeferredList_Flush(&list);
  EXPECT_EQ(text.str->refcount, 1);
  EXPECT_EQ(GCSlots_FreeCount(), freeBefore + 2);
  RValue_Free(&text);
  // The flush empties the list's contents but the two buffers still belong to the caller, who
  // frees them here.
  MemoryManager::Free(list.values);
  MemoryManager::Free(list.returnSlot);
  o->Release(false);
  QkObjectBase_FreePools();
}

TEST(ObjectMarking, MarkThisOnlyOncePerEpoch) {
  QkObjectBase* o = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  uint32_t bits[64] = {};
  const uint32_t epoch = g_GCEpoch;
  // Moving to a new epoch makes sure that the object does not count as marked yet. The second call
  // in the same epoch then answers false.
  g_GCEpoch = epoch + 1;
  EXPECT_TRUE(o->MarkThisOnly(bits, 64 * 32));
  EXPECT_FALSE(o->MarkThisOnly(bits, 64 * 32));
  // The table slot picks the bit: its upper part gives the word and its low five bits the
  // position, so slot 37 would be bit 5 of word 1. The array covers 64 * 32 = 2048 slots.
  EXPECT_NE(bits[o->m_tableSlot >> 5] & (1u << (o->m_tableSlot & 31)), 0u);
  g_GCEpoch = epoch;
  o->Release(false);
  QkObjectBase_FreePools();
}

TEST(RobinHoodKeys, HashFunctions) {
  EXPECT_EQ(RobinHoodMap_HashInt(0), 1u);
  EXPECT_EQ(RobinHoodMap_HashInt(1), 0x9E3779B2u);
  // The expected number is the address divided by 64, times 7, plus 1: 0x1000 becomes 0x40, and
  // the hash is 449.
  EXPECT_EQ(RobinHoodMap_HashPointer(reinterpret_cast<void*>(0x1000)), 0x40u * 7 + 1);
  EXPECT_EQ(RobinHoodMap_HashString(""), 0u);  // MurmurHash3 of nothing with seed 0
  EXPECT_TRUE(RobinHoodMap_StringKeyEquals("a", "a"));
  EXPECT_FALSE(RobinHoodMap_StringKeyEquals("a", "b"));
}

}  // namespace
