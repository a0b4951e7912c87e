// The value encoding of saved games: the bytes of each kind, values that come
// back as they went, what cannot come back, and arrays that repeat or nest too
// deeply.
#include <cmath>
#include <memory>

#include "run/saved_game/saved_game_fixture.h"
#include "runtime/data/buffer.h"
#include "runtime/run/saved_game/save_stream.h"
#include "runtime/value/struct.h"

using namespace savetest;
using builtin_test::Arr;
using builtin_test::Held;
using script_test::Bool;
using script_test::I32;
using script_test::I64;
using script_test::Real;
using script_test::Str;
using script_test::Undef;

namespace {

class ValueRecord : public SavedGameRun {
 protected:
  std::unique_ptr<IBuffer> buffer{Buffer_NewObject(64, BUFFER_GROW, 1)};

  std::vector<uint8_t> Bytes() const { return {buffer->data, buffer->data + buffer->position}; }
  // The value written, then read back from the start.
  Held RoundTrip(const RValue& value) {
    buffer->position = 0;
    SaveWriter out(buffer.get());
    RValue_WriteToBuffer(&value, out);
    EXPECT_TRUE(out.ok());
    buffer->position = 0;
    SaveReader in(buffer.get());
    SavedValue read;
    EXPECT_TRUE(SavedValue_Read(in, &read)) << in.error();
    Held back;
    SavedValue_ToRValue(read, &back.v);
    return back;
  }
};

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
std::vector<uint8_t> U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

}  // namespace

TEST_F(ValueRecord, EachKindHasItsBytes) {
  const struct {
    const char* name;
    RValue value;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"real", Real(1.5), Concat({U32(0), {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}})},
      {"bool", Bool(true), Concat({U32(13), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}})},
      {"string", Str("ab"), Concat({U32(1), {'a', 'b', 0}})},
      {"int32", I32(-2), Concat({U32(7), U32(0xFFFFFFFE)})},
      {"int64", I64(0x0102030405060708), Concat({U32(10), {8, 7, 6, 5, 4, 3, 2, 1}})},
      {"array", Arr({Real(0), Str("")}), Concat({U32(2), U32(2), U32(0), {0, 0, 0, 0, 0, 0, 0, 0}, U32(1), {0}})},
      {"undefined", Undef(), U32(5)},
  };
  for (const auto& c : cases) {
    buffer->position = 0;
    SaveWriter out(buffer.get());
    RValue_WriteToBuffer(&c.value, out);
    EXPECT_EQ(Bytes(), c.bytes) << c.name;
    RValue copy = c.value;
    RValue_Free(&copy);
  }
}

TEST_F(ValueRecord, ValuesComeBackAsTheyWent) {
  RValue ref;
  RValue_SetRef(&ref, 0x01000001, 3);
  const RValue values[] = {Real(-0.25), Real(INFINITY), Bool(false), Str("h\xC3\xA9llo"), Str(""), I32(INT32_MIN),
                           I64(INT64_MAX), ref, Undef(), Arr({Real(1), Arr({Str("x"), Arr({})}), Bool(true)})};
  for (const RValue& v : values) {
    Held back = RoundTrip(v);
    EXPECT_EQ(ValueText(&back.v), ValueText(&v));
    EXPECT_EQ(RValue_Kind(&back.v), RValue_Kind(&v)) << ValueText(&v);
    RValue copy = v;
    RValue_Free(&copy);
  }
}

// An unset value goes as its own kind word and comes back unset; any kind word
// past the last kind carries nothing more and reads as unset too.
TEST_F(ValueRecord, UnsetAndKindWordsPastTheLastKindCarryNothing) {
  RValue unset;
  RValue_SetUnset(&unset);
  buffer->position = 0;
  SaveWriter out(buffer.get());
  RValue_WriteToBuffer(&unset, out);
  EXPECT_EQ(Bytes(), U32(VALUE_UNSET));
  for (uint32_t kind : {uint32_t(VALUE_UNSET), 16u, 99u}) {
    buffer->position = 0;
    SaveWriter words(buffer.get());
    words.U32(kind);
    words.U32(uint32_t(VALUE_REAL));  // the next value's kind, not a payload
    buffer->position = 0;
    SaveReader in(buffer.get());
    SavedValue first;
    ASSERT_TRUE(SavedValue_Read(in, &first)) << kind << ": " << in.error();
    EXPECT_EQ(in.Position(), 4u) << kind;
    Held back;
    SavedValue_ToRValue(first, &back.v);
    EXPECT_TRUE(RValue_IsUnset(&back.v)) << kind;
  }
}

TEST_F(ValueRecord, WhatCannotComeBackIsUndefined) {
  Held object;
  Struct_Construct(&object.v);
  RValue pointer;
  pointer.ptr = buffer->data;
  pointer.flags = 0;
  pointer.kind = VALUE_PTR;
  // A pointer of another run would point anywhere; an object has no contents here.
  for (const RValue* v : {&object.v, &pointer}) {
    Held back = RoundTrip(*v);
    EXPECT_EQ(RValue_Kind(&back.v), uint32_t(VALUE_UNDEFINED)) << RValue_Kind(v);
  }
}

TEST_F(ValueRecord, ArraysThatRepeatOrNestTooDeeplyStop) {
  // An array holding itself.
  Held loop(Arr({Real(1), Real(2)}));
  RValue_Assign(&loop.v.arr->items[1], &loop.v);
  Held back = RoundTrip(loop.v);
  EXPECT_EQ(ValueText(&back.v), "[1,undefined]");
  RValue none = Undef();
  RValue_Assign(&loop.v.arr->items[1], &none);

  // Nested deeper than a reader takes: cut where the limit is.
  Held deep(Arr({}));
  for (int i = 0; i < kSavedValueDepthLimit + 10; ++i) {
    RValue inner = deep.v;
    deep.v = Arr({inner});
  }
  Held cut = RoundTrip(deep.v);
  int depth = 0;
  for (const RValue* v = &cut.v; RValue_Kind(v) == VALUE_ARRAY && v->arr->length > 0; v = &v->arr->items[0]) ++depth;
  EXPECT_EQ(depth, kSavedValueDepthLimit);

  // Such bytes from outside are refused.
  buffer->position = 0;
  SaveWriter out(buffer.get());
  for (int i = 0; i < kSavedValueDepthLimit + 1; ++i) {
    out.U32(VALUE_ARRAY);
    out.S32(1);
  }
  out.U32(VALUE_UNDEFINED);
  buffer->position = 0;
  SaveReader in(buffer.get());
  SavedValue read;
  EXPECT_FALSE(SavedValue_Read(in, &read));
  EXPECT_EQ(in.error(), "arrays are nested too deeply");
}
