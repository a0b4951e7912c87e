// JSON text and the JSON builtins: round trips, markers, hostile text, the
// reviver and replacer, and the ds_map forms.
#include <cmath>
#include <limits>

#include "io/io_test_support.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/data/ds_map.h"
#include "runtime/io/builtins/json_builtins.h"
#include "runtime/io/json_convert.h"
#include "runtime/platform/game_header.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"

namespace {

using namespace io_test;

// Runs text and values through the JSON builtins and the map text functions, then checks the text,
// value or error message that comes back. Calls to builtins go through Call, which releases its
// arguments, so a test's value is handed over for good unless Stringify passes a copy. Structs and
// arrays use json_parse and json_stringify; maps use json_decode, json_encode and the secure-save
// text, where a nested list or map is a marked number. The shared state is the option bits, which
// the fixture saves and puts back around each test, and the key list that DoubleNumbers fills and
// its test clears first.
class JsonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnableRaising();
    savedOptions_ = g_Options.bits;
  }
  void TearDown() override { g_Options.bits = savedOptions_; }
  uint64_t savedOptions_ = 0;
};

// The JSON text of a value (the value itself stays with its owner).
std::string Stringify(const RValue& value, bool pretty = false) {
  // Call releases whatever it is given, so it gets a copy with its own hold on the contents.
  // Passing the caller's value directly would release it while the caller still uses it.
  RValue copy;
  RValue_CopyNew(&copy, &value);
  return Call(F_JsonStringify, {copy, Bool(pretty)}).text();
}

// Parses and writes back.
std::string RoundTrip(const char* text) { return Stringify(Call(F_JsonParse, {Str(text)}).v); }

// Takes over the items: the array keeps its own hold on each one and the caller's is released
// here, so a value passed in must not be used or freed again. An empty list gives an array of
// length 0.
RValue Array(std::initializer_list<RValue> items) {
  RValue a;
  a.arr = ArrayRef_Create();
  a.flags = 0;
  a.kind = VALUE_ARRAY;
  int i = 0;
  for (const RValue& item : items) {
    ArrayRef_SetElement(&a, &item, nullptr, i++);
    // Elements of an initializer_list are const, so a plain copy of the value serves as the handle
    // through which the original's hold is released.
    RValue copy = item;
    RValue_Free(&copy);
  }
  return a;
}

// Takes over the member values in the same way as Array does, so nested calls such as
// Struct({{"list", Array({...})}}) leave nothing for the test to free but the outer struct.
RValue Struct(std::initializer_list<std::pair<const char*, RValue>> members) {
  RValue s;
  Struct_Construct(&s);
  for (const auto& m : members) {
    s.obj->AddValueMember(m.first, &m.second, MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
    RValue copy = m.second;
    RValue_Free(&copy);
  }
  return s;
}

// Reads obj without looking at the kind, so it is meant for struct values only. The result points
// into the struct and lasts no longer than the struct does.
const RValue* MemberOf(const RValue& s, const char* name) { return s.obj != nullptr ? s.obj->FindMember(name) : nullptr; }

// An array whose only element is an array, `inner` times over.
RValue NestedArrays(int inner) {
  // There are inner + 1 arrays in all, because the outermost is made before the loop:
  // NestedArrays(2) is [[[]]].
  RValue outer = Array({});
  RValue* at = &outer;
  for (int i = 0; i < inner; ++i) {
    RValue array = Array({});
    ArrayRef_SetElement(at, &array, nullptr, 0);
    RValue_Free(&array);
    // Step to the element stored in the array, not to the local that was just released, so that
    // the next array goes one level deeper.
    at = &at->arr->items[0];
  }
  return outer;
}

TEST_F(JsonTest, ValuesWriteAsTheirJsonForms) {
  // The integer cases sit on the edges of the forms. 2147483646 stays an integer, but the 32-bit
  // limits themselves are written as reals with ".0". 2^53 + 1 no longer fits a double exactly, so
  // it becomes a marker string with its hexadecimal digits, 20000000000001. Reals carry up to 17
  // significant digits, which is why 0.1 shows its rounding.
  const struct {
    RValue value;
    const char* text;
  } cases[] = {
      {Real(1.5), "1.5"},
      {Real(2), "2.0"},
      {Real(0.1), "0.10000000000000001"},
      {Str("a\"b/\n"), "\"a\\\"b\\/\\n\""},
      {Bool(true), "true"},
      {Undef(), "null"},
      {I32(-7), "-7"},
      {I64(2147483646), "2147483646"},
      {I64(2147483647), "2147483647.0"},
      {I64(-2147483648ll), "-2147483648.0"},
      {I64((1ll << 53) + 1), "\"@i64@20000000000001$i64$\""},
      {I64(-2), "-2"},
      {I64(std::numeric_limits<int64_t>::min() + 1), "\"@i64@8000000000000001$i64$\""},
      {Real(std::nan("")), "\"@@nan$$\""},
      {Real(INFINITY), "\"@@infinity$$\""},
      {Real(-INFINITY), "\"@@-infinity$$\""},
      {Ptr(nullptr), "null"},
      {Array({Real(1), Str("x"), Array({})}), "[1.0,\"x\",[]]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Stringify(c.value), c.text) << c.text;
    RValue_Free(const_cast<RValue*>(&c.value));
  }
}

TEST_F(JsonTest, ReferencesWriteTheirTypeAndIndex) {
  RValue map;
  RValue_SetRef(&map, RefType_FindTag("ds_map"), 12);
  RValue buffer;
  RValue_SetRef(&buffer, RefType_FindTag("buffer"), 3);
  RValue sprite;
  RValue_SetRef(&sprite, RefType_FindTag("sprite"), 99999);  // an asset without a name
  // The map and the buffer write the number they hold, whereas the sprite's 99999 is not repeated
  // and comes out as -1.
  EXPECT_EQ(Stringify(map), "\"@ref ds_map(12)\"");
  EXPECT_EQ(Stringify(buffer), "\"@ref buffer(3)\"");
  EXPECT_EQ(Stringify(sprite), "\"@ref sprite(-1)\"");
}

TEST_F(JsonTest, NestedStructsAndArraysRoundTrip) {
  const char* texts[] = {
      "{\"name\":\"Orvo\",\"list\":[1.0,2.5,[true,false,null]],\"inner\":{\"x\":-3.0}}",
      "[[],{},\"\",0.0]",
      "\"text \\u00e9\\ud83d\\ude00\"",
      "[\"@@nan$$\",\"@@infinity$$\",\"@@-infinity$$\",\"@i64@7fffffffffffffff$i64$\"]",
  };
  for (const char* text : texts) {
    Result parsed = Call(F_JsonParse, {Str(text)});
    // Member order within a struct follows its variable table, so compare by
    // parsing the written text again.
    const std::string written = Stringify(parsed.v);
    // Only the first writing may differ from the source text; from then on, parsing and writing
    // must change nothing. The member checks below look at what the first parse itself produced.
    EXPECT_EQ(RoundTrip(written.c_str()), written) << text;
  }
  Result value = Call(F_JsonParse, {Str("{\"name\":\"Orvo\",\"inner\":{\"x\":-3},\"list\":[1,[true]]}")});
  ASSERT_EQ(value.kind(), VALUE_OBJECT);
  EXPECT_EQ(TextOf(*MemberOf(value.v, "name")), "Orvo");
  const RValue* inner = MemberOf(value.v, "inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(MemberOf(*inner, "x")->real, -3);
  const RValue* list = MemberOf(value.v, "list");
  ASSERT_EQ(RValue_Kind(list), VALUE_ARRAY);
  ASSERT_EQ(list->arr->length, 2);
  EXPECT_EQ(RValue_Kind(&list->arr->items[1].arr->items[0]), VALUE_BOOL);
  EXPECT_EQ(TextOf(Call(F_JsonParse, {Str("\"\\u00e9\\ud83d\\ude00\"")}).v), "\xC3\xA9\xF0\x9F\x98\x80");
}

TEST_F(JsonTest, MarkersComeBackAsValuesUnlessStringsAreKept) {
  const char* text = "[\"@@nan$$\",\"@@infinity$$\",\"@@-infinity$$\",\"@i64@20000000000001$i64$\",\"@i64@zz\",\"@ref ds_list(0)\",\"@ref nothing(1)\"]";
  Result parsed = Call(F_JsonParse, {Str(text)});
  ASSERT_EQ(parsed.kind(), VALUE_ARRAY);
  const RValue* items = parsed.v.arr->items;
  EXPECT_TRUE(std::isnan(items[0].real));
  EXPECT_EQ(items[1].real, INFINITY);
  EXPECT_EQ(items[2].real, -INFINITY);
  EXPECT_EQ(RValue_Kind(&items[3]), VALUE_INT64);
  EXPECT_EQ(items[3].i64, (1ll << 53) + 1);
  EXPECT_EQ(TextOf(items[4]), "@i64@zz");  // a malformed marker stays a string
  EXPECT_EQ(RValue_Kind(&items[5]), VALUE_REF);
  // The index is the low 32 bits of the value, so it is narrowed first and then read as signed;
  // 0xFFFFFFFF becomes -1.
  EXPECT_EQ(int32_t(uint32_t(items[5].bits)), -1);  // no such list
  EXPECT_EQ(RValue_Kind(&items[6]), VALUE_UNDEFINED);

  // Undef() fills the reviver's place so that the third argument, which keeps marker strings as
  // strings, can be given.
  Result kept = Call(F_JsonParse, {Str(text), Undef(), Bool(true)});
  EXPECT_EQ(TextOf(kept.v.arr->items[0]), "@@nan$$");
  EXPECT_EQ(TextOf(kept.v.arr->items[3]), "@i64@20000000000001$i64$");
}

TEST_F(JsonTest, MalformedAndHostileTextFailsWithTheReason) {
  // At 100000 levels the parser has to stop by its own depth limit, with an error that can be
  // caught, before recursion could use up the stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string longNumber = std::string(100000, '9');
  const struct {
    std::string text;
    std::string error;  // "" when the text parses
  } cases[] = {
      {"", "JSON parse error : unexpected end of data"},
      {"   ", "JSON parse error : unexpected end of data"},
      {"[1,2", "JSON parse error : unexpected end of data"},
      {"{\"a\":", "JSON parse error : unexpected end of data"},
      {"\"abc", "JSON parse error : unexpected end of data"},
      {"\"\\x\"", "JSON parse error : invalid string sequence"},
      {"[1,2],", "JSON parse error : extra characters at the end of JSON"},
      {"1 x", "JSON parse error : extra characters at the end of JSON"},
      {"{} {}", "JSON parse error : extra characters at the end of JSON"},
      {deep, "JSON parse error : nesting too deep"},
      {std::string(kJsonWriteDepthLimit + 1, '[') + "1" + std::string(kJsonWriteDepthLimit + 1, ']'),
       "JSON parse error : nesting too deep"},  // one level more than any text the system writes
      {"[1,2,]", ""},        // the tokenizer forgives a trailing comma inside
      {"  [1]  \n", ""},     // white space after the value is fine
      {"null", ""},
      {"1e999", ""},
      {longNumber, ""},
  };
  for (const auto& c : cases) {
    // ErrorOf gives "" when nothing is raised, so the same check covers the texts that parse. The
    // label is cut to 40 characters because some texts are 200000 long.
    EXPECT_EQ(ErrorOf([&] { Call(F_JsonParse, {Str(c.text.c_str())}); }), c.error) << c.text.substr(0, 40);
  }
  EXPECT_EQ(Call(F_JsonParse, {Str("1e999")}).real(), INFINITY);
  EXPECT_EQ(Call(F_JsonParse, {Str("null")}).kind(), VALUE_UNDEFINED);
  // An integer with too many digits stops at the largest unsigned 64-bit value, which rounds to
  // 2^64 as a double, while 1e999 above overflows to infinity.
  EXPECT_EQ(Call(F_JsonParse, {Str(longNumber.c_str())}).real(), 18446744073709551615.0);
}

TEST_F(JsonTest, LenientParsingIgnoresTrailingText) {
  // With this bit set, text after the first complete value is ignored; without it the same input
  // raises the "extra characters" error.
  g_Options.bits |= 1ull << kOptionLenientJson;
  EXPECT_EQ(Call(F_JsonParse, {Str("[1] trailing words")}).v.arr->length, 1);
}

TEST_F(JsonTest, StrictParsingFollowsTheGameDataOption) {
  // The game data's option sets it; no builtin switches it.
  g_Options.bits &= ~(1ull << kOptionLenientJson);
  EXPECT_TRUE(Json_StrictParsing());
  // Parsing is strict on entry, so starting with false makes each pass a real switch, and both
  // directions are tried twice.
  for (const bool strict : {false, true, false, true}) {
    Json_SetStrictParsing(strict);
    EXPECT_EQ(Json_StrictParsing(), strict);
    const std::string error = ErrorOf([] { Call(F_JsonParse, {Str("{\"a\":1} extra")}); });
    EXPECT_EQ(error, strict ? "JSON parse error : extra characters at the end of JSON" : "") << strict;
  }
}

TEST_F(JsonTest, ArgumentErrors) {
  EXPECT_EQ(ErrorOf([] { Call(F_JsonParse, {Real(1)}); }), "json_parse : expects a string argument");
  EXPECT_EQ(ErrorOf([] { Call(F_JsonStringify, {}); }), "json_stringify expects a parameter");
}

TEST_F(JsonTest, ASelfContainingStructWritesNullWhereItRepeats) {
  RValue s = Struct({{"a", Real(1)}});
  // The struct now holds itself, so a writer that did not notice the repeat would go round until
  // the depth limit. The null written in its place reads back as undefined.
  s.obj->AddValueMember("self", &s, MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
  Result text = Call(F_JsonStringify, {s});
  Result parsed = Call(F_JsonParse, {Str(text.text().c_str())});
  EXPECT_EQ(RValue_Kind(MemberOf(parsed.v, "self")), VALUE_UNDEFINED);
  EXPECT_EQ(MemberOf(parsed.v, "a")->real, 1);
}

TEST_F(JsonTest, DeeplyNestedValuesAreCutInsteadOfOverflowing) {
  RValue outer = NestedArrays(kJsonWriteDepthLimit + 50);
  const std::string text = Stringify(outer);
  // Each level written puts one "[" before the null, so the null's position equals the number of
  // levels: a limit of 3 would give "[[[null" with null at 3.
  EXPECT_EQ(text.find("null"), size_t(kJsonWriteDepthLimit));
}

// Every level the writer writes is read back: by json_parse, by json_decode and
// by the map text of the secure saves.
TEST_F(JsonTest, TheReadersTakeEveryLevelTheWriterWrites) {
  RValue outer = NestedArrays(kJsonWriteDepthLimit + 50);
  const std::string text = Stringify(outer);
  RValue_Free(&outer);
  Result parsed = Call(F_JsonParse, {Str(text.c_str())});
  int levels = 0;
  // Counts arrays that have an element. The last level written holds null, so it still counts, and
  // the walk ends on the undefined value inside it.
  for (const RValue* v = &parsed.v; RValue_Kind(v) == VALUE_ARRAY && v->arr->length > 0; v = &v->arr->items[0]) {
    ++levels;
  }
  EXPECT_EQ(levels, kJsonWriteDepthLimit);  // the writer's last level holds null
  EXPECT_TRUE(Stringify(parsed.v) == text) << "written again differs";

  // A map whose lists nest as deep as the writer goes: decoded, encoded and read
  // as a secure save's text, it keeps every level.
  std::string deep = "{\"k\":";
  // Starts at 1 because the object itself uses one level: a limit of 3 gives {"k":[[1.0]]}.
  for (int i = 1; i < kJsonWriteDepthLimit; ++i) deep += "[";
  deep += "1.0";
  for (int i = 1; i < kJsonWriteDepthLimit; ++i) deep += "]";
  deep += "}";
  Result ref = Call(F_JsonDecode, {Str(deep.c_str())});
  ASSERT_EQ(ref.kind(), VALUE_REF);
  const int32_t map = int32_t(uint32_t(ref.v.bits));
  EXPECT_EQ(DsMap_Find(map, "default"), nullptr);  // not kept whole as a text that did not parse
  EXPECT_TRUE(Call(F_JsonEncode, {Real(map)}).text() == deep) << "json_encode lost levels";
  std::string saved;
  DsMap_ToJsonText(map, &saved);
  const int32_t loaded = Json_TextToDsMap(saved.c_str(), -1);
  ASSERT_GE(loaded, 0);
  // The secure text puts spaces around its brackets and after its colons, so it can't be compared
  // with the input directly. Encoding the loaded map brings both to the same layout.
  EXPECT_TRUE(Call(F_JsonEncode, {Real(loaded)}).text() == deep) << "the secure text lost levels";
  DestroyDsMap(map, false);
  DestroyDsMap(loaded, false);
}

// A reviver that doubles numbers and records the keys it saw.
std::vector<std::string> g_RevivedKeys;
void DoubleNumbers(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  g_RevivedKeys.push_back(TextOf(args[0]));
  if (RValue_Kind(&args[1]) == VALUE_REAL) {
    RValue_SetReal(&result, args[1].real * 2);
  } else {
    // What the reviver returns replaces the value, so anything it does not change must be handed
    // back as a copy.
    RValue_CopyNew(&result, &args[1]);
  }
}

// A replacer that writes each string as "<its key>".
void KeyForStrings(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (RValue_Kind(&args[1]) == VALUE_STRING) {
    RValue_SetString(&result, ("<" + TextOf(args[0]) + ">").c_str());
  } else {
    RValue_CopyNew(&result, &args[1]);
  }
}

// Wraps a native function as a method value that can be passed as a reviver or replacer. The
// caller owns it, and Call releases it with the other arguments.
RValue MethodOf(BuiltinFn fn) {
  RValue m;
  m.obj = Function_CreateNative(fn, 2, false);
  m.flags = 0;
  m.kind = VALUE_OBJECT;
  return m;
}

TEST_F(JsonTest, ReviverSeesValuesBottomUpAndTheTopLast) {
  g_RevivedKeys.clear();
  Result value = Call(F_JsonParse, {Str("[1,2,[3]]"), MethodOf(DoubleNumbers)});
  // The keys arrive as "0" for the 3, "2" for the inner array, "1" for the 2, "0" for the 1 and ""
  // for the whole. By the time an array is passed its elements are already doubled.
  EXPECT_EQ(Stringify(value.v), "[2.0,4.0,[6.0]]");
  // Elements are built last index first; each container after its elements.
  EXPECT_EQ(g_RevivedKeys, (std::vector<std::string>{"0", "2", "1", "0", ""}));
}

TEST_F(JsonTest, ReplacerIsCalledForEveryValueWithItsKey) {
  RValue s = Struct({{"name", Str("x")}, {"list", Array({Str("y"), Real(3)})}});
  const std::string text = Call(F_JsonStringify, {s, Bool(false), MethodOf(KeyForStrings)}).text();
  Result parsed = Call(F_JsonParse, {Str(text.c_str())});
  EXPECT_EQ(TextOf(*MemberOf(parsed.v, "name")), "<name>");
  // An array element's key is its index as text, so "y" at index 0 becomes "<0>", and the number
  // comes back as it was.
  EXPECT_EQ(Stringify(*MemberOf(parsed.v, "list")), "[\"<0>\",3.0]");
  // Without a callable replacer the values are written as they are.
  RValue plain = Struct({{"k", Str("v")}});
  EXPECT_EQ(Call(F_JsonStringify, {plain, Bool(false), Real(12345)}).text(), "{\"k\":\"v\"}");
}

TEST_F(JsonTest, PrettyLayout) {
  RValue s = Struct({{"b", Real(1)}});
  EXPECT_EQ(Stringify(s, true), "{\n  \"b\":1.0\n}");
}

TEST_F(JsonTest, DecodeMakesMapsWithMarkedChildren) {
  Result ref = Call(F_JsonDecode, {Str("{\"a\":true,\"b\":[1,{\"c\":\"@@nan$$\"}],\"n\":null,\"a\":2,\"t\":true}")});
  ASSERT_EQ(ref.kind(), VALUE_REF);
  const int32_t map = int32_t(uint32_t(ref.v.bits));
  ASSERT_TRUE(DsMap_Exists(map));
  EXPECT_EQ(DsMap_Find(map, "a")->real, 2);  // json-c keeps the last of a repeated key
  EXPECT_EQ(RValue_Kind(DsMap_Find(map, "t")), VALUE_REAL);  // truth is the real 1 in maps
  EXPECT_EQ(DsMap_Find(map, "t")->real, 1);
  EXPECT_EQ(RValue_Kind(DsMap_Find(map, "n")), VALUE_UNDEFINED);
  const RValue* b = DsMap_Find(map, "b");
  // A child list is stored as a real holding the list's index, with a mark bit added to its kind.
  // RValue_Kind leaves the mark out, so the raw kind has to be tested here.
  ASSERT_NE(b->kind & KIND_MARK_LIST, 0u);
  const int32_t list = int32_t(b->real);
  ASSERT_EQ(DsList_Size(list), 2);
  const RValue* inner = DsList_Get(list, 1);
  ASSERT_NE(inner->kind & KIND_MARK_MAP, 0u);
  const int32_t innerMap = int32_t(inner->real);
  EXPECT_TRUE(std::isnan(DsMap_Find(innerMap, "c")->real));
  // Encoding writes the structure back; destroying the map frees its children.
  // Members come in the map's walking order (its hash buckets, then insertion).
  EXPECT_EQ(Call(F_JsonEncode, {Real(map)}).text(), "{\"b\":[1.0,{\"c\":\"@@nan$$\"}],\"n\":null,\"t\":1.0,\"a\":2.0}");
  // The child indexes were copied out as plain numbers beforehand, because b and inner point into
  // containers that this call destroys.
  DestroyDsMap(map, false);
  EXPECT_FALSE(DsList_Exists(list));
  EXPECT_FALSE(DsMap_Exists(innerMap));
}

TEST_F(JsonTest, DecodeWrapsWhatIsNotAnObject) {
  const struct {
    RValue argument;
    uint32_t kind;
    std::string text;
    // The number expected under "default". A negative one stands for a marked list, whose index
    // can't be known in advance, and the mark is then checked instead.
    double real;
  } cases[] = {
      {Str("[1,2]"), VALUE_REAL, "", -1},    // a list, marked
      {Str("12.5"), VALUE_REAL, "", 12.5},
      {Str("not json"), VALUE_STRING, "not json", 0},
      {Str("null"), VALUE_STRING, "null", 0},
      {Real(7), VALUE_REAL, "", 7},
  };
  for (const auto& c : cases) {
    // Call releases the argument, so each table entry is spent after its turn and needs no freeing
    // of its own.
    Result ref = Call(F_JsonDecode, {c.argument});
    const int32_t map = int32_t(uint32_t(ref.v.bits));
    const RValue* value = DsMap_Find(map, "default");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(RValue_Kind(value), c.kind);
    if (c.kind == VALUE_STRING) {
      EXPECT_EQ(TextOf(*value), c.text);
    } else if (c.real >= 0) {
      EXPECT_EQ(value->real, c.real);
    } else {
      EXPECT_NE(value->kind & KIND_MARK_LIST, 0u);
    }
    DestroyDsMap(map, false);
  }
  // A number that belongs to no map encodes to empty text and raises no error.
  EXPECT_EQ(Call(F_JsonEncode, {Real(987654)}).text(), "");
}

TEST_F(JsonTest, NonStringKeysNameTheirOwnMembersAcrossNestedMaps) {
  // The outer key's name must survive converting an inner map whose key is not
  // a string either; a long inner name also moves the shared key text's storage.
  const struct {
    double outerKey, innerKey;
    const char* outerName;
  } cases[] = {
      {1, 2, "1"},
      {1000000000000000.5, 1e300, "1000000000000000.50"},
  };
  for (const auto& c : cases) {
    const int32_t outer = CreateDsMap();
    const int32_t inner = CreateDsMap();
    RValue innerKey = Real(c.innerKey), outerKey = Real(c.outerKey), value = Real(5);
    g_DsMaps.Get(inner)->Set(&innerKey, &value, nullptr);
    RValue marked = Real(inner);
    // The mark makes the inner map a child of the outer one. Without it the encoder would see an
    // ordinary number and write the index.
    marked.kind |= KIND_MARK_MAP;
    g_DsMaps.Get(outer)->Set(&outerKey, &marked, nullptr);
    // The name is asked of the map itself, which saves spelling out the digits of 1e300.
    const std::string innerName = DsMap_KeyAt(inner, 0);
    EXPECT_EQ(Call(F_JsonEncode, {Real(outer)}).text(),
              std::string("{\"") + c.outerName + "\":{\"" + innerName + "\":5.0}}");
    // The secure save's text takes the same path.
    std::string saved;
    DsMap_ToJsonText(outer, &saved);
    EXPECT_EQ(saved, std::string("{ \"") + c.outerName + "\": { \"" + innerName + "\": 5.0 } }");
    // Destroys the inner map as well, through its mark, so inner must not be destroyed separately.
    DestroyDsMap(outer, false);
  }
}

TEST_F(JsonTest, MapTextRoundTripForSecureSaves) {
  const int32_t map = Json_TextToDsMap("{\"k\":\"v\",\"n\":3}", -1);
  ASSERT_GE(map, 0);
  std::string text = "unchanged";
  DsMap_ToJsonText(map, &text);
  EXPECT_EQ(text, "{ \"n\": 3.0, \"k\": \"v\" }");  // the map's walking order
  // Given an existing map, the function adds the members to it and still returns -1, as the next
  // check shows. Only when called with -1, to make a new map, does a result of -1 mean failure.
  EXPECT_EQ(Json_TextToDsMap("{\"extra\":1}", map), -1);
  EXPECT_EQ(DsMap_Find(map, "extra")->real, 1);
  EXPECT_EQ(Json_TextToDsMap("{broken", -1), -1);
  DestroyDsMap(map, false);
  // The map is gone by now, and a missing map must leave the output text untouched.
  text = "unchanged";
  DsMap_ToJsonText(map, &text);
  EXPECT_EQ(text, "unchanged");
}

}  // namespace
