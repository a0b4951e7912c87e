/*
 * Drives the conversions between script values and numbers, text, primitives and JSON, and then
 * the hooks that define, delete, read and write struct properties. Many tests are tables in which
 * a row gives an input and its expected outcome, and the loop below runs the rows through the same
 * calls, naming the row when a check fails. Expected script errors are taken through ErrorOf,
 * whose text is compared with the message, or with an empty string where nothing may be raised.
 * Values are built by hand as RValue records, so a test that makes a counted string also frees it.
 */
#include "runtime/value/object_semantics.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../script/script_test_support.h"
#include "runtime/script/arguments.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/gc.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"

using script_test::ErrorOf;
using script_test::Obj;
using script_test::Real;
using script_test::Str;

namespace {

// Gives a marker text in place of a bad read, so a result of the wrong kind fails the comparison
// with both texts shown. The characters are copied into the returned string, so the value may be
// freed afterwards.
std::string TextOf(const RValue& v) {
  if (RValue_Kind(&v) != VALUE_STRING || v.str == nullptr || v.str->text == nullptr) return "<not a string>";
  return v.str->text;
}

class ObjectSemanticsTest : public testing::Test {
 protected:
  // Runs before each test body, so a test that waits for an error message does not depend on an
  // earlier test having done this setup.
  void SetUp() override { script_test::EnableRaising(); }
};

// ---- Text to number -------------------------------------------------------------

TEST_F(ObjectSemanticsTest, StringsToNumbers) {
  // The kind decides which expected field is read: real for VALUE_REAL, int64 for VALUE_INT64. The
  // other field is a filler zero and is not compared.
  struct Case {
    const char* text;
    uint32_t kind;
    double real;     // VALUE_REAL; NaN checked with isnan
    int64_t int64;   // VALUE_INT64
  };
  const double nan = std::nan("");
  // Empty text and text of white space alone give 0, while one stray character spoils the whole
  // number: "12ab" is NaN, not 12. Hex without digits is NaN as well. A hex value is a real when
  // small, as 0x1F gives 31, but 0xFFFFFFFFFF needs 40 bits and comes back as an int64. The
  // escaped rows show that Unicode spaces and format characters are skipped at the ends, whereas a
  // letter is not. The split literals keep a following digit out of the hex escape.
  const std::vector<Case> cases = {
      {"", VALUE_REAL, 0, 0},
      {"   \t\n", VALUE_REAL, 0, 0},
      {"  12  ", VALUE_REAL, 12, 0},
      {"12ab", VALUE_REAL, nan, 0},
      {"abc", VALUE_REAL, nan, 0},
      {"0x1F", VALUE_REAL, 31, 0},
      {"0X1f ", VALUE_REAL, 31, 0},
      {"0x", VALUE_REAL, nan, 0},
      {"0xFFFFFFFFFF", VALUE_INT64, 0, 0xFFFFFFFFFFll},
      {"0x1Fz", VALUE_REAL, nan, 0},
      {"Infinity", VALUE_REAL, INFINITY, 0},
      {"+Infinity ", VALUE_REAL, INFINITY, 0},
      {"-Infinity", VALUE_REAL, -INFINITY, 0},
      {"-2.5e1", VALUE_REAL, -25, 0},
      {".5", VALUE_REAL, 0.5, 0},
      {"\xC2\xA0" "7", VALUE_REAL, 7, 0},                    // U+00A0
      {"\xE2\x80\x83" "8" "\xE2\x80\xA8", VALUE_REAL, 8, 0},  // em space (Zs), line separator
      {"\xEF\xBB\xBF" "9", VALUE_REAL, 9, 0},                 // U+FEFF (Cf)
      {"\xE2\x80\x8B" "9", VALUE_REAL, 9, 0},                 // U+200B (Cf)
      {"\xC3\xA9" "9", VALUE_REAL, nan, 0},                   // e with acute: a letter
  };
  for (const Case& c : cases) {
    RValue in = Str(c.text);
    RValue out;
    ASSERT_EQ(JS_ToNumber(&out, &in, false), 0) << c.text;
    ASSERT_EQ(RValue_Kind(&out), c.kind) << c.text;
    if (c.kind == VALUE_INT64) {
      EXPECT_EQ(out.i64, c.int64) << c.text;
    } else if (std::isnan(c.real)) {
      EXPECT_TRUE(std::isnan(out.real)) << c.text;
      // The isnan check accepts a great many bit patterns. This one pins the exact pattern, with
      // each bit set but the sign, so a NaN made in another way fails here.
      EXPECT_EQ(out.bits, 0x7FFFFFFFFFFFFFFFull) << c.text;
    } else {
      EXPECT_EQ(out.real, c.real) << c.text;
    }
    RValue_Free(&in);
  }
}

TEST_F(ObjectSemanticsTest, ForcedInt64HexAndOtherKindsToNumbers) {
  RValue hex = Str("0x10");
  RValue out;
  // With true as the last argument even a small hex number becomes an int64. With false, "0x1F" in
  // the table above gives a real.
  JS_ToNumber(&out, &hex, true);
  EXPECT_EQ(RValue_Kind(&out), VALUE_INT64);
  EXPECT_EQ(out.i64, 16);
  RValue_Free(&hex);

  struct Case {
    RValue in;
    double expected;
  };
  RValue undefinedValue, nullValue, boolValue, int32Value, int64Value, refValue;
  RValue_SetUndefined(&undefinedValue);
  // The initialiser order is payload, flags, kind. The zero payload is enough for null; the kinds
  // below that carry a number get theirs written afterwards through the matching member.
  nullValue = {{0}, 0, VALUE_NULL};
  boolValue = {{0}, 0, VALUE_BOOL};
  // A bool keeps its truth as a double, so it is set through real and not through an integer
  // member.
  boolValue.real = 1.0;
  int32Value = {{0}, 0, VALUE_INT32};
  int32Value.i32 = -5;
  int64Value = {{0}, 0, VALUE_INT64};
  int64Value.i64 = 1ll << 40;
  refValue = {{0}, 0, VALUE_REF};
  // The upper half holds 0x01000005 and the lower half 0xFFFFFFFF. The expected number is -1, so
  // just the lower 32 bits count, read as a signed integer; taking the full 64 bits would give a
  // huge positive number.
  refValue.i64 = (int64_t(0x01000005) << 32) | 0xFFFFFFFFu;
  const std::vector<Case> cases = {{undefinedValue, 0}, {nullValue, 0},     {boolValue, 1},
                                   {int32Value, -5},    {int64Value, 1099511627776.0}, {refValue, -1}};
  for (const Case& c : cases) {
    // The int64 row is 2^40, which a double holds exactly, so comparing with == is sound for it as
    // for the small values.
    ASSERT_EQ(JS_ToNumber(&out, &c.in, false), 0);
    EXPECT_EQ(RValue_Kind(&out), VALUE_REAL);
    EXPECT_EQ(out.real, c.expected) << RValue_Kind(&c.in);
  }
}

// ---- Values to text -------------------------------------------------------------

TEST_F(ObjectSemanticsTest, ValuesToText) {
  struct Case {
    RValue in;
    const char* text;
  };
  RValue int32Five = {{0}, 0, VALUE_INT32};
  int32Five.i32 = 5;
  RValue bigInt64 = {{0}, 0, VALUE_INT64};
  bigInt64.i64 = 9007199254740993ll;  // 2^53 + 1: no double holds it
  RValue yes = {{0}, 0, VALUE_BOOL};
  yes.real = 1.0;
  RValue no = {{0}, 0, VALUE_BOOL};
  RValue undefinedValue;
  RValue_SetUndefined(&undefinedValue);
  RValue nullValue = {{0}, 0, VALUE_NULL};
  RValue array = {{0}, 0, VALUE_ARRAY};
  RValue pointer = {{0}, 0, VALUE_PTR};
  // Negative zero loses its sign and a whole real prints no decimal point. The int64 row would end
  // in 992 instead of 993 if it went through a double on its way to text. Arrays and pointers have
  // no text of their own here, yet the call still answers 0 and gives a placeholder.
  const std::vector<Case> cases = {
      {int32Five, "5"},           {Real(0.1), "0.1"},      {Real(-0.0), "0"},
      {Real(std::nan("")), "NaN"}, {Real(INFINITY), "Infinity"}, {Real(-INFINITY), "-Infinity"},
      {Real(1.5), "1.5"},         {Real(100), "100"},      {bigInt64, "9007199254740993"},
      {yes, "true"},              {no, "false"},           {undefinedValue, "undefined"},
      {nullValue, "null"},        {array, "[[unknown]]"},  {pointer, "[[unknown]]"},
  };
  for (const Case& c : cases) {
    RValue out;
    ASSERT_EQ(JS_ToString(&out, &c.in), 0) << c.text;
    EXPECT_EQ(TextOf(out), c.text);
    RValue_Free(&out);
  }
  // Converting a string leaves two values that hold the same record, so both are freed below, one
  // reference each.
  RValue s = Str("same");
  RValue out;
  JS_ToString(&out, &s);
  EXPECT_EQ(out.str, s.str);  // a counted copy, not new text
  RValue_Free(&out);
  RValue_Free(&s);
}

// ---- Structs as primitives ------------------------------------------------------

void ReturnsSeven(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 7); }
void ReturnsText(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetString(&result, "as text"); }
// A struct is not a primitive, so a conversion that gets one back from valueOf has to turn it
// down. The table below expects NaN for it.
void ReturnsStruct(RValue& result, CInstance*, CInstance*, int, RValue*) {
  result = Obj(Struct_New());
}

TEST_F(ObjectSemanticsTest, StructsToPrimitives) {
  // A row describes the struct to build and the outcome. If text is set the result must be that
  // string; otherwise number is compared, with NaN checked through isnan because NaN never equals
  // itself.
  struct Case {
    const char* what;
    NativeFunction valueOf;   // null: member absent
    NativeFunction toString;  // null: base prototype's default
    bool plainValueOf;        // valueOf is a number, not a method
    int32_t hint;
    int32_t answer;
    const char* text;  // the string result, or null for a number
    double number;     // NaN: expect NaN
  };
  const double nan = std::nan("");
  // With a number hint only valueOf is consulted: where it is absent, is a plain number or returns
  // a struct, the result is NaN, and the default toString is not used as a fallback. HINT_STRING
  // takes the struct's own toString if there is one, else the one it inherits, which prints "{ a :
  // 1 }". The hints 7 and 3 behave like HINT_NUMBER.
  const std::vector<Case> cases = {
      {"number hint, valueOf method", ReturnsSeven, nullptr, false, HINT_NUMBER, 0, nullptr, 7},
      {"number hint, no valueOf", nullptr, nullptr, false, HINT_NUMBER, 0, nullptr, nan},
      {"number hint, valueOf not a method", nullptr, nullptr, true, HINT_NUMBER, 0, nullptr, nan},
      {"number hint, valueOf gives a struct", ReturnsStruct, nullptr, false, HINT_NUMBER, 0, nullptr, nan},
      {"hint 7 is a number hint", ReturnsSeven, nullptr, false, 7, 0, nullptr, 7},
      {"string hint, own toString", nullptr, ReturnsText, false, HINT_STRING, 0, "as text", 0},
      {"string hint, default toString", nullptr, nullptr, false, HINT_STRING, 0, "{ a : 1 }", 0},
      {"other hint means number", ReturnsSeven, nullptr, false, 3, 0, nullptr, 7},
  };
  for (const Case& c : cases) {
    QkObjectBase* o = Struct_New();
    o->AddRealMember("a", 1, MEMBER_DEFAULT_FLAGS);
    if (c.valueOf != nullptr) o->AddObjectMember("valueOf", Function_CreateNative(c.valueOf, 0, false), 7);
    // Here valueOf is the number 3 and not a method. The row expects NaN, so the 3 must not be
    // taken as the struct's value.
    if (c.plainValueOf) o->AddRealMember("valueOf", 3, 7);
    if (c.toString != nullptr) o->AddObjectMember("toString", Function_CreateNative(c.toString, 0, false), 7);
    RValue out;
    RValue_SetUndefined(&out);
    ASSERT_EQ(JS_Object_DefaultValue(o, &out, c.hint), c.answer) << c.what;
    if (c.text != nullptr) {
      EXPECT_EQ(TextOf(out), c.text) << c.what;
    } else if (std::isnan(c.number)) {
      EXPECT_TRUE(std::isnan(out.real)) << c.what;
    } else {
      EXPECT_EQ(out.real, c.number) << c.what;
    }
    RValue_Free(&out);
  }
}

// A toString or valueOf that raises after giving its result: the error goes on
// to the caller, and the result is released.
RValue g_GivenBeforeRaising;
// The assignment takes a second reference to the global's string, so its count is 2 at the moment
// the error is raised. The conversion has to drop that reference on its way out.
void GivesThenRaises(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_Assign(&result, &g_GivenBeforeRaising);
  Code_Error("raised after its result");
}

TEST_F(ObjectSemanticsTest, AConversionMethodThatRaisesLeavesNoResultBehind) {
  RValue_SetString(&g_GivenBeforeRaising, "given");
  const std::pair<const char*, int32_t> conversions[] = {{"toString", HINT_STRING}, {"valueOf", HINT_NUMBER}};
  for (const auto& conversion : conversions) {
    const char* member = conversion.first;
    const int32_t hint = conversion.second;
    SCOPED_TRACE(member);
    QkObjectBase* o = Struct_New();
    GCOwnerScope held(o);
    o->AddObjectMember(member, Function_CreateNative(GivesThenRaises, 0, false), 7);
    RValue out;
    RValue_SetUndefined(&out);
    EXPECT_EQ(ErrorOf([&] { JS_Object_DefaultValue(o, &out, hint); }), "raised after its result");
    // Back to 1, the global's own reference. A count of 2 would mean that the result given before
    // the error was never released.
    EXPECT_EQ(g_GivenBeforeRaising.str->refcount, 1);
    RValue_Free(&out);
  }
  RValue_Free(&g_GivenBeforeRaising);
  // The global outlives the test, so it is reset after the free and keeps no pointer to the
  // released string.
  RValue_SetUndefined(&g_GivenBeforeRaising);
}

// One struct through every conversion the runtime offers.
TEST_F(ObjectSemanticsTest, ObjectConversionTable) {
  QkObjectBase* plain = Struct_New();
  plain->AddRealMember("a", 1, 7);
  QkObjectBase* numeric = Struct_New();
  numeric->AddObjectMember("valueOf", Function_CreateNative(ReturnsSeven, 0, false), 7);
  struct Case {
    const char* what;
    RValue value;
    bool asBool;
    double asNumber;  // NaN: expect NaN
    const char* asText;
    const char* asJson;
  };
  const double nan = std::nan("");
  // A value of object kind whose pointer is null. The conversions must test the pointer before
  // using it; they treat the value like null, giving false, 0 and "null".
  const RValue nullStruct = {{0}, 0, VALUE_OBJECT};
  // Text and JSON differ on purpose in these rows: the number 1 prints as 1 in text but as 1.0 in
  // JSON, and a method prints as function in text but as null in JSON. The last row has no JSON
  // text because json-c represents null by a null pointer.
  const std::vector<Case> cases = {
      {"plain struct", Obj(plain), true, nan, "{ a : 1 }", "{ \"a\": 1.0 }"},
      {"struct with valueOf", Obj(numeric), true, 7, "{ valueOf : function }", "{ \"valueOf\": null }"},
      {"struct with no object", nullStruct, false, 0, "null", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RValue_ToBool(&c.value), c.asBool) << c.what;
    RValue number;
    ASSERT_EQ(JS_ToNumber(&number, &c.value, false), 0) << c.what;
    if (std::isnan(c.asNumber)) {
      EXPECT_TRUE(std::isnan(number.real)) << c.what;
    } else {
      EXPECT_EQ(number.real, c.asNumber) << c.what;
    }
    RValue text;
    ASSERT_EQ(JS_ToString(&text, &c.value), 0) << c.what;
    EXPECT_EQ(TextOf(text), c.asText) << c.what;
    RValue_Free(&text);
    json_object* json = Json_ValueFromRValue(&c.value);
    if (c.asJson == nullptr) {
      EXPECT_EQ(json, nullptr) << c.what;
    } else {
      ASSERT_NE(json, nullptr) << c.what;
      EXPECT_STREQ(json_object_to_json_string_ext(json, JSON_C_TO_STRING_SPACED), c.asJson) << c.what;
      // The text compared above belongs to the json object, so this release has to come after the
      // comparison. The null case has nothing to release.
      json_object_put(json);
    }
  }
}

TEST_F(ObjectSemanticsTest, StructWithoutToStringOrValueOfHasNoText) {
  QkObjectBase* bare = Struct_AllocGeneric();  // no prototype at all
  RValue v = Obj(bare);
  RValue out;
  // A nonzero answer is the failure code. The string conversion fails because there is neither an
  // own nor an inherited toString, and the output must then be unset.
  EXPECT_EQ(JS_ToString(&out, &v), 1);
  EXPECT_EQ(RValue_Kind(&out), VALUE_UNSET);
  RValue number;
  ASSERT_EQ(JS_ToNumber(&number, &v, false), 0);  // number hint: NaN, not a failure
  EXPECT_TRUE(std::isnan(number.real));
}

TEST_F(ObjectSemanticsTest, UnconvertibleKindsRaise) {
  RValue array = {{0}, 0, VALUE_ARRAY};
  RValue out;
  int32_t answer = -1;
  EXPECT_EQ(ErrorOf([&] { answer = F_JS_ToPrimitive(&out, &array, HINT_NUMBER); }),
            "unhandled type for F_JS_ToPrimitive (2)");
  // A valueOf member of a kind the callable test refuses raises its error too.
  QkObjectBase* o = Struct_New();
  // Compare the plain number as valueOf in the primitive table, which quietly gives NaN. An array
  // in the same place raises, because the callable test itself does not accept that kind.
  RValue arrayMember = {{0}, 7, VALUE_ARRAY};
  o->AddValueMember("valueOf", &arrayMember, 7);
  EXPECT_EQ(ErrorOf([&] { JS_Object_DefaultValue(o, &out, HINT_NUMBER); }), "unhandled type for JS_IsCallable 2");
}

// ---- Property hooks ----------------------------------------------------------------

TEST_F(ObjectSemanticsTest, DeleteHonoursConfigurable) {
  struct Case {
    const char* what;
    uint32_t flags;
    bool strict;
    const char* error;
    bool answer;
    bool kept;
  };
  // Only the configurable flag decides whether the member goes; being writable does not help.
  // Strict mode changes how a refusal is reported, by an error instead of a plain false, but in
  // both modes the member stays.
  const std::vector<Case> cases = {
      {"configurable", MEMBER_DEFAULT_FLAGS, true, "", true, false},
      {"fixed, strict", MEMBER_WRITABLE, true, "Trying to delete a non-configurable variable in a strict mode script.",
       false, true},
      {"fixed, sloppy", MEMBER_WRITABLE, false, "", false, true},
  };
  for (const Case& c : cases) {
    QkObjectBase* o = Struct_New();
    o->AddRealMember("m", 5, c.flags);
    RValue out;
    RValue_SetUndefined(&out);
    EXPECT_EQ(ErrorOf([&] { Struct_DeletePropertyHook(o, &out, "m", c.strict); }), c.error) << c.what;
    // The output started as undefined, so finding a bool after the strict row shows that the hook
    // writes its answer before it raises.
    EXPECT_EQ(RValue_Kind(&out), VALUE_BOOL);
    EXPECT_EQ(out.real != 0, c.answer) << c.what;
    EXPECT_EQ(o->HasMember("m"), c.kept) << c.what;
  }
  QkObjectBase* o = Struct_New();
  RValue out;
  // Deleting a name the struct does not have counts as success, even in strict mode.
  Struct_DeletePropertyHook(o, &out, "never_named_anywhere_zz", true);
  EXPECT_EQ(out.real, 1.0);
}

TEST_F(ObjectSemanticsTest, DefineFollowsTheModelRules) {
  // The fields up to extensible describe the member and struct beforehand, value and flags form
  // the descriptor, and answer, after and afterFlags are what must be found afterwards.
  struct Case {
    const char* what;
    bool exists;
    double current;
    uint32_t currentFlags;
    bool currentUndefined;
    bool extensible;
    double value;
    uint32_t flags;
    int32_t answer;
    double after;
    uint32_t afterFlags;
  };
  const uint32_t all = MEMBER_DEFAULT_FLAGS;
  // A member without the configurable flag is fixed. It may be redefined with the value and flags
  // it already has, or take a new value while writable, as 2 becomes 3 in one row, but it cannot
  // gain the configurable or enumerable flag. A configurable member takes any change, even down to
  // flags 0. A member holding undefined is treated like a new one: on a struct that is not
  // extensible it is refused although its slot exists.
  const std::vector<Case> cases = {
      {"new member", false, 0, 0, false, true, 4, all, PROPERTY_DEFINED, 4, all},
      {"new member, not extensible", false, 0, 0, false, false, 4, all, PROPERTY_REFUSED, 0, 0},
      {"undefined member, not extensible", true, 0, all, true, false, 4, all, PROPERTY_REFUSED, 0, 0},
      {"undefined member, extensible", true, 0, all, true, true, 4, all, PROPERTY_DEFINED, 4, all},
      {"same value and flags, fixed", true, 2, 0, false, true, 2, 0, PROPERTY_DEFINED, 2, 0},
      {"fixed refuses configurable", true, 2, MEMBER_WRITABLE, false, true, 2, all, PROPERTY_REFUSED, 2,
       MEMBER_WRITABLE},
      {"fixed refuses becoming enumerable", true, 2, MEMBER_WRITABLE, false, true, 2,
       MEMBER_WRITABLE | MEMBER_ENUMERABLE, PROPERTY_REFUSED, 2, MEMBER_WRITABLE},
      {"fixed read-only refuses a new value", true, 2, 0, false, true, 3, 0, PROPERTY_REFUSED, 2, 0},
      {"fixed writable takes a new value", true, 2, MEMBER_WRITABLE, false, true, 3, MEMBER_WRITABLE,
       PROPERTY_DEFINED, 3, MEMBER_WRITABLE},
      {"configurable changes freely", true, 2, all, false, true, 9, 0, PROPERTY_DEFINED, 9, 0},
  };
  for (const Case& c : cases) {
    QkObjectBase* o = Struct_New();
    if (c.exists) {
      RValue* slot = o->AddRealMember("p", c.current, c.currentFlags);
      if (c.currentUndefined) {
        RValue_SetUndefined(slot);
        // Written again after the value is replaced, so the slot carries the row's flags whatever
        // the call above did to them.
        slot->flags = c.currentFlags;
      }
    }
    // Has to come after the member is added, since the member setters refuse a struct that is no
    // longer extensible.
    if (!c.extensible) o->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    RValue descriptor = Real(c.value);
    // The descriptor is an ordinary value: its payload is the new value and its flags are the
    // attributes asked for.
    descriptor.flags = c.flags;
    EXPECT_EQ(Struct_DefineOwnProperty(o, "p", &descriptor, false), c.answer) << c.what;
    if (c.answer == PROPERTY_REFUSED) {
      // The last argument turns a refusal into the throwing answer. The same struct can be used
      // again because the first refusal must have left it as it was.
      EXPECT_EQ(Struct_DefineOwnProperty(o, "p", &descriptor, true), PROPERTY_REFUSED_THROW) << c.what;
    }
    const RValue* slot = o->FindMember("p");
    // A refused new member may leave no slot or an unset one; either reads as absent. There is no
    // value to compare, so the row ends here.
    if (c.after == 0 && c.answer == PROPERTY_REFUSED && !c.exists) {
      EXPECT_TRUE(slot == nullptr || RValue_IsUnset(slot)) << c.what;
      continue;
    }
    if (c.currentUndefined && c.answer == PROPERTY_REFUSED) {
      // The refusal must leave undefined in place. The row skips the checks below, which compare a
      // real.
      EXPECT_EQ(RValue_Kind(slot), VALUE_UNDEFINED) << c.what;
      continue;
    }
    ASSERT_NE(slot, nullptr) << c.what;
    EXPECT_EQ(slot->real, c.after) << c.what;
    EXPECT_EQ(slot->flags, c.afterFlags) << c.what;
  }
}

// The test below needs a callable for the accessor pair and never reads through it, so an empty
// body will do.
void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

TEST_F(ObjectSemanticsTest, SwitchingBetweenDataAndAccessorKeepsConfigurableAndEnumerable) {
  QkObjectBase* o = Struct_New();
  o->AddRealMember("p", 1, MEMBER_CONFIGURABLE | MEMBER_ENUMERABLE);
  RValue getter = Obj(Function_CreateNative(Nothing, 0, false));
  RValue none;
  RValue_SetUnset(&none);
  // The setter half is unset, which makes a pair that can be read but has nothing to write
  // through.
  RValue descriptor = Obj(AccessorPair_Create(&getter, &none));
  descriptor.flags = MEMBER_WRITABLE;
  EXPECT_EQ(Struct_DefineOwnProperty(o, "p", &descriptor, false), PROPERTY_DEFINED);
  const RValue* slot = o->FindMember("p");
  EXPECT_TRUE(Property_IsAccessor(slot));
  // The descriptor asked for the writable flag alone. The other two come from the data member that
  // was there, so changing between the two sorts of property keeps them.
  EXPECT_EQ(slot->flags, MEMBER_WRITABLE | MEMBER_CONFIGURABLE | MEMBER_ENUMERABLE);
  // Going from data to accessor works, but putting an accessor over an accessor raises, even
  // though the member is still configurable.
  RValue other = Obj(AccessorPair_Create(&getter, &none));
  other.flags = MEMBER_DEFAULT_FLAGS;
  EXPECT_EQ(ErrorOf([&] { Struct_DefineOwnProperty(o, "p", &other, false); }), "these are both accessors i guess??");
}

TEST_F(ObjectSemanticsTest, LookupsWalkThePrototypeChainThroughTheNearestHook) {
  QkObjectBase* base = Struct_New();
  base->AddRealMember("inherited", 1, MEMBER_DEFAULT_FLAGS);
  QkObjectBase* child = Struct_New();
  child->m_prototype = base;
  child->m_getOwnProperty = nullptr;  // uses its prototype's hook, with itself
  child->AddRealMember("own", 2, MEMBER_DEFAULT_FLAGS);
  RValue out;
  QkObjectBase_GetProperty(child, &out, "own");
  EXPECT_EQ(out.real, 2.0);
  QkObjectBase_GetProperty(child, &out, "inherited");
  EXPECT_EQ(out.real, 1.0);
  EXPECT_TRUE(QkObjectBase_HasProperty(child, "inherited"));
  EXPECT_FALSE(QkObjectBase_HasProperty(child, "missing_member_zz"));
  // The output still holds 1.0 from the lookup before, so the hook has to overwrite it with unset
  // instead of leaving it alone when it finds nothing.
  JS_GetOwnProperty(child, &out, "inherited");
  EXPECT_TRUE(RValue_IsUnset(&out));  // not its own
}

double g_SetterSaw = 0;
void AccessorGetter(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 99); }
void AccessorSetter(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  // The -1 marks a call that came without an argument, which the comparison with 5 below would
  // show.
  g_SetterSaw = argc > 0 ? args[0].real : -1;
}

TEST_F(ObjectSemanticsTest, PutAndGetWithAccessors) {
  QkObjectBase* base = Struct_New();
  RValue getter = Obj(Function_CreateNative(AccessorGetter, 0, false));
  RValue setter = Obj(Function_CreateNative(AccessorSetter, 1, false));
  RValue pair = Obj(AccessorPair_Create(&getter, &setter));
  // The accessor and the read-only member sit on the prototype, so the calls on the derived struct
  // show how inherited members steer a put.
  base->AddValueMember("acc", &pair, MEMBER_DEFAULT_FLAGS);
  base->AddRealMember("frozen", 1, 0);
  QkObjectBase* o = Struct_New();
  o->m_prototype = base;

  RValue out;
  JS_Get(o, &out, "acc");
  EXPECT_EQ(out.real, 99.0);
  RValue five = Real(5);
  JS_Put(o, &five, "acc", false);
  EXPECT_EQ(g_SetterSaw, 5.0);
  EXPECT_FALSE(o->HasMember("acc"));  // went to the setter

  JS_Put(o, &five, "fresh", false);
  ASSERT_NE(o->FindMember("fresh"), nullptr);
  // A put that finds no member anywhere on the chain makes an own one, with the default flags and
  // not those of the value passed in.
  EXPECT_EQ(o->FindMember("fresh")->flags, MEMBER_DEFAULT_FLAGS);

  // The inherited member has no flags and so is not writable. That blocks the put on the derived
  // struct too: with true it raises, with false it is dropped silently, and in neither case does
  // an own member appear to hide the inherited one.
  EXPECT_EQ(ErrorOf([&] { JS_Put(o, &five, "frozen", true); }), "NoMessage");
  EXPECT_EQ(ErrorOf([&] { JS_Put(o, &five, "frozen", false); }), "");
  EXPECT_FALSE(o->HasMember("frozen"));

  o->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
  // With false as the last argument a put on a struct that cannot be extended is ignored without
  // an error.
  JS_Put(o, &five, "another", false);
  EXPECT_FALSE(o->HasMember("another"));
}

// ---- JSON ---------------------------------------------------------------------------

TEST_F(ObjectSemanticsTest, JsonOfAStructHasExactlyItsOwnMembers) {
  QkObjectBase* base = Struct_New();
  base->AddRealMember("inherited", 1, 7);
  QkObjectBase* o = Struct_New();
  o->m_prototype = base;
  o->AddRealMember("a", 1.5, 7);
  o->AddStringMember("b", "text", 7);
  json_object* json = Struct_ToJson(o);
  ASSERT_NE(json, nullptr);
  // The count is 2 and not 3 because the prototype's member is left out.
  EXPECT_EQ(json_object_object_length(json), 2);
  // The getter lends a pointer into the tree without a new reference, so the single put on the
  // root at the end releases the children as well.
  json_object* a = nullptr;
  ASSERT_TRUE(json_object_object_get_ex(json, "a", &a));
  EXPECT_EQ(json_object_get_double(a), 1.5);
  json_object* b = nullptr;
  ASSERT_TRUE(json_object_object_get_ex(json, "b", &b));
  EXPECT_STREQ(json_object_get_string(b), "text");
  json_object_put(json);
}

TEST_F(ObjectSemanticsTest, JsonOfASelfContainingStructEnds) {
  QkObjectBase* o = Struct_New();
  o->AddRealMember("n", 1, 7);
  // The struct is now its own member, so a plain recursive walk would never finish.
  o->AddObjectMember("self", o, 7);
  json_object* json = Struct_ToJson(o);
  ASSERT_NE(json, nullptr);
  json_object* inner = nullptr;
  // The pointer starts as null, so the null check below proves nothing alone. This assertion shows
  // that the key is present and that its value is null.
  ASSERT_TRUE(json_object_object_get_ex(json, "self", &inner));
  EXPECT_EQ(inner, nullptr);  // the inner occurrence is null
  json_object_put(json);
}

TEST_F(ObjectSemanticsTest, ExponentTest) {
  // Infinity and NaN are the doubles whose eleven exponent bits are all set. 1e308 lies just under
  // the largest finite double, about 1.8e308, so it tests the near side of that border.
  EXPECT_TRUE(Double_ExponentAllOnes(INFINITY));
  EXPECT_TRUE(Double_ExponentAllOnes(std::nan("")));
  EXPECT_FALSE(Double_ExponentAllOnes(1e308));
  EXPECT_FALSE(Double_ExponentAllOnes(0.0));
}

}  // namespace
