/*
 * Checks that RollbackDeserializer rebuilds what RollbackSerializer wrote, and how it reacts to
 * damaged bytes. The instance tests save one live instance and load the record into another; the
 * value tests mostly build the bytes by hand and read a single value. Two kinds of failure are
 * kept apart: a reader error means the bytes can no longer be followed and the load is refused,
 * while an entry in Errors() reports a bad value that could be stepped over, after which reading
 * goes on.
 */
#include "runtime/rollback/state/rollback_deserialize.h"

#include <gtest/gtest.h>

#include "runtime/script/array_access.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/struct.h"
#include "runtime/value/instance.h"
#include "value/instance_fixture.h"

namespace Rollback {
namespace {

class RollbackDeserializeRecord : public InstanceFixture {
 protected:
  std::vector<uint8_t> Save(CInstance* instance, const std::vector<int32_t>& ids = {}) {
    StateWriter out;
    RollbackSerializer writer(ids);
    writer.WriteInstance(out, instance);
    return out.Bytes();
  }
  // Hands out the reader's error text whether or not the load succeeded. A successful load must
  // also use up the whole record, so a reader that stops early fails here even if the fields look
  // right.
  bool Load(const std::vector<uint8_t>& bytes, CInstance* instance, std::string* error = nullptr) {
    StateReader in(bytes.data(), bytes.size());
    RollbackDeserializer reader({});
    bool ok = reader.ReadInstance(in, instance, false);
    if (error != nullptr) *error = in.Error();
    if (ok) {
      EXPECT_EQ(in.Remaining(), 0u);
    }
    return ok;
  }
};

TEST_F(RollbackDeserializeRecord, RoundTripRestoresFieldsPathAndVariables) {
  AddObject(0);
  Resolve();
  CInstance* a = Make(0, 10, 20);
  a->i_imagescalex = 2;
  a->i_imageangle = 45;
  a->i_hspeed = 1.5f;
  a->i_timer[11] = 7;
  a->i_bbox[0] = 1;
  a->i_bbox[1] = 2;
  a->i_bbox[2] = 3;
  a->i_bbox[3] = 4;
  a->i_flags &= ~INSTANCE_FLAG_BBOX_DIRTY;
  a->i_flags |= INSTANCE_FLAG_PERSISTENT;
  a->PathTimeline()->pathPosition = 0.25f;
  a->i_pathtimeline->timelineSpeed = 3;
  a->AddRealMember("hp", 42, 0);
  a->AddStringMember("who", "rex", 0);
  std::vector<uint8_t> saved = Save(a);
  // Peers and files rely on the layout: x after flags, object, sprite, nine
  // drawing floats, blend, mask and depth; the box as left, right, top, bottom.
  auto floatAt = [&](size_t at) {
    float f;
    memcpy(&f, saved.data() + at, 4);
    return f;
  };
  // Fifteen words of 4 bytes come before x: three for flags, object and sprite, nine floats, and
  // three for blend, mask and depth, which gives 60.
  EXPECT_EQ(floatAt(60), 10);
  EXPECT_EQ(floatAt(112), 1);
  // The record swaps the two middle values: i_bbox holds left, top, right, bottom as 1, 2, 3, 4,
  // and the bytes hold 1, 3, 2, 4.
  EXPECT_EQ(floatAt(116), 3);
  EXPECT_EQ(floatAt(120), 2);
  EXPECT_EQ(floatAt(124), 4);

  CInstance* b = Make(0, 0, 0);
  b->AddRealMember("kept", 9, 0);  // not in the record: stays
  b->AddRealMember("hp", 1, 0);
  ASSERT_TRUE(Load(saved, b));
  EXPECT_EQ(b->i_x, 10);
  EXPECT_EQ(b->i_y, 20);
  EXPECT_EQ(b->i_imagescalex, 2);
  EXPECT_EQ(b->i_imageangle, 45);
  EXPECT_EQ(b->i_hspeed, 1.5f);
  EXPECT_EQ(b->i_timer[11], 7);
  for (int i = 0; i < 4; i++) EXPECT_EQ(b->i_bbox[i], a->i_bbox[i]) << i;
  EXPECT_TRUE(b->i_flags & INSTANCE_FLAG_PERSISTENT);
  ASSERT_NE(b->i_pathtimeline, nullptr);
  EXPECT_EQ(b->i_pathtimeline->pathPosition, 0.25f);
  EXPECT_EQ(b->i_pathtimeline->timelineSpeed, 3);
  EXPECT_EQ(b->GetOrAddMember("hp")->real, 42);
  EXPECT_STREQ(b->GetOrAddMember("who")->str->text, "rex");
  EXPECT_EQ(b->GetOrAddMember("kept")->real, 9);

  // Saving the loaded instance gives the same bytes back, but for the kept variable.
  CInstance* c = Make(0, 0, 0);
  ASSERT_TRUE(Load(saved, c));
  EXPECT_EQ(Save(c), saved);
}

TEST_F(RollbackDeserializeRecord, InstancesHeldAsStructValuesComeBackByIdentity) {
  AddObject(0);
  Resolve();
  CInstance* a = Make(0);
  CInstance* friendly = Make(0);
  RValue me, other;
  me.obj = a;
  me.flags = 0;
  me.kind = VALUE_OBJECT;
  other = me;
  other.obj = friendly;
  a->AddValueMember("me", &me, 0);
  a->AddValueMember("pal", &other, 0);
  std::vector<uint8_t> saved = Save(a);
  // A third instance, so that the two references differ in outcome: "me" has to follow the load to
  // b instead of pointing back at a, while "pal" still finds the same live instance.
  CInstance* b = Make(0);
  ASSERT_TRUE(Load(saved, b));
  // The record's own instance is the one read into; others are found by id.
  EXPECT_EQ(b->GetOrAddMember("me")->obj, b);
  EXPECT_EQ(b->GetOrAddMember("pal")->obj, friendly);
}

TEST_F(RollbackDeserializeRecord, PathlessRecordKeepsARunningPath) {
  AddObject(0);
  Resolve();
  CInstance* a = Make(0);
  CInstance* b = Make(0);
  // The record from a holds no path data, as PathTimeline() was not called on a. Loading it must
  // leave the block that b already has, with its index 3, rather than clear it.
  b->PathTimeline()->pathIndex = 3;
  ASSERT_TRUE(Load(Save(a), b));
  ASSERT_NE(b->i_pathtimeline, nullptr);
  EXPECT_EQ(b->i_pathtimeline->pathIndex, 3);
}

TEST_F(RollbackDeserializeRecord, DamagedRecordIsRefusedAndLeavesTheInstanceAlone) {
  AddObject(0);
  Resolve();
  CInstance* a = Make(0, 5, 6);
  a->AddRealMember("hp", 42, 0);
  std::vector<uint8_t> saved = Save(a);
  CInstance* b = Make(0, 1, 1);
  b->AddRealMember("hp", 1, 0);
  // Every cut, and a variable count far beyond the bytes.
  for (size_t cut = 0; cut < saved.size(); cut++) {
    std::vector<uint8_t> part(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(cut));
    std::string error;
    // The same b takes each failed load, so the checks on it at the end cover them all. Cuts
    // inside the variables come after x in the record, so fields must not be written to b as soon
    // as they are read.
    EXPECT_FALSE(Load(part, b, &error)) << cut;
    EXPECT_FALSE(error.empty()) << cut;
  }
  std::vector<uint8_t> huge = saved;
  // The last variable takes 3 + 4 + 8 = 15 bytes and the count 4 more, so the count starts 19
  // bytes before the end. The number put there, about 268 million, has to be checked against the
  // 15 bytes left.
  size_t countAt = saved.size() - (3 + 4 + 8) - 4;  // before "hp\0", kind word and real
  int32_t many = 0x10000000;
  memcpy(huge.data() + countAt, &many, 4);
  std::string error;
  EXPECT_FALSE(Load(huge, b, &error));
  EXPECT_NE(error.find("variables do not fit"), std::string::npos) << error;
  EXPECT_EQ(b->i_x, 1);
  EXPECT_EQ(b->GetOrAddMember("hp")->real, 1);
}

// Builds input from 32-bit words in the machine's byte order, followed by single bytes. Bytes({2},
// {9}) gives 2, 0, 0, 0, 9 on a little-endian machine, and the numbers spelled out in the tails
// below are low byte first to match.
std::vector<uint8_t> Bytes(std::initializer_list<int32_t> words, std::initializer_list<uint8_t> tail = {}) {
  std::vector<uint8_t> out;
  for (int32_t w : words) {
    const auto* p = reinterpret_cast<const uint8_t*>(&w);
    out.insert(out.end(), p, p + 4);
  }
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

struct Read {
  bool ok;
  std::string error;                // the reader's failure: the bytes are refused
  std::vector<std::string> errors;  // errors met while the bytes stayed readable
};

// Reads one value. With kept set, the value goes to the caller, who then has to free it; otherwise
// it is freed here, after a failed read too.
Read ReadOne(const std::vector<uint8_t>& bytes, const std::vector<int32_t>& ids = {}, RValue* kept = nullptr) {
  StateReader in(bytes.data(), bytes.size());
  RollbackDeserializer reader(ids);
  RValue value;
  // Braced initialisers are evaluated from left to right, so ReadValue has finished before the two
  // error fields are fetched.
  Read r{reader.ReadValue(in, nullptr, &value), in.Error(), reader.Errors()};
  if (kept != nullptr) {
    *kept = value;
  } else {
    RValue_Free(&value);
  }
  return r;
}

TEST(RollbackDeserialize, DamageThatLeavesTheBytesUnreadableRefusesThem) {
  std::vector<uint8_t> deep;
  // Each level is an array whose single element is the next level, 13 bytes at a time. The nesting
  // limit must be met before the bytes run out after level 1000, or the message would be about
  // truncation.
  for (int i = 0; i < 1000; i++) {
    std::vector<uint8_t> level = Bytes({2}, {kRefNew});
    for (uint8_t b : Bytes({i, 1})) level.push_back(b);  // RefID i, length 1
    deep.insert(deep.end(), level.begin(), level.end());
  }
  std::vector<uint8_t> noEnd = Bytes({1}, {'a', 'b'});
  // The first word is the value's kind, and for kind 6 the third word is the object kind. The
  // lengths ending in 0x7F are 2147483647, a positive number, so a check for negative lengths
  // alone would let them through.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"empty", {}, "truncated"},
      {"short real", Bytes({0, 0}), "truncated"},
      {"text without end", noEnd, "has no end"},
      {"array marker 9", Bytes({2}, {9, 0, 0, 0, 0}), "Invalid ReferenceKind 9 (malformed input?)."},
      {"array as the record's instance", Bytes({2}, {kRefRoot}), "Invalid ReferenceKind 2 (malformed input?)."},
      {"array never read", Bytes({2}, {kRefWritten, 5, 0, 0, 0}), "RefID 5 has no object (malformed input?)."},
      {"array length past the end", Bytes({2}, {kRefNew, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}), "do not fit"},
      {"object marker 7", Bytes({6, 0, 0}, {7}), "Invalid ReferenceKind 7 (malformed input?)."},
      {"object never read", Bytes({6, 0, 0}, {kRefWritten, 4, 0, 0, 0}), "RefID 4 has no object (malformed input?)."},
      {"members past the end", Bytes({6, 0, 0}, {kRefNew, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}), "do not fit"},
      {"channels past the end", Bytes({6, 0, 11}, {kRefNew, 0, 0, 0, 0, 'c', 0, 0xFF, 0xFF, 0, 0}), "do not fit"},
      {"deep nesting", deep, "nest deeper"},
  };
  for (const Case& c : cases) {
    Read r = ReadOne(c.bytes);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.what << ": " << r.error;
  }
}

TEST(RollbackDeserialize, WhatTheBytesCanBeSteppedOverIsAnErrorAndReadingGoesOn) {
  // Each case ends with the real 9, which must still be read.
  auto then9 = [](std::vector<uint8_t> bytes) {
    // The value under test is put first in a two-element array, with a 12-byte real after it. If
    // the reader stepped over too many or too few bytes, the second element would not come out as
    // 9.
    std::vector<uint8_t> nine = Bytes({0});
    double d = 9;
    nine.insert(nine.end(), reinterpret_cast<uint8_t*>(&d), reinterpret_cast<uint8_t*>(&d) + 8);
    std::vector<uint8_t> out = Bytes({2}, {kRefNew, 0, 0, 0, 0, 2, 0, 0, 0});  // an array of two
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.insert(out.end(), nine.begin(), nine.end());
    return out;
  };
  // Position 3 is the first one past a list of three ids, and -1 lies just below the first, so
  // both ends of the check are met.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<int32_t> ids;
    const char* message;
  } cases[] = {
      {"unknown kind", Bytes({99}), {}, "Invalid RValue in deserialisation."},
      {"position past the list", Bytes({15, 3}), {7, 8, 9},
       "Instance mapping is enabled but we tried to deserialise an out of range index. 3 is not in [0, 3]."},
      {"negative position", Bytes({15, -1}), {7},
       "Instance mapping is enabled but we tried to deserialise an out of range index. -1 is not in [0, 1]."},
      {"object kind it cannot make", Bytes({6, 0, 29}, {kRefNew, 0, 0, 0, 0, 0, 0, 0, 0}), {},
       "No idea how to create OBJECT_KIND=29."},
  };
  for (const Case& c : cases) {
    RValue value;
    Read r = ReadOne(then9(c.bytes), c.ids, &value);
    EXPECT_TRUE(r.ok) << c.what << ": " << r.error;
    EXPECT_EQ(r.errors, std::vector<std::string>{c.message}) << c.what;
    ASSERT_EQ(value.kind, VALUE_ARRAY) << c.what;
    ASSERT_EQ(value.arr->length, 2) << c.what;
    EXPECT_EQ(value.arr->items[1].real, 9) << c.what;
    RValue_Free(&value);
  }
  // An out-of-range position is kept as the id.
  RValue value;
  ReadOne(Bytes({15, 3}), {7, 8, 9}, &value);
  // The id sits in the low 32 bits of the reference, so the rest is masked off before comparing.
  EXPECT_EQ(static_cast<int32_t>(value.i64 & 0xFFFFFFFF), 3);
}

// The value mixes a string, an array inside an array and a struct, so the cuts fall inside
// different encodings and between elements.
TEST(RollbackDeserialize, EveryTruncationOfAGoodValueIsRefused) {
  RValue str;
  RValue_SetString(&str, "abc");
  QkObjectBase* s = Struct_New();
  s->AddRealMember("a", 2, 0);
  ArrayRef* inner = ArrayRef_Create();
  ArrayRef_Reserve(inner, 1);
  inner->items[0].i32 = 5;
  inner->items[0].flags = 0;
  inner->items[0].kind = VALUE_INT32;
  inner->length = 1;
  ArrayRef* outer = ArrayRef_Create();
  ArrayRef_Reserve(outer, 3);
  RValue_CopyNew(&outer->items[0], &str);
  // The inner array is handed over without a copy, unlike str, so only the string needs a free of
  // its own at the end.
  outer->items[1].arr = inner;
  outer->items[1].flags = 0;
  outer->items[1].kind = VALUE_ARRAY;
  outer->items[2].obj = s;
  outer->items[2].flags = 0;
  outer->items[2].kind = VALUE_OBJECT;
  outer->length = 3;
  RValue value;
  value.arr = outer;
  value.flags = 0;
  value.kind = VALUE_ARRAY;
  StateWriter out;
  RollbackSerializer({}).WriteValue(out, nullptr, value);
  const std::vector<uint8_t>& bytes = out.Bytes();
  for (size_t cut = 0; cut < bytes.size(); cut++) {
    Read r = ReadOne(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(r.ok) << "cut at " << cut;
    EXPECT_FALSE(r.error.empty()) << "cut at " << cut;
  }
  RValue_Free(&value);
  RValue_Free(&str);
}

}  // namespace
}  // namespace Rollback
