/*
 * Checks that script values survive being written to a saved state and read back. Encode runs a
 * value through RollbackSerializer into bytes, and Decode feeds them to RollbackDeserializer with
 * the same list of instance ids, since references are stored as positions in it. Arrays and
 * objects are written in full once and numbered, so sharing and cycles come back as equal
 * pointers. What the reader cannot rebuild is left pending until ResolvePendingInstances or
 * collected in Errors(), while reading goes on. Tests that expect such errors drive the reader
 * themselves, because Decode demands an empty error list.
 */
#include "runtime/rollback/state/rollback_serializer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/rollback/state/rollback_deserialize.h"
#include "script/script_test_support.h"
#include "support/raised_error.h"

#include "runtime/builtins/method_builtins.h"
#include "runtime/script/array_access.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/value/ref_string.h"
#include "runtime/value/struct.h"
#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/sequence_object.h"
#include "runtime/sequence/sequence_script.h"

using script_test::Real;

namespace Rollback {
namespace {

// Builds a value from its raw 64-bit payload, so a test can fix the exact bits. Helpers that need
// a pointer pass 0 and set arr or obj afterwards, which overwrites that payload.
RValue Kind(uint32_t kind, uint64_t bits) {
  RValue v;
  v.bits = bits;
  v.flags = 0;
  v.kind = kind;
  return v;
}
// Items are copied into their slots, so the caller still has its own values to deal with. An array
// value placed twice still refers to one ArrayRef, which the sharing test depends on.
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
  RollbackSerializer writer(ids);
  writer.WriteValue(out, nullptr, value);
  return out.Bytes();
}

// All bytes must be consumed, so a writer and reader that disagree on the size of a field fail
// here even when the value itself looks right.
RValue Decode(const std::vector<uint8_t>& bytes, const std::vector<int32_t>& ids = {}) {
  StateReader in(bytes.data(), bytes.size());
  RollbackDeserializer reader(ids);
  RValue out;
  EXPECT_TRUE(reader.ReadValue(in, nullptr, &out)) << in.Error();
  EXPECT_TRUE(reader.Errors().empty()) << reader.Errors().front();
  EXPECT_EQ(in.Remaining(), 0u);
  return out;
}

TEST(RollbackSerializer, ScalarKindsRoundTrip) {
  RValue str;
  RValue_SetString(&str, "héllo");
  // The int64 case sets both the top and the bottom bit: a trip through 32 bits would lose the
  // first, and one through a double the second. The accented string takes more bytes than it has
  // characters.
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
      // Only 32 bits of the payload belong to an int32, so the full 64 bits are not compared.
      EXPECT_EQ(back.i32, -7);
    } else if (value.kind != VALUE_UNDEFINED && value.kind != VALUE_NULL) {
      EXPECT_EQ(back.bits, value.bits) << value.kind;
    }
    RValue_Free(&back);
  }
  RValue_Free(&str);
}

TEST(RollbackSerializer, InstanceReferencesUseTheIdList) {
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
    // A reference carries a tag in its upper 32 bits and the instance id in the lower 32.
    RValue ref = Kind(VALUE_REF, (uint64_t{7} << 32) | static_cast<uint32_t>(c.id));
    std::vector<uint8_t> bytes = Encode(ref, c.ids);
    if (c.kindBack == VALUE_REF && !c.ids.empty()) {
      int32_t position = -1;
      // The four bytes after the kind word hold the position in the id list and not the id itself:
      // 100030 is the last of three, so 2.
      memcpy(&position, bytes.data() + 4, 4);
      EXPECT_EQ(position, 2);
    }
    RValue back = Decode(bytes, c.ids);
    // An id missing from a filled list comes back as undefined without an error, while an empty
    // list makes both sides use raw ids.
    EXPECT_EQ(back.kind, c.kindBack) << c.id;
    if (c.kindBack == VALUE_REF) {
      EXPECT_EQ(static_cast<int32_t>(back.i64 & 0xFFFFFFFF), c.idBack);
      EXPECT_EQ(static_cast<uint32_t>(back.i64 >> 32), kInstanceRefTag);
    }
  }
}

TEST(RollbackSerializer, SharedAndCyclicArraysComeBackShared) {
  RValue inner = Array({Real(1), Real(2)});
  RValue outer = Array({inner, inner, Real(3)});
  // outer[2] becomes outer itself.
  RValue_Free(&outer.arr->items[2]);
  RValue_CopyNew(&outer.arr->items[2], &outer);
  // A kind word takes 4 bytes, a marker 1, a number 4 and a length 4, so the outer header is 13
  // bytes and inner in full is 13 + 2 * 12 = 37. Written once, inner gives 13 + 37 + 9 + 9 = 68 in
  // total, under the bound of 80 checked below. Written twice it would give 13 + 37 + 37 + 9 = 96
  // and fail.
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

TEST(RollbackSerializer, NullArrayReadsBackAsANewEmptyArray) {
  RValue none = Kind(VALUE_ARRAY, 0);
  std::vector<uint8_t> bytes = Encode(none);
  // Nine bytes in all: the kind word with its low byte first, the marker, and a number of 0. No
  // length follows, because the marker already says the array is empty.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 0, 0, 0, kRefEmptyArray, 0, 0, 0, 0}));
  RValue back = Decode(bytes);
  ASSERT_EQ(back.kind, VALUE_ARRAY);
  ASSERT_NE(back.arr, nullptr);
  EXPECT_EQ(back.arr->length, 0);
}

RValue Object(QkObjectBase* object) {
  RValue v = Kind(VALUE_OBJECT, 0);
  v.obj = object;
  return v;
}

TEST(RollbackSerializer, SharedAndCyclicStructsComeBackShared) {
  QkObjectBase* s = Struct_New();
  s->AddRealMember("a", 1, 0);
  RValue self = Object(s);
  // The struct now holds itself, so the writer has to recognise it when it meets it again;
  // following the member each time would never end.
  s->AddValueMember("me", &self, 0);
  RValue value = Array({Object(s), Object(s), Object(nullptr)});
  std::vector<uint8_t> bytes = Encode(value);
  RValue back = Decode(bytes);
  ASSERT_EQ(back.kind, VALUE_ARRAY);
  ASSERT_EQ(back.arr->length, 3);
  QkObjectBase* first = back.arr->items[0].obj;
  ASSERT_EQ(back.arr->items[0].kind, VALUE_OBJECT);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, s);
  EXPECT_EQ(back.arr->items[1].obj, first);
  EXPECT_EQ(back.arr->items[2].kind, VALUE_OBJECT);
  // Unlike a null array, a null object stays null when read back.
  EXPECT_EQ(back.arr->items[2].obj, nullptr);
  EXPECT_EQ(first->FindMember("a")->real, 1);
  EXPECT_EQ(first->FindMember("me")->obj, first);
  RValue_Free(&back);
  RValue_Free(&value);
}

void MethodTarget(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 7); }

TEST(RollbackSerializer, MethodsKeepTheirFunctionAndBoundSelf) {
  int32_t index = Function_FindBuiltin("rollback_test_method");
  // Two tests use this name in one process, so it is registered only when the lookup fails,
  // whichever of them runs first.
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
  // The bound self travels with the method: the reader builds a new struct, with hp 3, and binds
  // the new method to that one.
  EXPECT_NE(self, owner);
  EXPECT_EQ(self->FindMember("hp")->real, 3);
  RValue_Free(&back);
  RValue_Free(&value);
}

// A method's bound self that names an instance not there yet is filled when
// the pending references are, as a plain reference is; never there, it is
// reported and the method stays unbound.
TEST(RollbackSerializer, AMethodBoundToAnInstanceReadLaterIsBoundWhenItComes) {
  int32_t index = Function_FindBuiltin("rollback_test_method");
  if (index < 0) {
    Function_Add("rollback_test_method", MethodTarget, 0, false);
    index = Function_FindBuiltin("rollback_test_method");
  }
  for (const bool comes : {true, false}) {
    SCOPED_TRACE(comes);
    CInstance* later = new CInstance(0, 0, 109001, 0, false);
    Instance_TableAdd(later);
    RValue method;
    RValue_SetUndefined(&method);
    Method_ForIndex(method, index, later);
    const std::vector<uint8_t> bytes = Encode(method);
    RValue_Free(&method);
    Instance_TableRemove(later);  // its record has not been read yet

    StateReader in(bytes.data(), bytes.size());
    RollbackDeserializer reader({});
    RValue back;
    // Reading succeeds although the instance is absent. The binding is only left pending, and
    // whether it becomes an error is decided when ResolvePendingInstances looks for the instance
    // again.
    ASSERT_TRUE(reader.ReadValue(in, nullptr, &back)) << in.Error();
    ASSERT_TRUE(Method_IsMethod(&back));
    if (comes) Instance_TableAdd(later);
    reader.ResolvePendingInstances();
    CScriptRef* function = reinterpret_cast<CScriptRef*>(back.obj);
    if (comes) {
      EXPECT_EQ(Method_BoundSelf(function), later);
      EXPECT_TRUE(reader.Errors().empty());
    } else {
      EXPECT_EQ(Method_BoundSelf(function), nullptr);
      ASSERT_EQ(reader.Errors().size(), 1u);
      EXPECT_EQ(reader.Errors()[0].rfind("Couldn't find instance 109001 of object 0", 0), 0u) << reader.Errors()[0];
    }
    // Unbound uses of the index still share their method, unbound.
    RValue shared;
    RValue_SetUndefined(&shared);
    Method_ForIndex(shared, index, nullptr);
    EXPECT_EQ(Method_BoundSelf(reinterpret_cast<CScriptRef*>(shared.obj)), nullptr);
    RValue_Free(&shared);
    // The method in back may be bound to the instance, so it is released before the instance is
    // deleted.
    RValue_Free(&back);
    Instance_TableRemove(later);
    delete later;
  }
}

// Sets four fields and leaves the others at their defaults. The fractions used, such as 0.25 and
// 0.75, are exact in a float, so the test can compare with plain equality.
RValue Point(float posx, float value) {
  auto* point = new CCurvePoint();
  point->posx = posx;
  point->value = value;
  point->inX = 0.25f;
  point->outY = -1;
  return Object(SequenceScript_Wrap(point, true));
}

TEST(RollbackSerializer, AnimationCurvesChannelsAndPointsComeBackWithTheirBodies) {
  auto* curve = new CAnimCurve();
  curve->name = "jump";
  curve->hasName = true;
  for (int32_t c = 0; c < 2; c++) {
    auto* channel = new CAnimCurveChannel();
    channel->name = c == 0 ? "x" : "y";
    channel->hasName = true;
    channel->type = kCurveBezier;
    channel->iterations = 8 + c;
    // The channel index also sets the number of points: channel "x" gets one and channel "y" two,
    // at posx 0 and 0.5 with values 10 and 11. Different counts and values make swapped or dropped
    // parts show up.
    for (int32_t p = 0; p <= c; p++) {
      auto* point = new CCurvePoint();
      point->posx = 0.5f * static_cast<float>(p);
      point->value = static_cast<float>(10 * c + p);
      point->outX = 3;
      channel->AddPoint(point);
    }
    curve->channels.push_back(channel);
  }
  RValue curveValue = Object(SequenceScript_Wrap(curve, true));
  // This member sits on the script object and not in the native curve, so both have to be written
  // for the copy to be complete.
  curveValue.obj->AddRealMember("tag", 7, 0);
  auto* loose = new CAnimCurveChannel();
  loose->name = "loose";
  loose->AddPoint(new CCurvePoint());
  RValue channelValue = Object(SequenceScript_Wrap(loose, true));
  RValue value = Array({curveValue, curveValue, channelValue, Point(0.75f, 2)});
  std::vector<uint8_t> bytes = Encode(value);
  // Object kind 11 after the kind word and the null flag of the first item.
  int32_t kind = 0;
  // The outer array's kind word, marker, number and length take 13 bytes; the first item's kind
  // word and null flag add 8, so the object kind starts at byte 21.
  memcpy(&kind, bytes.data() + 4 + 1 + 4 + 4 + 4 + 4, 4);
  EXPECT_EQ(kind, kObjectKindAnimCurve);

  RValue back = Decode(bytes);
  ASSERT_EQ(back.arr->length, 4);
  RValue* items = back.arr->items;
  const auto* curveBack = static_cast<const CAnimCurve*>(SequenceScript_Native(&items[0], kSeqKindCurve));
  ASSERT_NE(curveBack, nullptr);
  EXPECT_NE(curveBack, curve);
  EXPECT_EQ(items[1].obj, items[0].obj);  // written once, shared again
  EXPECT_EQ(curveBack->name, "jump");
  EXPECT_EQ(items[0].obj->FindMember("tag")->real, 7);
  ASSERT_EQ(curveBack->channels.size(), 2u);
  const CAnimCurveChannel* y = curveBack->channels[1];
  EXPECT_EQ(y->name, "y");
  EXPECT_EQ(y->type, kCurveBezier);
  EXPECT_EQ(y->iterations, 9);
  ASSERT_EQ(y->points.size(), 2u);
  EXPECT_EQ(y->points[1]->posx, 0.5f);
  EXPECT_EQ(y->points[1]->value, 11);
  EXPECT_EQ(y->points[1]->outX, 3);
  const auto* channelBack = static_cast<const CAnimCurveChannel*>(SequenceScript_Native(&items[2], kSeqKindChannel));
  ASSERT_NE(channelBack, nullptr);
  EXPECT_EQ(channelBack->name, "loose");
  EXPECT_EQ(channelBack->points.size(), 1u);
  const auto* pointBack = static_cast<const CCurvePoint*>(SequenceScript_Native(&items[3], kSeqKindPoint));
  ASSERT_NE(pointBack, nullptr);
  EXPECT_EQ(pointBack->posx, 0.75f);
  EXPECT_EQ(pointBack->value, 2);
  EXPECT_EQ(pointBack->inX, 0.25f);
  EXPECT_EQ(pointBack->outY, -1);
  // Saved again, the copy gives the same bytes.
  EXPECT_EQ(Encode(back), bytes);
  // A curve read back is not listed among the game's curves.
  EXPECT_EQ(curveBack->id, -1);
  RValue_Free(&back);
  RValue_Free(&value);
}

TEST(RollbackSerializer, AKindAStateCannotHoldRaisesAnErrorAndWritingGoesOn) {
  RValue value = Array({Kind(VALUE_VEC3, 0), Real(5)});
  EXPECT_EQ(RaisedErrorOf([&] { Encode(value); }), "Can't serialize RValue with kind=4 (vec3).");
  // While errors are swallowed the kind word stays without payload and the
  // rest is written: the state reads back in step.
  const bool swallow = g_CodeErrorSwallow;
  // The flag is global, so its old value is put back right after Encode and later tests raise as
  // before.
  g_CodeErrorSwallow = true;
  std::vector<uint8_t> bytes = Encode(value);
  g_CodeErrorSwallow = swallow;
  StateReader in(bytes.data(), bytes.size());
  RollbackDeserializer reader({});
  RValue back;
  ASSERT_TRUE(reader.ReadValue(in, nullptr, &back)) << in.Error();
  EXPECT_EQ(in.Remaining(), 0u);
  // An unknown kind is not a failure of the stream: ReadValue still returns true, the slot becomes
  // undefined and the message is collected.
  ASSERT_EQ(reader.Errors(), std::vector<std::string>{"Invalid RValue in deserialisation."});
  ASSERT_EQ(back.arr->length, 2);
  EXPECT_EQ(back.arr->items[0].kind, VALUE_UNDEFINED);
  EXPECT_EQ(back.arr->items[1].real, 5);
  RValue_Free(&back);
  RValue_Free(&value);
}

TEST(RollbackSerializer, ObjectsWithoutABodyAreWrittenAndReadBackAsNoObject) {
  // Writing this object raises nothing. It is the reader that meets kind 6, has no way to build
  // it, and leaves an object value with a null pointer so that the 3 after it still lands in its
  // place.
  QkObjectBase* weak = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_WEAKREF);
  RValue value = Array({Object(weak), Real(3)});
  std::vector<uint8_t> bytes = Encode(value);
  StateReader in(bytes.data(), bytes.size());
  RollbackDeserializer reader({});
  RValue back;
  ASSERT_TRUE(reader.ReadValue(in, nullptr, &back)) << in.Error();
  EXPECT_EQ(in.Remaining(), 0u);
  ASSERT_EQ(reader.Errors(), std::vector<std::string>{"No idea how to create OBJECT_KIND=6."});
  EXPECT_EQ(back.arr->items[0].kind, VALUE_OBJECT);
  EXPECT_EQ(back.arr->items[0].obj, nullptr);
  EXPECT_EQ(back.arr->items[1].real, 3);
  // Collected errors stay silent until RaiseErrors turns them into a raised one.
  EXPECT_EQ(RaisedErrorOf([&] { reader.RaiseErrors(in); }), "No idea how to create OBJECT_KIND=6.");
  RValue_Free(&back);
  RValue_Free(&value);
}

}  // namespace
}  // namespace Rollback
