/*
 * Tests the map container at several levels: CDS_Map itself, the script builtins, the native entry
 * points, event maps made from many threads, and the encoded files that tie a map to one machine.
 * The script-level tests call a builtin by name through Call, pass a map as a reference built by
 * M, and check the index, number, text or kind of the result. Maps live in the shared table
 * g_DsMaps, so a test that expects index 0 for its first map depends on starting with an empty
 * table. Several tests check ownership by looking up an index after a delete, clear or destroy, or
 * by comparing the bytes in use.
 */
#include <algorithm>
#include <functional>
#include <set>
#include <thread>

#include "data_test_support.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/data/ds_ext.h"
#include "runtime/data/ds_list.h"
#include "runtime/data/ds_map.h"
#include "runtime/data/ds_map_secure.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/array_access.h"
#include "runtime/script/exception.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"

using namespace datatest;

namespace {

class DsMap : public DataTest {
 protected:
  // Returns the bare table index; callers wrap it again with M before passing it to a builtin.
  int32_t Create() { return Call("ds_map_create").Index(); }
};

RValue M(int32_t index) { return Ref(kRefTagDsMap, index); }

// Keys that share bucket 0 of a map with 16 buckets.
std::vector<double> KeysInBucketZero(int n) {
  std::vector<double> keys;
  // Tries whole numbers upward from 0 and lets the real hash function choose, so no key values are
  // written in. The result is ascending: keys[0] < keys[1] < keys[2].
  for (double k = 0; int(keys.size()) < n; ++k) {
    RValue v = Real(k);
    // Masking with 15 keeps the low four bits of the hash, a bucket number from 0 to 15. The keys
    // collide only in a map that really has 16 buckets.
    if ((DsMap_HashKey(&v) & 15) == 0) keys.push_back(k);
  }
  return keys;
}

}  // namespace

TEST_F(DsMap, KeysMatchByHashAndComparison) {
  CDS_Map m;
  RValue real5 = Real(5);
  RValue int5 = I32(5);
  RValue text5 = Str("5");
  RValue a = Str("a");
  RValue b = Str("b");
  EXPECT_TRUE(m.Add(&real5, &a));
  EXPECT_TRUE(m.Exists(&int5));                // hashes like the real 5
  EXPECT_FALSE(m.Add(&int5, &b));              // and is the same key
  // The refused add left the stored value alone; had it overwritten, this would read "b".
  EXPECT_STREQ(m.Find(&real5)->value.str->text, "a");
  EXPECT_TRUE(m.Add(&text5, &b));              // a string is another key
  EXPECT_EQ(m.Size(), 2);
  RValue previous;
  RValue_SetUndefined(&previous);
  // Unlike Add, Set overwrites, and it hands the displaced value back through previous, which is
  // then freed with the other strings below.
  m.Set(&real5, &b, &previous);
  EXPECT_STREQ(previous.str->text, "a");
  EXPECT_STREQ(m.Find(&real5)->value.str->text, "b");
  // Undefined keys never match: each add makes a pair that cannot be found.
  RValue undef = Undef();
  EXPECT_TRUE(m.Add(&undef, &a));
  EXPECT_TRUE(m.Add(&undef, &a));
  // The real 5, the text "5" and the two undefined pairs make 4: the size counts pairs that no
  // lookup can reach.
  EXPECT_EQ(m.Size(), 4);
  EXPECT_FALSE(m.Exists(&undef));
  for (RValue* v : {&text5, &a, &b, &previous}) RValue_Free(v);
}

TEST_F(DsMap, WalkOrderFollowsBucketsThenInsertion) {
  // The size has to match the mask in KeysInBucketZero, or the three keys might not share a chain.
  const int32_t map = Call("ds_map_create", {Real(16)}).Index();
  const std::vector<double> keys = KeysInBucketZero(3);
  // Added as third, first, second, so the insertion order differs from the numeric order and a
  // walk sorted by key would fail the check.
  for (double k : {keys[2], keys[0], keys[1]}) Call("ds_map_add", {M(map), Real(k), Real(k)});
  // This string may hash to any bucket, so its place in the walk is not fixed; the loop below
  // therefore collects real keys alone.
  Call("ds_map_add", {M(map), Str("other"), Real(1)});
  // Walked with find_first and find_next as scripts do.
  std::vector<double> walked;
  RValue key;
  RValue_SetUndefined(&key);
  {
    // The inner block ends the life of first as soon as key has been assigned from it, so key must
    // hold the value by itself from then on.
    Value first = Call("ds_map_find_first", {M(map)});
    RValue_Assign(&key, &first.v);
  }
  while (RValue_Kind(&key) != VALUE_UNDEFINED) {
    if (RValue_Kind(&key) == VALUE_REAL) walked.push_back(key.real);
    // The argument gets its own assigned copy, so key remains a separate hold that is overwritten
    // by the next key and freed after the loop.
    RValue arg;
    RValue_SetUndefined(&arg);
    RValue_Assign(&arg, &key);
    Value next = Call("ds_map_find_next", {M(map), arg});
    RValue_Assign(&key, &next.v);
  }
  RValue_Free(&key);
  EXPECT_EQ(walked, (std::vector<double>{keys[2], keys[0], keys[1]}));
  // keys[2] was added first to bucket 0, the first bucket walked, so nothing comes before it.
  // keys[0] was added right after it and steps back to it.
  EXPECT_EQ(Call("ds_map_find_previous", {M(map), Real(keys[2])}).Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(Call("ds_map_find_previous", {M(map), Real(keys[0])}).Number(), keys[2]);
  // A key that is not in the map gives no place to step from, and the answer is the same undefined
  // that marks the end of a walk.
  EXPECT_EQ(Call("ds_map_find_next", {M(map), Str("absent")}).Kind(), VALUE_UNDEFINED);
  // Deleting the middle, then the first, then the last keeps the rest in order.
  CDS_Map* m = g_DsMaps.Get(map);
  // Reads the pairs through ForEach rather than the builtins, and leaves out the string pair so
  // that just the shared chain is compared.
  auto realKeys = [m] {
    std::vector<double> rest;
    m->ForEach([&](const DsMapNode* n) {
      if (RValue_Kind(&n->key) == VALUE_REAL) rest.push_back(n->key.real);
    });
    return rest;
  };
  // The chain starts as keys[2], keys[0], keys[1]. Each step works on what the step before left,
  // so the order of the rows matters: the last one removes the only node still in the chain.
  const struct {
    double gone;
    std::vector<double> rest;
  } steps[] = {{keys[0], {keys[2], keys[1]}}, {keys[2], {keys[1]}}, {keys[1], {}}};
  for (const auto& step : steps) {
    RValue k = Real(step.gone);
    m->Delete(&k);
    EXPECT_EQ(realKeys(), step.rest);
  }
  // The string pair is all that is left. Adding keys[1] again then shows that a bucket emptied by
  // deletes still takes a new pair.
  EXPECT_EQ(Call("ds_map_size", {M(map)}).Number(), 1);
  Call("ds_map_add", {M(map), Real(keys[1]), Real(1)});
  EXPECT_EQ(Call("ds_map_size", {M(map)}).Number(), 2);
  // The empty map has no first key.
  EXPECT_EQ(Call("ds_map_find_first", {M(Create())}).Kind(), VALUE_UNDEFINED);
}

TEST_F(DsMap, BuiltinResultsAndErrors) {
  const int32_t map = Create();
  EXPECT_EQ(map, 0);
  EXPECT_EQ(Create(), 1);
  // Destroying index 0 frees it, and the next create takes it again instead of moving on to 2.
  // From here on the variable map, still 0, names this new empty map.
  Call("ds_map_destroy", {M(0)});
  EXPECT_EQ(Create(), 0);
  // The answer tells whether a pair was made: 1 for a new key, 0 for one already present. The find
  // that follows still gives 1, not 2.
  EXPECT_EQ(Call("ds_map_add", {M(map), Str("k"), Real(1)}).Number(), 1);
  EXPECT_EQ(Call("ds_map_add", {M(map), Str("k"), Real(2)}).Number(), 0);
  EXPECT_EQ(Call("ds_map_find_value", {M(map), Str("k")}).Number(), 1);
  // With "k" at 1, set_post returns the old 1 and stores 3, while set_pre returns the 4 it has
  // just stored. A missing key has no old value, so set_post answers with the new one, 5.
  EXPECT_EQ(Call("ds_map_set_post", {M(map), Str("k"), Real(3)}).Number(), 1);
  EXPECT_EQ(Call("ds_map_set_pre", {M(map), Str("k"), Real(4)}).Number(), 4);
  EXPECT_EQ(Call("ds_map_set_post", {M(map), Str("new"), Real(5)}).Number(), 5);
  // The answer tells whether the key existed, but a missing key is still created: "r" gives 0 and
  // exists afterwards.
  EXPECT_EQ(Call("ds_map_replace", {M(map), Str("k"), Real(6)}).Number(), 1);
  EXPECT_EQ(Call("ds_map_replace", {M(map), Str("r"), Real(7)}).Number(), 0);
  EXPECT_EQ(Call("ds_map_exists", {M(map), Str("r")}).Number(), 1);
  Call("ds_map_delete", {M(map), Str("r")});
  EXPECT_EQ(Call("ds_map_exists", {M(map), Str("r")}).Number(), 0);
  EXPECT_EQ(Call("ds_map_find_value", {M(map), Str("r")}).Kind(), VALUE_UNDEFINED);
  // A nested value is refused when it is the target map itself or an index with nothing behind it;
  // this test has maps at 0 and 1 alone, and no lists.
  EXPECT_EQ(ErrorIn("ds_map_replace_map", {M(map), Str("x"), Real(map)}), "Unable to use same map for replace");
  EXPECT_EQ(ErrorIn("ds_map_replace_map", {M(map), Str("x"), Real(40)}), "Invalid map index for value");
  EXPECT_EQ(ErrorIn("ds_map_replace_list", {M(map), Str("x"), Real(40)}), "Invalid list index for value");
  EXPECT_EQ(ErrorIn("ds_map_keys_to_array", {M(map), Real(1)}), "expected array got number\n");
  // A key of a kind maps do not take is refused.
  RValue vector;
  // The check is about the kind, so the payload is simply zeroed to leave no field unset.
  vector.bits = 0;
  vector.flags = 0;
  vector.kind = VALUE_VEC3;
  EXPECT_EQ(ErrorIn("ds_map_set", {M(map), vector, Real(1)}), "Illegal key type for ds_map");
  // Destroying twice warns and raises nothing.
  CaptureConsole console;
  // The first destroy of index 1 is an ordinary one and the second finds the slot empty. An empty
  // text from ErrorIn means that nothing was raised, so the message must show up in the captured
  // console text.
  Call("ds_map_destroy", {M(1)});
  EXPECT_EQ(ErrorIn("ds_map_destroy", {M(1)}), "");
  EXPECT_NE(console.text.find("ds_map_destroy::Attempting to destroy a dsmap that is already null at index 1"),
            std::string::npos);
}

TEST_F(DsMap, KeysAndValuesToArrays) {
  const int32_t map = Call("ds_map_create", {Real(1)}).Index();  // one bucket: insertion order
  Call("ds_map_add", {M(map), Str("a"), Real(1)});
  Call("ds_map_add", {M(map), Str("b"), Real(2)});
  Value fresh = Call("ds_map_keys_to_array", {M(map)});
  ASSERT_EQ(fresh.Kind(), VALUE_ARRAY);
  ASSERT_EQ(fresh->arr->length, 2);
  EXPECT_STREQ(fresh->arr->items[1].str->text, "b");
  // Appended to a given array, which is returned itself.
  RValue given;
  RValue_SetUndefined(&given);
  // Writing by index into an undefined value turns it into an array, so the three writes build 10,
  // 11, 12.
  for (int i = 0; i < 3; ++i) {
    RValue x = Real(10 + i);
    RValue_SetIndexed(&given, &x, nullptr, i);
  }
  // Kept to prove that the call extends this very array. Three items plus the map's two values
  // give length 5, with the values 1 and 2 at positions 3 and 4.
  ArrayRef* record = given.arr;
  RValue arg;
  RValue_SetUndefined(&arg);
  RValue_Assign(&arg, &given);
  Value extended = Call("ds_map_values_to_array", {M(map), arg});
  EXPECT_EQ(extended->arr, record);
  ASSERT_EQ(record->length, 5);
  EXPECT_EQ(record->items[0].real, 10);
  EXPECT_EQ(record->items[4].real, 2);
  RValue_Free(&given);
}

TEST_F(DsMap, NestedMarksDestroyWithTheMapNotWithThePair) {
  const int32_t outer = Create();
  const int32_t inner = Create();
  const int32_t list = Call("ds_list_create").Index();
  // Both adds store a reference together with a mark that says which structure it names. The mark
  // makes is_map and is_list answer, and it makes the outer map's destroy reach the nested one.
  EXPECT_EQ(Call("ds_map_add_map", {M(outer), Str("m"), M(inner)}).Number(), 1);
  EXPECT_EQ(Call("ds_map_add_list", {M(outer), Str("l"), Ref(kRefTagDsList, list)}).Number(), 1);
  EXPECT_TRUE(Call("ds_map_is_map", {M(outer), Str("m")}).Number());
  EXPECT_TRUE(Call("ds_map_is_list", {M(outer), Str("l")}).Number());
  EXPECT_FALSE(Call("ds_map_is_list", {M(outer), Str("m")}).Number());
  // A missing key gives undefined, which keeps "no such key" apart from "present, but not a map".
  EXPECT_EQ(Call("ds_map_is_map", {M(outer), Str("zz")}).Kind(), VALUE_UNDEFINED);
  Value plain = Call("ds_map_find_value", {M(outer), Str("m")});
  // The raw kind field is compared here, not RValue_Kind, to show that the value handed to the
  // script no longer carries the mark.
  EXPECT_EQ(plain->kind, uint32_t(VALUE_REF));
  EXPECT_EQ(plain.Index(), inner);
  // Deleting the pair leaves the nested map; destroying the outer map takes the rest.
  Call("ds_map_delete", {M(outer), Str("m")});
  EXPECT_NE(g_DsMaps.Get(inner), nullptr);
  // Takes the map left over from the delete back in under a new key, this time from a plain
  // number. Without this step the destroy below would not reach inner.
  Call("ds_map_replace_map", {M(outer), Str("m2"), Real(inner)});
  Call("ds_map_destroy", {M(outer)});
  EXPECT_EQ(g_DsMaps.Get(inner), nullptr);
  EXPECT_EQ(g_DsLists.Get(list), nullptr);
  // A copy is shallow: both name the same nested structure.
  const int32_t a = Create();
  const int32_t nested = Create();
  Call("ds_map_add_map", {M(a), Str("n"), M(nested)});
  const int32_t b = Create();
  Call("ds_map_copy", {M(b), M(a)});
  EXPECT_TRUE(Call("ds_map_is_map", {M(b), Str("n")}).Number());
  // The mark was copied along with the reference, so clearing b destroys the nested map although a
  // still names it.
  Call("ds_map_clear", {M(b)});
  EXPECT_EQ(g_DsMaps.Get(nested), nullptr);
  EXPECT_EQ(Call("ds_map_size", {M(b)}).Number(), 0);
  Call("ds_map_destroy", {M(a)});  // its marked value names an empty slot now
}

TEST_F(DsMap, EventMapsForAsynchronousResults) {
  // The leading 3 counts the triples that follow. Each triple is a key, a number and a text, and a
  // null text means that the number is stored.
  const int32_t map = CreateDsMap(3, "id", 5.0, nullptr, "status", 1.0, nullptr, "error", 0.0, "text");
  EXPECT_EQ(DsMap_GetReal(map, "id"), 5);
  EXPECT_EQ(DsMap_GetReal(map, "status"), 1);
  EXPECT_EQ(DsMap_GetString(map, "error"), "text");  // a triple with a text stores the text
  EXPECT_EQ(Call("ds_map_size", {M(map)}).Number(), 3);
  EXPECT_TRUE(DS_MapTryAddBool(map, "flag", true));
  EXPECT_TRUE(DS_MapTryAddReal(map, "id", 9));  // true, though the key existed
  EXPECT_EQ(DsMap_GetReal(map, "id"), 5);
  // The Try forms answer false for a null key or an index without a map, whereas DS_MapAdd raises
  // an error for the missing map.
  EXPECT_FALSE(DS_MapTryAddReal(map, nullptr, 1));
  EXPECT_FALSE(DS_MapTryAddReal(77, "x", 1));
  EXPECT_EQ(ErrorOf([&] { DS_MapAdd(77, nullptr, nullptr); }), "Data structure with index 77, does not exist");
  DestroyDsMap(map, false);
  EXPECT_FALSE(DsMap_Exists(map));
  CaptureConsole console;
  // Both calls hit an empty slot and differ only in the flag, yet the whole console text is one
  // message, so just one of the two settings reports it.
  DestroyDsMap(map, false);
  DestroyDsMap(map, true);
  EXPECT_EQ(console.text, "DestroyDsMap Attempting to destroy map that has already been destroyed " +
                              std::to_string(map) + "\n");
}

TEST_F(DsMap, EventMapsArePublishedWholeFromManyThreads) {
  constexpr int kThreads = 4;
  constexpr int kMaps = 100;
  std::vector<std::vector<int32_t>> made(kThreads);
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([t, &made] {
      for (int i = 0; i < kMaps; ++i) {
        // Each thread appends to its own inner vector, and the outer one is not resized while they
        // run, so no lock is needed here.
        made[size_t(t)].push_back(CreateDsMap(2, "thread", double(t), nullptr, "n", double(i), nullptr));
      }
    });
  }
  // Meanwhile the main thread keeps using the table.
  for (int i = 0; i < 50; ++i) Call("ds_map_destroy", {M(Create())});
  // The joins must come before made is read: they guarantee that the lists are complete and that
  // the threads' writes are visible here.
  for (std::thread& p : producers) p.join();
  std::set<int32_t> indices;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kMaps; ++i) {
      const int32_t map = made[size_t(t)][size_t(i)];
      // insert answers false for an index seen before, so this fails if two producers were given
      // the same slot. The 4 threads with 100 maps each must yield 400 different indices.
      EXPECT_TRUE(indices.insert(map).second);
      EXPECT_EQ(DsMap_GetReal(map, "thread"), t);
      EXPECT_EQ(DsMap_GetReal(map, "n"), i);
    }
  }
}

TEST_F(DsMap, ShutdownDestroysEverythingAndForgetsAsyncLoad) {
  Create();
  Call("ds_list_create");
  Call("ds_grid_create", {Real(2), Real(2)});
  Call("ds_stack_create");
  Call("ds_queue_create");
  Call("ds_priority_create");
  // Index 0 is the map made at the start of the test, so the reset to -1 is checked from a value
  // that named a live map.
  g_AsyncLoadMap = 0;
  DS_DestroyAll();
  int highest = 0;
  int slots = 0;
  EXPECT_EQ(DS_CountMaps(&highest, &slots), 0);
  // Since 0 is a valid index, a table with nothing in it reports -1 as its highest.
  EXPECT_EQ(highest, -1);
  // Each call overwrites highest and slots, so the returned counts alone matter here. A sum of
  // counts is 0 only when each of them is.
  EXPECT_EQ(DS_CountLists(&highest, &slots) + DS_CountGrids(&highest, &slots) + DS_CountStacks(&highest, &slots) +
                DS_CountQueues(&highest, &slots) + DS_CountPriorities(&highest, &slots),
            0);
  EXPECT_EQ(g_AsyncLoadMap, -1);
}

TEST_F(DsMap, NativeCallersGetTheBuiltinsBehaviour) {
  const int32_t list = DsExt_ListCreate();
  ASSERT_GE(list, 0);
  const int32_t map = Create();
  DsExt_ListAddMap(list, map);
  // 2 to the power 40 does not fit in 32 bits. The kind check below shows that the number was
  // stored as a 64-bit integer and not as a real.
  DsExt_ListAddInt64(list, int64_t(1) << 40);
  CDS_List* l = g_DsLists.Get(list);
  ASSERT_EQ(l->count, 2);
  // The mark lives in the kind field next to the kind itself, hence the mask instead of a plain
  // comparison.
  EXPECT_NE(l->items[0].kind & kDsMarkMap, 0u);
  EXPECT_EQ(RValue_Kind(&l->items[1]), uint32_t(VALUE_INT64));
  const int32_t holder = Create();
  DsExt_MapAddList(holder, "items", list);
  RValue five = Real(5);
  DsExt_MapAddValue(holder, "n", &five);
  EXPECT_EQ(DsMap_GetReal(holder, "n"), 5);
  EXPECT_TRUE(Call("ds_map_is_list", {M(holder), Str("items")}).Number());
  // The builtins' errors, naming the builtin whose work is done.
  EXPECT_EQ(ErrorOf([] { DsExt_ListAddInt64(5000, 1); })
                .rfind("ds_list_add argument 1 invalid reference to (ds_list) - requested 5000", 0),
            0u);
  // Clearing the holder takes the list and, through it, the map.
  DsExt_MapClear(holder);
  EXPECT_EQ(g_DsLists.Get(list), nullptr);
  EXPECT_EQ(g_DsMaps.Get(map), nullptr);
  // A list without items is valid input for the clear; the line passes as long as nothing is
  // raised.
  DsExt_ListClear(DsExt_ListCreate());
}

TEST_F(DsMap, NativeMapAddsAnswerFalseInsteadOfRaising) {
  const int32_t holder = Create();
  RValue text = Str("kept whole");
  const int32_t list = DsExt_ListCreate();
  // The map index is a parameter, so one lambda serves both the index without a map, 5000, and the
  // real holder.
  const struct {
    const char* name;
    std::function<bool(int32_t)> add;
  } cases[] = {
      {"value", [&](int32_t map) { return DsExt_MapAddValue(map, "k", &text); }},
      {"list", [&](int32_t map) { return DsExt_MapAddList(map, "k", list); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as true so that the check for false proves the call came back with an answer; after a
    // raise it would still be true.
    bool added = true;
    // A raise here would cross the native caller's frames.
    EXPECT_EQ(ErrorOf([&] { added = c.add(5000); }), "");
    EXPECT_FALSE(added);
    EXPECT_EQ(text.str->refcount, 1);  // the value's copy was let go
    EXPECT_NE(ErrorOf([] { Call("ds_map_size", {Real(-1)}); }), "");  // errors raise again afterwards
    EXPECT_TRUE(c.add(holder));
    EXPECT_FALSE(c.add(holder));  // the key is there already
    // Takes "k" out again, because the next case uses the same key and its first add to holder
    // would otherwise answer false.
    Call("ds_map_delete", {M(holder), Str("k")});
  }
  RValue_Free(&text);
}

class DsMapSecure : public DataFilesTest {};

TEST_F(DsMapSecure, SavedMapsLoadOnlyOnThisMachine) {
  const int32_t map = Call("ds_map_create").Index();
  Call("ds_map_add", {M(map), Str("coins"), Real(12)});
  Call("ds_map_add", {M(map), Str("name"), Str("ada")});
  Call("ds_map_secure_save", {M(map), Str("profile.dat")});
  const std::string saved = Get("save", "profile.dat");
  // The first 80 characters are the tag, so a file that holds a map must be longer. The check also
  // makes the substr and the edit of the first character below valid.
  ASSERT_GT(saved.size(), 80u);
  // The caller owns the returned text and gives it back with MemoryManager::Free.
  char* tag = DS_MapSecureTag();
  EXPECT_EQ(saved.substr(0, 80), tag);
  MemoryManager::Free(tag);
  Value loaded = Call("ds_map_secure_load", {Str("profile.dat")});
  ASSERT_GE(loaded.Index(), 0);
  EXPECT_EQ(DsMap_GetReal(loaded.Index(), "coins"), 12);
  EXPECT_EQ(DsMap_GetString(loaded.Index(), "name"), "ada");
  // Another machine's tag (one character changed), a short file, a missing one.
  std::string other = saved;
  // Picks a character that is sure to differ: '0' becomes '1', and anything else becomes '0'.
  other[0] = other[0] == '0' ? '1' : '0';
  Put("save", "other.dat", other);
  // 40 characters is half of the tag, so this file ends before any map text begins.
  Put("save", "short.dat", saved.substr(0, 40));
  for (const char* name : {"other.dat", "short.dat", "missing.dat"}) {
    EXPECT_EQ(Call("ds_map_secure_load", {Str(name)}).Index(), -1) << name;
  }
  // Through a buffer: written as text at the position, read from the position.
  const int32_t buffer = Buffer_Create(0, BUFFER_GROW, 1);
  // One byte moves the position to 1, so a save that started at 0 would be caught. The seek back
  // to 1 then puts the load at the first character of the tag.
  Call("buffer_write", {Ref(kRefTagBuffer, buffer), Real(BUFFER_U8), Real(1)});
  EXPECT_EQ(Call("ds_map_secure_save_buffer", {M(map), Real(buffer)}).Number(), 0);
  Call("buffer_seek", {Ref(kRefTagBuffer, buffer), Real(BUFFER_SEEK_START), Real(1)});
  Value fromBuffer = Call("ds_map_secure_load_buffer", {Ref(kRefTagBuffer, buffer)});
  ASSERT_GE(fromBuffer.Index(), 0);
  EXPECT_EQ(DsMap_GetReal(fromBuffer.Index(), "coins"), 12);
  // A wrap buffer just the text's size, written from the middle: the text runs
  // past the end to the start, and the load reads the buffer's size from there.
  const int32_t ring = Buffer_Create(int32_t(saved.size()), BUFFER_WRAP, 1);
  // For a text of N characters, the first N - 30 fill the buffer to its end and the last 30 land
  // at offsets 0 to 29. The load must start at 30 again to read them in the right order.
  Call("buffer_seek", {Ref(kRefTagBuffer, ring), Real(BUFFER_SEEK_START), Real(30)});
  EXPECT_EQ(Call("ds_map_secure_save_buffer", {M(map), Real(ring)}).Number(), 0);
  Call("buffer_seek", {Ref(kRefTagBuffer, ring), Real(BUFFER_SEEK_START), Real(30)});
  Value fromRing = Call("ds_map_secure_load_buffer", {Ref(kRefTagBuffer, ring)});
  ASSERT_GE(fromRing.Index(), 0);
  EXPECT_EQ(DsMap_GetString(fromRing.Index(), "name"), "ada");
}

namespace {

// A toString that throws a script exception (a Code_Error would be swallowed).
void kwl_key_text_throws(RValue&, CInstance*, CInstance*, int, RValue*) {
  RValue thrown;
  RValue_SetReal(&thrown, 1);
  throw QkKwLException(thrown);
}

}  // namespace

// The text of a struct key whose toString throws leaves no copy or buffer behind.
TEST_F(DsMap, AKeyWhoseTextThrowsLeavesNothingBehind) {
  // Registered only when the lookup finds nothing, so running the test again in the same process
  // adds no second entry.
  if (Function_FindBuiltin("ds_key_text_throws") < 0) Function_Add("ds_key_text_throws", kwl_key_text_throws, 0, false);
  QkObjectBase* key = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  Struct_Init(key);
  const GCOwnerScope keep(key);
  // With this member in place, turning the struct into text runs the function that throws.
  Method_CreateForIndex(key->GetOrAddMember("toString"), Function_FindBuiltin("ds_key_text_throws"));
  const int32_t map = Create();
  RValue keyValue;
  keyValue.obj = key;
  keyValue.flags = 0;
  keyValue.kind = VALUE_OBJECT;
  Call("ds_map_add", {M(map), keyValue, Real(1)});
  auto keyAt = [&] {
    try {
      // Asking for the key as text is what runs toString. The line after it is reached only if
      // nothing was thrown, so it records a failure; the catch names the one expected type.
      DsMap_KeyAt(map, 0);
      ADD_FAILURE() << "the key's text did not throw";
    } catch (QkKwLException&) {
    }
  };
  // One throw happens before the bytes are counted, so memory that is set up once on first use
  // does not look like a leak.
  keyAt();
  const int64_t before = MemoryManager::GetBytesInUse();
  // Repeating it eight times makes even a small block left behind by each throw add up to a
  // visible difference.
  for (int i = 0; i < 8; ++i) keyAt();
  EXPECT_EQ(MemoryManager::GetBytesInUse(), before);
}
