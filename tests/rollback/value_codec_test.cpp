#include "runtime/rollback/state/value_codec.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/script/array_access.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/ref_string.h"

namespace Rollback {
namespace {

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

std::vector<uint8_t> Encode(const RValue& value, const std::vector<int32_t>& ids = {}) {
  StateWriter out;
  ValueWriter writer(ids);
  EXPECT_TRUE(writer.Write(out, value)) << writer.Error();
  return out.Bytes();
}

RValue Decode(const std::vector<uint8_t>& bytes, const std::vector<int32_t>& ids = {}, std::string* error = nullptr) {
  StateReader in(bytes.data(), bytes.size());
  ValueReader reader(ids);
  RValue out;
  bool ok = reader.Read(in, &out);
  if (error != nullptr) {
    *error = in.Error();
  } else {
    EXPECT_TRUE(ok) << in.Error();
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
    if (value.kind == VALUE_STRING) {
      EXPECT_STREQ(back.str->text, "héllo");
    } else if (value.kind == VALUE_INT32) {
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
    RValue ref = Kind(VALUE_REF, (uint64_t{7} << 32) | static_cast<uint32_t>(c.id));
    std::vector<uint8_t> bytes = Encode(ref, c.ids);
    if (c.kindBack == VALUE_REF && !c.ids.empty()) {
      int32_t position = -1;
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
  RValue_CopyNew(&outer.arr->items[2], &outer);
  std::vector<uint8_t> bytes = Encode(outer);
  RValue back = Decode(bytes);
  ASSERT_EQ(back.kind, VALUE_ARRAY);
  ASSERT_EQ(back.arr->length, 3);
  RValue* items = back.arr->items;
  ASSERT_EQ(items[0].kind, VALUE_ARRAY);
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
  EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{4, 0, 0, 0}));
}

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
  for (int i = 0; i < 1000; i++) {
    std::vector<uint8_t> level = {2, 0, 0, 0, kRefNew};
    for (uint8_t b : Bytes({i, 1})) level.push_back(b);  // number i, length 1
    deep.insert(deep.end(), level.begin(), level.end());
  }
  std::vector<uint8_t> badMarker = Bytes({2});
  badMarker.push_back(9);
  badMarker.resize(9, 0);
  std::vector<uint8_t> unknownArray = Bytes({2});
  unknownArray.push_back(kRefWritten);
  unknownArray.insert(unknownArray.end(), {5, 0, 0, 0});
  std::vector<uint8_t> hugeArray = Bytes({2});
  hugeArray.push_back(kRefNew);
  for (uint8_t b : Bytes({0, 0x7FFFFFFF})) hugeArray.push_back(b);
  std::vector<uint8_t> noEnd = Bytes({1});
  noEnd.insert(noEnd.end(), {'a', 'b'});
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
      {"array never read", unknownArray, {}, "array 5 has not been read"},
      {"length past the end", hugeArray, {}, "does not fit"},
      {"deep nesting", deep, {}, "nest deeper"},
  };
  for (const Case& c : cases) {
    std::string error;
    RValue back = Decode(c.bytes, c.ids, &error);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    RValue_Free(&back);
  }
}

TEST(RollbackValueCodec, EveryTruncationOfAGoodValueIsRefused) {
  RValue str;
  RValue_SetString(&str, "abc");
  RValue value = Array({Real(1), str, Array({Kind(VALUE_INT32, 5)})});
  std::vector<uint8_t> bytes = Encode(value);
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
