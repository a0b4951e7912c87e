/*
 * Turns script values into bytes and back, and checks that kind, content and sharing survive and
 * that damaged bytes are refused with a telling message. Small builders make the input values,
 * Encode and Decode carry them through a writer and a reader, and Bytes builds input by hand for
 * the damaged cases. Both directions need the same id list, because an instance reference travels
 * as a position in it. Arrays and objects draw their reference numbers from one sequence, which is
 * how shared and cyclic values find each other again.
 */
#include "runtime/rollback/state/value_codec.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/builtins/method_builtins.h"
#include "runtime/script/array_access.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/method_value.h"
#include "runtime/value/ref_string.h"
#include "runtime/value/struct.h"

namespace Rollback {
namespace {

// Sets the raw bits and takes no reference on anything. For arrays and objects the caller passes 0
// and fills in the pointer afterwards.
RValue Kind(uint32_t kind, uint64_t bits) {
  RValue v;
  v.bits = bits;
  v.flags = 0;
  v.kind = kind;
  return v;
}
RValue Real(double d) {
  RValue v;
  RValue_SetReal(&v, d);
  return v;
}
// Items are copied in with RValue_CopyNew, so a nested array is shared with the caller's value and
// not duplicated; the sharing tests rest on that. The length is set last, once the slots are
// filled.
RValue Array(std::initializer_list<RValue> items) {
  ArrayRef* array = ArrayRef_Create();
  ArrayRef_Reserve(array, static_cast<int32_t>(items.size()));
  int32_t i = 0;
  for (const RValue& item : items) RValue_CopyNew(&array->items[i++], &item);
  array->length = i;
  RValue v = Kind(VALUE_ARRAY, 0);
  v.arr = array;
  return v;
}

// A refused value is reported with the writer's message, but the bytes written so far are still
// returned. Tests that expect a refusal use ValueWriter directly.
std::vector<uint8_t> Encode(const RValue& value, const std::vector<int32_t>& ids = {}) {
  StateWriter out;
  ValueWriter writer(ids);
  EXPECT_TRUE(writer.Write(out, value)) << writer.Error();
  return out.Bytes();
}

// Without an error pointer the read has to succeed. With one, the reader's message goes to the
// caller and neither success nor leftover bytes are checked here.
RValue Decode(const std::vector<uint8_t>& bytes, const std::vector<int32_t>& ids = {}, std::string* error = nullptr) {
  StateReader in(bytes.data(), bytes.size());
  ValueReader reader(ids);
  RValue out;
  bool ok = reader.Read(in, &out);
  if (error != nullptr) {
    *error = in.Error();
  } else {
    EXPECT_TRUE(ok) << in.Error();
    // Bytes left over would mean that reader and writer disagree on the length of some value,
    // which in a longer stream would shift everything after it.
    EXPECT_EQ(in.Remaining(), 0u);
  }
  return out;
}

TEST(RollbackValueCodec, ScalarKindsRoundTrip) {
  RValue str;
  RValue_SetString(&str, "héllo");
  const RValue cases[] = {
      Real(-2.5),
      Kind(VALUE_BOOL, 0),
      Kind(VALUE_INT32, 0xFFFFFFF9u),  // -7
      Kind(VALUE_INT64, 0x8000000000000001ull),
      Kind(VALUE_UNDEFINED, 0),
      Kind(VALUE_NULL, 0),
      Kind(VALUE_PTR, 0x1234),
      str,
  };
  for (const RValue& value : cases) {
    RValue back = Decode(Encode(value));
    ASSERT_EQ(back.kind, value.kind);
    // Text is compared by content, since the copy has a string of its own. Undefined and null are
    // compared by kind alone.
    if (value.kind == VALUE_STRING) {
      EXPECT_STREQ(back.str->text, "héllo");
    } else if (value.kind == VALUE_INT32) {
      // 0xFFFFFFF9 is -7 as a signed 32-bit number. The upper half of the bits is not compared for
      // this kind.
      EXPECT_EQ(back.i32, -7);
    } else if (value.kind != VALUE_UNDEFINED && value.kind != VALUE_NULL) {
      EXPECT_EQ(back.bits, value.bits) << value.kind;
    }
    RValue_Free(&back);
  }
  RValue_Free(&str);
}

TEST(RollbackValueCodec, InstanceReferencesUseTheIdList) {
  const std::vector<int32_t> ids = {100010, 100020, 100030};
  // kindBack and idBack are what the reference should become: an id missing from a list that was
  // given turns into undefined, while with no list the id itself is kept.
  struct Case {
    int32_t id;
    std::vector<int32_t> ids;
    uint32_t kindBack;
    int32_t idBack;
  } cases[] = {
      {100030, ids, VALUE_REF, 100030},      // the third managed instance: position 2
      {555, ids, VALUE_UNDEFINED, 0},        // not in the section
      {42, {}, VALUE_REF, 42},               // no id list: raw id
  };
  for (const Case& c : cases) {
    // The 7 in the upper half is not preserved: what comes back carries kInstanceRefTag there,
    // whatever the original held.
    RValue ref = Kind(VALUE_REF, (uint64_t{7} << 32) | static_cast<uint32_t>(c.id));
    std::vector<uint8_t> bytes = Encode(ref, c.ids);
    if (c.kindBack == VALUE_REF && !c.ids.empty()) {
      int32_t position = -1;
      // Skips the four-byte kind to read the position itself. 100030 stands at index 2 of the
      // list, so 2 is stored and not the id.
      memcpy(&position, bytes.data() + 4, 4);
      EXPECT_EQ(position, 2);
    }
    RValue back = Decode(bytes, c.ids);
    EXPECT_EQ(back.kind, c.kindBack) << c.id;
    if (c.kindBack == VALUE_REF) {
      EXPECT_EQ(static_cast<int32_t>(back.i64 & 0xFFFFFFFF), c.idBack);
      EXPECT_EQ(static_cast<uint32_t>(back.i64 >> 32), kInstanceRefTag);
    }
  }
}

TEST(RollbackValueCodec, SharedAndCyclicArraysComeBackShared) {
  RValue inner = Array({Real(1), Real(2)});
  RValue outer = Array({inner, inner, Real(3)});
  // outer[2] becomes outer itself.
  RValue_Free(&outer.arr->items[2]);
  // The slot was freed first because it is filled here as if it were new. From now on outer
  // contains itself, and a writer without reference numbers would never finish.
  RValue_CopyNew(&outer.arr->items[2], &outer);
  // Expected size: outer takes 13 bytes (kind 4, marker 1, number 4, length 4), inner 13 + 2 * 12
  // = 37, and the two repeats 9 each, 68 in all. The limit below comes to 80, while writing inner
  // twice in full would take 96.
  std::vector<uint8_t> bytes = Encode(outer);
  RValue back = Decode(bytes);
  ASSERT_EQ(back.kind, VALUE_ARRAY);
  ASSERT_EQ(back.arr->length, 3);
  RValue* items = back.arr->items;
  ASSERT_EQ(items[0].kind, VALUE_ARRAY);
  // Compares pointers, not contents: two equal but separate arrays would no longer see each
  // other's changes.
  EXPECT_EQ(items[0].arr, items[1].arr);
  EXPECT_EQ(items[0].arr->length, 2);
  EXPECT_EQ(items[0].arr->items[1].real, 2.0);
  EXPECT_EQ(items[2].arr, back.arr);
  // Written once in full: a second occurrence costs marker and number only.
  EXPECT_LT(bytes.size(), 4u + 9 + 4 + (4 + 9 + 4 + 2 * 12) + 2 * 9 + 4);
}

TEST(RollbackValueCodec, NullArrayReadsBackAsANewEmptyArray) {
  RValue none = Kind(VALUE_ARRAY, 0);
  std::vector<uint8_t> bytes = Encode(none);
  // Kind 2, the marker and a number, with no length after them. The reader makes an array for it,
  // so the pointer is not null afterwards.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 0, 0, 0, kRefEmptyArray, 0, 0, 0, 0}));
  RValue back = Decode(bytes);
  ASSERT_EQ(back.kind, VALUE_ARRAY);
  ASSERT_NE(back.arr, nullptr);
  EXPECT_EQ(back.arr->length, 0);
}

TEST(RollbackValueCodec, KindsAStateCannotHoldAreRefusedByName) {
  StateWriter out;
  ValueWriter writer({});
  EXPECT_FALSE(writer.Write(out, Kind(VALUE_VEC3, 0)));
  EXPECT_EQ(writer.Error(), "Can't serialize RValue with kind=4 (vec3).");
  // The kind is written before the refusal, so after a false result the stream ends in an
  // unfinished value.
  EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{4, 0, 0, 0}));
}

// Copies each word in the machine's own byte order, which agrees with the expected bytes on a
// little-endian machine.
std::vector<uint8_t> Bytes(std::initializer_list<int32_t> words) {
  std::vector<uint8_t> out;
  for (int32_t w : words) {
    const auto* p = reinterpret_cast<const uint8_t*>(&w);
    out.insert(out.end(), p, p + 4);
  }
  return out;
}

TEST(RollbackValueCodec, DamagedInputIsRefusedWithAClearError) {
  std::vector<uint8_t> deep;
  // Each level is an array of one item whose item is the next level. The numbers differ, so the
  // depth is what stops the reader and not a number used twice.
  for (int i = 0; i < 1000; i++) {
    std::vector<uint8_t> level = {2, 0, 0, 0, kRefNew};
    for (uint8_t b : Bytes({i, 1})) level.push_back(b);  // number i, length 1
    deep.insert(deep.end(), level.begin(), level.end());
  }
  std::vector<uint8_t> badMarker = Bytes({2});
  badMarker.push_back(9);
  // Four zero bytes after the marker leave room for a number, so the input is refused for its
  // marker and not for being too short.
  badMarker.resize(9, 0);
  std::vector<uint8_t> unknownArray = Bytes({2});
  unknownArray.push_back(kRefWritten);
  unknownArray.insert(unknownArray.end(), {5, 0, 0, 0});
  std::vector<uint8_t> hugeArray = Bytes({2});
  hugeArray.push_back(kRefNew);
  // Claims 2147483647 items with nothing behind them.
  for (uint8_t b : Bytes({0, 0x7FFFFFFF})) hugeArray.push_back(b);
  std::vector<uint8_t> noEnd = Bytes({1});
  noEnd.insert(noEnd.end(), {'a', 'b'});
  // The message is a part of the expected text, not the whole. For the list of three, position 3
  // is the first one outside.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<int32_t> ids;
    const char* message;
  } cases[] = {
      {"empty", {}, {}, "truncated"},
      {"short real", Bytes({0, 0}), {}, "truncated"},
      {"unknown kind", Bytes({99}), {}, "value kind 99"},
      {"vec3", Bytes({4}), {}, "value kind 4"},
      {"text without end", noEnd, {}, "has no end"},
      {"position past the list", Bytes({15, 3}), {7, 8, 9}, "instance position 3 is not in [0, 2]"},
      {"negative position", Bytes({15, -1}), {7}, "instance position -1"},
      {"unknown marker", badMarker, {}, "array marker 9"},
      {"array never read", unknownArray, {}, "RefID 5 has no array"},
      {"length past the end", hugeArray, {}, "does not fit"},
      {"deep nesting", deep, {}, "nest deeper"},
  };
  for (const Case& c : cases) {
    std::string error;
    RValue back = Decode(c.bytes, c.ids, &error);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    // Even after a failed read the result is released like any other value.
    RValue_Free(&back);
  }
}

// Stores the pointer without taking a reference. nullptr is allowed and gives a value of object
// kind that holds no object.
RValue Object(QkObjectBase* object) {
  RValue v = Kind(VALUE_OBJECT, 0);
  v.obj = object;
  return v;
}

TEST(RollbackValueCodec, SharedAndCyclicStructsComeBackShared) {
  QkObjectBase* s = Struct_New();
  s->AddRealMember("a", 1, 0);
  RValue self = Object(s);
  // The struct becomes a member of itself, so reading "me" has to find a struct that is still
  // being filled.
  s->AddValueMember("me", &self, 0);
  RValue value = Array({Object(s), Object(s), Object(nullptr)});
  std::vector<uint8_t> bytes = Encode(value);
  RValue back = Decode(bytes);
  ASSERT_EQ(back.kind, VALUE_ARRAY);
  ASSERT_EQ(back.arr->length, 3);
  QkObjectBase* first = back.arr->items[0].obj;
  ASSERT_EQ(back.arr->items[0].kind, VALUE_OBJECT);
  ASSERT_NE(first, nullptr);
  // The copy must be a new struct; a pointer carried through the bytes would pass the content
  // checks below as well.
  EXPECT_NE(first, s);
  EXPECT_EQ(back.arr->items[1].obj, first);
  EXPECT_EQ(back.arr->items[2].kind, VALUE_OBJECT);
  EXPECT_EQ(back.arr->items[2].obj, nullptr);
  EXPECT_EQ(first->FindMember("a")->real, 1);
  EXPECT_EQ(first->FindMember("me")->obj, first);
  RValue_Free(&back);
  RValue_Free(&value);
}

// Serves as a registered function to point at. The tests compare its index and never call it.
void MethodTarget(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 7); }

TEST(RollbackValueCodec, MethodsKeepTheirFunctionAndBoundSelf) {
  int32_t index = Function_FindBuiltin("rollback_test_method");
  // The name is looked up before it is added, so running the test again in the same process does
  // not register it twice.
  if (index < 0) {
    Function_Add("rollback_test_method", MethodTarget, 0, false);
    index = Function_FindBuiltin("rollback_test_method");
  }
  QkObjectBase* owner = Struct_New();
  owner->AddRealMember("hp", 3, 0);
  RValue unbound, bound;
  Method_ForIndex(unbound, index, nullptr);
  RValue_SetUndefined(&bound);
  Method_ForIndex(bound, index, owner);
  ASSERT_TRUE(Method_IsMethod(&unbound));
  ASSERT_TRUE(Method_IsMethod(&bound));
  RValue value = Array({unbound, bound});
  RValue back = Decode(Encode(value));
  ASSERT_EQ(back.arr->length, 2);
  for (int32_t i = 0; i < 2; i++) {
    ASSERT_TRUE(Method_IsMethod(&back.arr->items[i])) << i;
    EXPECT_EQ(Method_GetIndex(&back.arr->items[i]), index) << i;
  }
  EXPECT_EQ(Method_BoundSelf(reinterpret_cast<CScriptRef*>(back.arr->items[0].obj)), nullptr);
  QkObjectBase* self = Method_BoundSelf(reinterpret_cast<CScriptRef*>(back.arr->items[1].obj));
  ASSERT_NE(self, nullptr);
  // The bound struct is rebuilt from the bytes with its member, not passed on as the old pointer.
  EXPECT_NE(self, owner);
  EXPECT_EQ(self->FindMember("hp")->real, 3);
  RValue_Free(&back);
  RValue_Free(&value);
}

TEST(RollbackValueCodec, EngineObjectsWithoutEncodingAreRefused) {
  QkObjectBase* weak = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_WEAKREF);
  StateWriter out;
  ValueWriter writer({});
  // The kind word alone would allow this value, since structs and methods are kind 6 too; the
  // refusal depends on the sort of object behind it.
  EXPECT_FALSE(writer.Write(out, Object(weak)));
  EXPECT_EQ(writer.Error(), "Can't serialize RValue with kind=6 (object).");
}

TEST(RollbackValueCodec, DamagedObjectsAreRefusedWithAClearError) {
  // Whole words first, then single bytes, because the marker takes one byte and the fields after
  // it no longer fall on multiples of four.
  auto bytes = [](std::initializer_list<int32_t> head, std::initializer_list<uint8_t> tail) {
    std::vector<uint8_t> out = Bytes(head);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  };
  // kind 6, not null, struct, then the marker and what follows it.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"null flag 2", Bytes({6, 2}), "null flag 2"},
      {"marker 7", bytes({6, 0, 0}, {7, 0, 0, 0, 0}), "Invalid ReferenceKind 7"},
      {"earlier object missing", bytes({6, 0, 0}, {kRefWritten, 4, 0, 0, 0}), "RefID 4 has no object"},
      {"curve kind", bytes({6, 0, 11}, {kRefNew, 0, 0, 0, 0}), "No idea how to create OBJECT_KIND=11"},
      {"members past the end", bytes({6, 0, 0}, {kRefNew, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}), "do not fit"},
      {"root outside a record", bytes({6, 0, 0}, {kRefRoot}), "outside a record"},
      {"method bound flag 3", bytes({6, 0, 3}, {kRefNew, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}), "bound flag 3"},
  };
  for (const Case& c : cases) {
    std::string error;
    RValue back = Decode(c.bytes, {}, &error);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    RValue_Free(&back);
  }
  // A number given to an array cannot name an object too.
  QkObjectBase* s = Struct_New();
  std::vector<uint8_t> twice = Encode(Array({Object(s)}));
  // An empty struct ends with its number and its member count, four bytes each, so the number's
  // low byte stands eight from the end.
  twice[twice.size() - 8] = 0;  // the struct's number 1 becomes the array's 0
  std::string error;
  RValue back = Decode(twice, {}, &error);
  EXPECT_NE(error.find("RefID 0 is defined twice"), std::string::npos) << error;
  RValue_Free(&back);
}

TEST(RollbackValueCodec, EveryTruncationOfAGoodValueIsRefused) {
  RValue str;
  RValue_SetString(&str, "abc");
  QkObjectBase* s = Struct_New();
  s->AddRealMember("a", 2, 0);
  // Text, a nested array and a struct are mixed so that the cuts fall inside kinds, numbers,
  // lengths, names and contents alike.
  RValue value = Array({Real(1), str, Array({Kind(VALUE_INT32, 5)}), Object(s)});
  std::vector<uint8_t> bytes = Encode(value);
  // Starts with no bytes at all and stops one short of the full length, which is the one length
  // that must be accepted.
  for (size_t cut = 0; cut < bytes.size(); cut++) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    std::string error;
    RValue back = Decode(part, {}, &error);
    EXPECT_FALSE(error.empty()) << "cut at " << cut;
    RValue_Free(&back);
  }
  RValue_Free(&str);
}

}  // namespace
}  // namespace Rollback
