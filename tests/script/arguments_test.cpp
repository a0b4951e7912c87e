/*
 * Checks how script values become native numbers, bools, pointers, strings, structs, methods and
 * references, down to the exact error texts. In the two large tables a converter turns a value
 * into text, and either that text or "error: " plus the raised message is compared with one
 * expected string. Single checks cover what tables can't show: reference counts, memory left over
 * after an error, the print guard and fallbacks under swallowed errors. Much of the state involved
 * is process-wide, such as the current builtin, the toString switch and the guard, so tests set
 * what they need first and error tests turn raising on before anything else.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "runtime/sprite/sprite.h"
#include "runtime/platform/crc32.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/method_call.h"
#include "runtime/value/method_value.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance.h"
#include "script_test_support.h"

using namespace script_test;

namespace {

RValue Unset() {
  RValue v;
  RValue_SetUnset(&v);
  return v;
}
// The tag says which kind of thing the index belongs to. Getters compare it with the tag they
// want, so the same index under another tag is refused.
RValue Ref(int32_t tag, int32_t index) {
  RValue v;
  RValue_SetRef(&v, tag, index);
  return v;
}
// No components are set, because the tests use this value just as a kind that the getters and
// conversions refuse.
RValue Vec3() {
  RValue v;
  v.bits = 0;
  v.flags = 0;
  v.kind = VALUE_VEC3;
  return v;
}
// The elements are assigned as they stand, with no count added. The new array therefore takes over
// the strings and arrays passed in, and freeing the array is enough.
RValue Arr(std::vector<RValue> items) {
  RValue v;
  v.arr = ArrayRef_Create();
  v.flags = 0;
  v.kind = VALUE_ARRAY;
  // One slot more than the list needs is allocated, so Arr({}) still gets a block: length 0,
  // capacity 1. The spare slot lies past length and is not an element.
  v.arr->items = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * (items.size() + 1), __FILE__, __LINE__, true));
  for (size_t i = 0; i < items.size(); ++i) v.arr->items[i] = items[i];
  v.arr->length = int32_t(items.size());
  v.arr->capacity = int32_t(items.size() + 1);
  return v;
}

// The third constructor argument is the id, which is the number the integer and float getters give
// for an instance.
QkObjectBase* Instance(int32_t id) {
  return new CInstance(0, 0, id, -1, false);
}
// The object kind is what tells a plain struct from an instance. A struct has no id to convert to,
// so number getters refuse it where they accept an instance.
QkObjectBase* Struct() {
  QkObjectBase* o = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  Struct_Init(o);
  return o;
}

void kwl_probe(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 0); }

// The static initialiser runs once per process, so the builtin is registered a single time however
// many tests ask for it. Later calls return the stored index.
int32_t ProbeIndex() {
  static int32_t index = [] {
    Function_Add("probe_fn", kwl_probe, -1, false);
    return Function_FindBuiltin("probe_fn");
  }();
  return index;
}

// Runs a getter with a builtin named "probe_fn" current, so error texts name it.
template <class F>
std::string WithBuiltin(F call) {
  const int32_t index = ProbeIndex();
  BuiltinFunction* saved = g_CurrentBuiltin;
  g_CurrentBuiltin = Function_GetEntry(index);
  // ErrorOf catches what the call raises and returns its text, or an empty string when nothing was
  // raised. Control therefore reaches the next line after an error too, and the saved builtin is
  // put back.
  std::string error = ErrorOf(call);
  g_CurrentBuiltin = saved;
  return error;
}

// Formats a double result so that NaN and integers compare as text.
std::string RealText(double d) {
  char b[64];
  // Seventeen significant digits are enough to tell any two doubles apart, so 0.1 and double(0.1f)
  // give different texts. Whole values print without a fraction: 12.0 gives "12".
  std::snprintf(b, sizeof b, "%.17g", d);
  return b;
}

struct GetterCase {
  const char* what;
  RValue value;
  // Receives the whole argument array and reads index 1 itself, so the getter's own indexing is
  // tested as well.
  std::function<std::string(const RValue*)> get;  // converted value as text
  std::string expected;                            // value text, or "error: <text>"
};

// The value under test sits at index 1 behind a dummy 0, which is why the messages say "argument
// 2". A getter that read the wrong slot would return the dummy's 0 instead.
std::string RunCase(const GetterCase& c) {
  std::string value;
  RValue args[2] = {Real(0), c.value};
  std::string error = WithBuiltin([&] { value = c.get(args); });
  return error.empty() ? value : "error: " + error;
}

auto Int32Getter = [](const RValue* a) { return std::to_string(QkGetInt32(a, 1)); };
auto Uint32Getter = [](const RValue* a) { return std::to_string(QkGetUint32(a, 1)); };
auto Int64Getter = [](const RValue* a) { return std::to_string(QkGetInt64(a, 1)); };
auto RealGetter = [](const RValue* a) { return RealText(QkGetReal(a, 1)); };
// Widening back to double keeps the rounding to float visible in the text, which "float rounds"
// relies on.
auto FloatGetter = [](const RValue* a) { return RealText(double(QkGetFloat(a, 1))); };
auto BoolGetter = [](const RValue* a) { return std::string(QkGetBool(a, 1) ? "true" : "false"); };
// The cast lets addresses and plain integers be compared as the same decimal text.
auto PtrOrIntGetter = [](const RValue* a) { return std::to_string(int64_t(QkGetPtrOrInt(a, 1))); };
auto StringGetter = [](const RValue* a) { return std::string(QkGetString(a, 1)); };

}  // namespace

TEST(ArgumentGetters, Table) {
  EnableRaising();
  QkObjectBase* instance = Instance(100007);
  QkObjectBase* plain = Struct();
  int local = 0;
  // Shared start of the type errors. A case adds the kind name and the ending, which in most
  // messages names the getter that refused the value.
  const std::string gi32 = "error: probe_fn argument 2 incorrect type (";
  // Integers keep the low 32 bits of a 64-bit value: 4294967297 is 2^32 + 1 and gives 1.
  // QkGetUint32 clamps below the int32 range instead of wrapping: -3e9 becomes INT32_MIN, whose
  // bits read as 2147483648. QkGetInt32 wants a string to start with a digit, so "-12" is a type
  // error, while "12ab" passes that test and then converts to 0. QkGetFloat does take a leading
  // minus. A bool needs more than 0.5, so int32 -1 is false. As text, fractions get two decimals,
  // and strings are quoted inside arrays only.
  const GetterCase cases[] = {
      // QkGetInt32
      {"i32 real", Real(12.9), Int32Getter, "12"},
      {"i32 negative real", Real(-3.7), Int32Getter, "-3"},
      {"i32 wraps 64-bit", Real(4294967297.0), Int32Getter, "1"},
      {"i32 NaN", Real(NAN), Int32Getter, "0"},
      {"i32 huge", Real(1e19), Int32Getter, "0"},
      {"i32 bool", Bool(true), Int32Getter, "1"},
      {"i32 digit string", Str("12"), Int32Getter, "12"},
      {"i32 hex string", Str("0x10"), Int32Getter, "16"},
      {"i32 blank string", Str(" 12"), Int32Getter, gi32 + "string) expecting a Number (QkGI32)"},
      {"i32 plus string", Str("+12"), Int32Getter, gi32 + "string) expecting a Number (QkGI32)"},
      {"i32 minus string", Str("-12"), Int32Getter, gi32 + "string) expecting a Number (QkGI32)"},
      {"i32 trailing junk", Str("12ab"), Int32Getter, "0"},
      // The script number conversion: any of its white space may follow the number.
      {"i32 trailing no-break space", Str("12\xC2\xA0"), Int32Getter, "12"},
      {"i32 trailing line separator", Str("0x1F\xE2\x80\xA8"), Int32Getter, "31"},
      {"i32 instance", Obj(instance), Int32Getter, "100007"},
      {"i32 struct", Obj(plain), Int32Getter, gi32 + "struct) expecting a Number (QkGI32)"},
      {"i32 int64", I64(0x100000005LL), Int32Getter, "5"},
      {"i32 ref", Ref(kRefTagSprite, 9), Int32Getter, "9"},
      {"i32 undefined", Undef(), Int32Getter, gi32 + "undefined) expecting a Number (QkGI32)"},
      {"i32 ptr", Ptr(&local), Int32Getter, gi32 + "ptr) expecting a Number (QkGI32)"},
      {"i32 unset", Unset(), Int32Getter, gi32 + "unknown) expecting a Number (QkGI32)"},
      // QkGetUint32
      {"u32 -1", Real(-1.0), Uint32Getter, "4294967295"},
      {"u32 below int32", Real(-3e9), Uint32Getter, "2147483648"},
      {"u32 large", Real(4294967295.0), Uint32Getter, "4294967295"},
      {"u32 string", Str("7"), Uint32Getter, "7"},
      {"u32 array", Arr({}), Uint32Getter, gi32 + "array) expecting a Number (QkGU32)"},
      // QkGetInt64
      {"i64 real", Real(-5e12), Int64Getter, "-5000000000000"},
      {"i64 NaN", Real(NAN), Int64Getter, std::to_string(INT64_MIN)},
      {"i64 hex keeps 64 bits", Str("0xFFFFFFFFFFFFFFFF"), Int64Getter, "-1"},
      {"i64 instance", Obj(instance), Int64Getter, "100007"},
      {"i64 int32 sign-extended", I32(-2), Int64Getter, "-2"},
      {"i64 ptr", Ptr(&local), Int64Getter, gi32 + "ptr) expecting a Number"},
      // QkGetReal
      {"real int64", I64(1LL << 40), RealGetter, RealText(double(1LL << 40))},
      {"real string", Str("2.5"), RealGetter, "2.5"},
      {"real instance", Obj(instance), RealGetter, gi32 + "struct) expecting a Number (QkGR)"},
      {"real bool", Bool(true), RealGetter, "1"},
      {"real vec3", Vec3(), RealGetter, gi32 + "vec3) expecting a Number (QkGR)"},
      // QkGetFloat
      {"float minus string", Str("-12"), FloatGetter, "-12"},
      {"float trailing no-break space", Str("-1.5\xC2\xA0"), FloatGetter, "-1.5"},
      {"float lone minus", Str("-"), FloatGetter, gi32 + "string) expecting a Number (QkGF)"},
      {"float instance", Obj(instance), FloatGetter, "100007"},
      {"float rounds", Real(0.1), FloatGetter, RealText(double(0.1f))},
      // QkGetBool
      {"bool 0.5", Real(0.5), BoolGetter, "false"},
      {"bool 0.6", Real(0.6), BoolGetter, "true"},
      {"bool NaN bool", Bool(false), BoolGetter, "false"},
      {"bool undefined", Undef(), BoolGetter, "false"},
      {"bool struct", Obj(plain), BoolGetter, "true"},
      {"bool int32", I32(-1), BoolGetter, "false"},
      {"bool ptr", Ptr(&local), BoolGetter, "true"},
      {"bool string", Str("1"), BoolGetter, gi32 + "string) expecting a Boolean (QkGB)"},
      // QkGetPtrOrInt
      {"ptrint real", Real(42.9), PtrOrIntGetter, "42"},
      {"ptrint int32", I32(-4), PtrOrIntGetter, "-4"},
      {"ptrint bool", Bool(true), PtrOrIntGetter, gi32 + "bool) expecting a Number or Pointer"},
      {"ptrint string", Str("1"), PtrOrIntGetter, gi32 + "string) expecting a Number or Pointer"},
      // QkGetString: text forms
      {"string real integral", Real(3.0), StringGetter, "3"},
      {"string real fraction", Real(0.1), StringGetter, "0.10"},
      {"string real 1.5", Real(1.5), StringGetter, "1.50"},
      {"string negative zero", Real(-0.0), StringGetter, "0"},
      {"string NaN", Real(NAN), StringGetter, "NaN"},
      {"string inf", Real(-INFINITY), StringGetter, "-inf"},
      {"string bool", Bool(true), StringGetter, "1"},
      {"string undefined", Undef(), StringGetter, "undefined"},
      {"string int64", I64(-9000000000LL), StringGetter, "-9000000000"},
      {"string null ptr", Ptr(nullptr), StringGetter, "null"},
      {"string empty array", Arr({}), StringGetter, "[  ]"},
      {"string array quotes strings", Arr({Real(1), Str("ab"), Bool(false)}), StringGetter, "[ 1,\"ab\",0 ]"},
      {"string nested array", Arr({Arr({Real(2)}), Str("x")}), StringGetter, "[ [ 2 ],\"x\" ]"},
      {"string plain string", Str("ab"), StringGetter, "ab"},
      {"string unknown ref", Ref(0x7F000001, 7), StringGetter, "ref unknown 7"},
      {"string non-asset ref", Ref(0x02000001, 3), StringGetter, "ref ds_list 3"},
      {"string vec3", Vec3(), StringGetter, gi32 + "vec3) expecting a String (QkGS)"},
  };
  for (const GetterCase& c : cases) {
    // Names the failing row, since the expectation below is the same source line for the whole
    // table.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunCase(c), c.expected);
  }
  for (const GetterCase& c : cases) {
    // The table is const, so a copy is freed. It holds the same pointer as the row, and freeing it
    // releases the row's string or array; the row must not be read afterwards.
    RValue v = c.value;
    RValue_Free(&v);
  }
  GC_NurseryReset();
}

TEST(ArgumentGetters, AssetRefsAndRecursiveArrays) {
  EnableRaising();
  Sprite_Put(3, nullptr, "spr_x", true);
  // Index 3 has a sprite with a name, 4 has none and -1 is no valid index. The name is printed for
  // the first, and the bare number stands in for the other two.
  RValue refs[3] = {Ref(kRefTagSprite, 3), Ref(kRefTagSprite, 4), Ref(kRefTagSprite, -1)};
  EXPECT_STREQ(QkGetString(refs, 0), "ref sprite spr_x");
  EXPECT_STREQ(QkGetString(refs, 1), "ref sprite 4");
  EXPECT_STREQ(QkGetString(refs, 2), "ref sprite -1");
  Sprite_Init();

  // An array holding itself prints the warning in its own place.
  RValue self = Arr({Real(1), Real(0), Real(3)});
  self.arr->items[1] = self;  // shared without a count: the test owns both
  EXPECT_STREQ(QkGetString(&self, 0), "[ 1,\"Warning: recursive array found\",3 ]");
  // Both must be back at rest after the print. An array left in the guard would next time be taken
  // for a recursive one, and a depth above 0 would put quotes around a top-level string.
  EXPECT_FALSE(PrintGuard_Contains(self.arr));
  EXPECT_EQ(g_PrintQuoteDepth, 0);
  // Breaks the cycle by overwriting the slot. Nothing is released here, because storing the array
  // in itself took no count.
  self.arr->items[1] = Real(0);
  GC_NurseryReset();
}

// A toString builtin that raises while g_ToStringRaises is set, else gives "shown".
bool g_ToStringRaises = true;
void kwl_to_string_probe(RValue& result, CInstance*, CInstance*, int, RValue*) {
  // With raising on, Code_Error leaves by an exception, so the result is set on the quiet path
  // only.
  if (g_ToStringRaises) Code_Error("toString failed");
  RValue_SetString(&result, "shown");
}
// Registration happens once, but every call builds a new method value around the same builtin
// index.
RValue ToStringProbe() {
  static const int32_t index = [] {
    Function_Add("to_string_probe", kwl_to_string_probe, -1, false);
    return Function_FindBuiltin("to_string_probe");
  }();
  RValue method;
  Method_CreateForIndex(&method, index);
  return method;
}

TEST(ArgumentGetters, AToStringThatRaisesLeavesThePrintGuardAsItFoundIt) {
  EnableRaising();
  QkObjectBase* object = Struct();
  *object->GetOrAddMember("toString") = ToStringProbe();
  RValue value = Obj(object);
  // Holds the same struct as value does, so the loop below raises once from a struct printed
  // directly and once from inside an array, where the guard also holds the array and the quote
  // depth is raised.
  RValue list = Arr({Real(1), Obj(object)});
  for (RValue* printed : {&value, &list}) {
    g_ToStringRaises = true;
    EXPECT_EQ(ErrorOf([&] { QkGetString(printed, 0); }), "toString failed");
    EXPECT_FALSE(PrintGuard_Contains(object));
    EXPECT_FALSE(PrintGuard_Contains(list.arr));
    EXPECT_EQ(g_PrintQuoteDepth, 0);
  }
  // The struct prints again, not as a recursive one.
  g_ToStringRaises = false;
  EXPECT_STREQ(QkGetString(&value, 0), "shown");
  // Text that comes from toString is not quoted inside an array, unlike a string element, which
  // would appear as "shown" with its quotes.
  EXPECT_STREQ(QkGetString(&list, 0), "[ 1,shown ]");
  RValue_Free(&list);
  GC_NurseryReset();
}

// The member is asked whether it can be called as every callable test asks: an
// array there is an error of its own, a number is just not called.
TEST(ArgumentGetters, AStructsToStringMemberIsCalledOnlyWhenCallable) {
  EnableRaising();
  QkObjectBase* object = Struct();
  RValue value = Obj(object);
  *object->GetOrAddMember("toString") = Real(3);
  // A toString that can't be called is no error, and the default struct text is not used either:
  // the result is empty.
  EXPECT_STREQ(QkGetString(&value, 0), "");
  RValue* member = object->GetOrAddMember("toString");
  *member = Arr({Real(1)});
  EXPECT_EQ(ErrorOf([&] { QkGetString(&value, 0); }), "unhandled type for JS_IsCallable 2");
  EXPECT_FALSE(PrintGuard_Contains(object));
  // The array is released before the slot is overwritten, and the slot gets a plain number so that
  // nothing reaches the freed array through the struct afterwards.
  RValue_Free(member);
  RValue_SetReal(member, 0);
  GC_NurseryReset();
}

// The text form's buffer goes when a toString raises: a long text before the
// raising struct would otherwise stay behind with every call.
TEST(ArgumentGetters, AToStringThatRaisesLeavesNoBufferBehind) {
  EnableRaising();
  g_ToStringRaises = true;
  QkObjectBase* object = Struct();
  *object->GetOrAddMember("toString") = ToStringProbe();
  const std::string longText(8000, 'x');
  // Returns the average number of bytes one raising print leaves in use when the list starts with
  // the given text. The text comes before the struct, so it is already in the buffer when toString
  // raises.
  auto bytesLeft = [&](const char* first) {
    RValue list = Arr({Str(first), Obj(object)});
    auto print = [&] {
      try {
        QkGetString(&list, 0);
      } catch (QkKwLException&) {
      }
    };
    print();  // first-use caches are not counted
    // Taken after the list is built and printed once, so neither the list nor one-time allocations
    // count as left behind.
    const int64_t before = MemoryManager::GetBytesInUse();
    for (int i = 0; i < 4; ++i) print();
    // The four prints are averaged to a figure per call.
    const int64_t left = (MemoryManager::GetBytesInUse() - before) / 4;
    RValue_Free(&list);
    return left;
  };
  // What both runs leave per call regardless of text length cancels out in the subtraction. A
  // buffer kept after the error would show up as about 8000 bytes for the long text against next
  // to nothing for "x", well over the limit of 2000.
  EXPECT_LT(std::llabs(bytesLeft(longText.c_str()) - bytesLeft("x")), 2000);
  GC_NurseryReset();
}

TEST(ArgumentGetters, AMethodThatRaisesReleasesTheArgumentCopies) {
  EnableRaising();
  g_ToStringRaises = true;
  RValue callee = ToStringProbe();
  RValue text = Str("held");
  // Method calls take an array of pointers to values, whereas the getters take the values in a
  // row.
  RValue* args[1] = {&text};
  RValue result;
  RValue_SetUndefined(&result);
  EXPECT_EQ(ErrorOf([&] { Code_CallMethod(nullptr, nullptr, &result, 1, &callee, args); }), "toString failed");
  // The count is 1 when only text holds the string. A copy still held after the exception would
  // leave it at 2.
  EXPECT_EQ(text.str->refcount, 1);
  RValue_Free(&result);
  RValue_Free(&text);
}

TEST(ArgumentGetters, ArgumentNumbersAndOtherGetters) {
  EnableRaising();
  RValue args[2] = {Real(1), Str("x")};
  // 0-based in the array texts, 1-based elsewhere.
  EXPECT_EQ(WithBuiltin([&] { QkGetArray(args, 0, false); }), "probe_fn :: argument 0 is not an array");
  RValue bad[1] = {Str("x")};
  EXPECT_EQ(WithBuiltin([&] { QkGetReal(bad, 0); }),
            "probe_fn argument 1 incorrect type (string) expecting a Number (QkGR)");
  RValue immutable = Arr({Real(1)});
  immutable.arr->flags |= ARRAY_FLAG_IMMUTABLE;
  // The inner check compares the returned array and the outer one proves that no error was raised:
  // an immutable array may be read. The next call passes true to ask for write access, and that is
  // refused.
  EXPECT_EQ(WithBuiltin([&] { EXPECT_EQ(QkGetArray(&immutable, 0, false), immutable.arr); }), "");
  EXPECT_EQ(WithBuiltin([&] { QkGetArray(&immutable, 0, true); }),
            "probe_fn :: argument 0 cannot be an immutable array");

  QkObjectBase* instance = Instance(100009);
  QkObjectBase* plain = Struct();
  // Both objects have the object kind, so the getter must look further: the plain struct comes
  // back as the same pointer, the instance is refused with a text of its own, and the number fails
  // on its type.
  RValue structs[3] = {Obj(plain), Obj(instance), Real(2)};
  EXPECT_EQ(QkGetStruct(structs, 0), plain);
  EXPECT_EQ(WithBuiltin([&] { QkGetStruct(structs, 1); }), "probe_fn argument 2 cannot be an instance");
  EXPECT_EQ(WithBuiltin([&] { QkGetStruct(structs, 2); }),
            "probe_fn argument 3 incorrect type (number) needs to be a struct");
  EXPECT_EQ(WithBuiltin([&] { QkCheckInstanceContext(plain); }), "probe_fn() must be called in an instance context");
  EXPECT_EQ(WithBuiltin([&] { QkCheckInstanceContext(instance); }), "");
  // Outside any builtin the name is "Unknown Function".
  EXPECT_EQ(ErrorOf([&] { QkGetPtr(args, 0); }),
            "Unknown Function argument 1 incorrect type (number) expecting a Pointer");

  int local = 0;
  RValue p = Ptr(&local);
  EXPECT_EQ(QkGetPtr(&p, 0), &local);

  // Callables: numbers naming a builtin become method values; strings are refused.
  RValue callables[2] = {Real(double(Function_FindBuiltin("probe_fn"))), Str("f")};
  RValue* method = nullptr;
  EXPECT_EQ(WithBuiltin([&] { method = QkGetCallable(callables, 0, nullptr, nullptr); }), "");
  // Stops the test here on null, as the kind name is read through this pointer next.
  ASSERT_NE(method, nullptr);
  EXPECT_STREQ(RValue_GetKindName(method), "method");
  EXPECT_EQ(WithBuiltin([&] { QkGetCallable(callables, 1, nullptr, nullptr); }),
            "probe_fn :: argument 1 is neither a method or a function");
  RValue_Free(&args[1]);
  RValue_Free(&bad[0]);
  RValue_Free(&callables[1]);
  GC_NurseryReset();
}

TEST(ArgumentGetters, RefGetters) {
  EnableRaising();
  // The four slots are a reference of the wrong type, a bare number, no value at all and a
  // matching reference.
  RValue args[4] = {Ref(kRefTagSprite, 3), Real(5), Undef(), Ref(kRefTagSound, 2)};
  EXPECT_EQ(QkGetRefValue(args, 3, kRefTagSound, false), 2);
  // A bare number carries no tag to compare, so it is taken as an index of whatever type is asked
  // for.
  EXPECT_EQ(QkGetRefValue(args, 1, kRefTagSound, false), 5);
  EXPECT_EQ(WithBuiltin([&] { QkGetRefValue(args, 0, kRefTagSound, false); }),
            "probe_fn argument 1 incorrect type (sprite) expecting a sound");
  EXPECT_EQ(WithBuiltin([&] { QkGetRefValue(args, 2, kRefTagSound, false); }),
            "probe_fn argument 3 incorrect type (undefined) expecting a sound");
  // With the last argument true, a wrong type gives -1 quietly where it raised above.
  EXPECT_EQ(QkGetRefValue(args, 0, kRefTagSound, true), -1);
  EXPECT_EQ(QkGetRefValue(args, 2, kRefTagSound, true), -1);

  // Index 5 lies within the six entries but its entry is null, so it is refused with "max is 6".
  // The call after it has no table and a count of 5, which allows 0 to 4, so the same index fails
  // on range alone.
  void* table[6] = {&args[0], &args[0], &args[0], &args[0], &args[0], nullptr};
  EXPECT_EQ(WithBuiltin([&] { QkGetRef(args, 1, kRefTagSound, 6, table, false, false); }),
            "probe_fn argument 2 invalid reference to (sound) - requested 5 max is 6");
  EXPECT_EQ(WithBuiltin([&] { QkGetRef(args, 1, kRefTagSound, 5, nullptr, false, false); }),
            "probe_fn argument 2 invalid reference to (sound) - requested 5 max is 5");
  // The first of the two flags turns the range error off, and the index comes back although it is
  // out of range.
  EXPECT_EQ(QkGetRef(args, 1, kRefTagSound, 5, nullptr, true, false), 5);
  {
    CodeErrorSwallowScope swallow;  // the index comes back even after the error
    EXPECT_EQ(QkGetRef(args, 1, kRefTagSound, 5, nullptr, false, false), 5);
  }
  // Stands in for an "exists" test: 5 is odd, so the reference is refused unless the flag turns
  // the error off.
  auto even = [](int32_t i) { return i % 2 == 0; };
  EXPECT_EQ(WithBuiltin([&] { QkGetRefChecked(args, 1, kRefTagSound, even, false, false); }),
            "probe_fn argument 2 invalid reference to (sound) - requested 5");
  EXPECT_EQ(WithBuiltin([&] { QkGetRefChecked(args, 1, kRefTagSound, even, true, false); }), "");

  EXPECT_STREQ(RefType_GetName(0x0100000D), "tileset");
  EXPECT_STREQ(RefType_GetName(0x12345678), "unknown");
  EXPECT_EQ(RefType_FindTag("vertex_format"), 0x08000003);
  // The lookup is case-sensitive, and an unknown name gives -1.
  EXPECT_EQ(RefType_FindTag("Sprite"), -1);
}

TEST(ArgumentGetters, SwallowedErrorsGiveFallbacks) {
  EnableRaising();
  // A vec3 is refused by all five getters below, so one value brings out each fallback.
  RValue args[1] = {Vec3()};
  CodeErrorSwallowScope swallow;
  // Cleared first, so that the check at the end proves that the swallowed errors set it.
  g_CodeErrorFlag = false;
  EXPECT_EQ(QkGetInt32(args, 0), 0);
  // The fallback is -1 here, not the 0 of the integer getter.
  EXPECT_EQ(QkGetPtrOrInt(args, 0), -1);
  EXPECT_EQ(QkGetPtr(args, 0), nullptr);
  EXPECT_STREQ(QkGetString(args, 0), "");
  EXPECT_FALSE(QkGetBool(args, 0));
  EXPECT_TRUE(g_CodeErrorFlag);
}

// Works like the getter table, but the converter gets the value itself. There is no argument
// position, so the messages name the wanted type instead of a function.
struct ConversionCase {
  const char* what;
  RValue value;
  std::function<std::string(const RValue*)> convert;
  std::string expected;
};

TEST(ValueConversions, Table) {
  EnableRaising();
  QkObjectBase* instance = Instance(100011);
  QkObjectBase* plain = Struct();
  int local = 0;
  auto real = [](const RValue* v) { return RealText(RValue_ToReal(v)); };
  auto i32 = [](const RValue* v) { return std::to_string(RValue_ToInt32(v)); };
  auto i64 = [](const RValue* v) { return std::to_string(RValue_ToInt64(v)); };
  auto boolean = [](const RValue* v) { return std::string(RValue_ToBool(v) ? "true" : "false"); };
  auto ptr = [](const RValue* v) { return std::to_string(int64_t(RValue_ToPtr(v))); };
  // Built by hand to get the string kind with no string object behind it, which converts to 0
  // instead of raising an error.
  RValue nullString;
  nullString.str = nullptr;
  nullString.flags = 0;
  nullString.kind = VALUE_STRING;
  // These conversions differ from the argument getters on edge cases, so one can't replace the
  // other. NaN gives INT32_MIN here but 0 from QkGetInt32, and 0 here but INT64_MIN from
  // QkGetInt64. A string like "4x" raises an error here, where the getter turns "12ab" into 0.
  // Int64 values still keep their low 32 bits: 0x1FFFFFFFF has all of them set and gives -1.
  // Pointer strings are read as hex without a prefix, so "ff" is 255.
  const ConversionCase cases[] = {
      {"real string", Str("2.5"), real, "2.5"},
      {"real bad string", Str("abc"), real, "error: unable to convert string \"abc\" to number"},
      {"real null string", nullString, real, "0"},
      {"real ref", Ref(kRefTagSprite, -3), real, "-3"},
      {"real instance", Obj(instance), real, "100011"},
      {"real struct", Obj(plain), real, "error: REAL argument incorrect type struct"},
      {"real ptr", Ptr(&local), real, "error: REAL argument incorrect type ptr"},
      {"real array", Arr({}), real, "error: REAL argument incorrect type array"},
      {"real unset", Unset(), real, "error: REAL argument is unset"},
      {"i32 3e9", Real(3e9), i32, "-2147483648"},
      {"i32 NaN", Real(NAN), i32, "-2147483648"},
      {"i32 -7.9", Real(-7.9), i32, "-7"},
      {"i32 string", Str("42"), i32, "42"},
      {"i32 bad string", Str("4x"), i32, "error: unable to convert string \"4x\" to integer"},
      {"i32 int64", I64(0x1FFFFFFFFLL), i32, "-1"},
      {"i32 struct", Obj(plain), i32, "error: I32 argument incorrect type 6"},
      {"i32 array", Arr({}), i32, "error: I32 argument is array"},
      {"i32 undefined", Undef(), i32, "error: I32 argument is undefined"},
      {"i32 unset", Unset(), i32, "error: I32 argument is unset"},
      {"i32 vec3", Vec3(), i32, "error: I32 argument incorrect type 4"},
      {"i64 +inf", Real(INFINITY), i64, std::to_string(INT64_MAX)},
      {"i64 -inf", Real(-INFINITY), i64, std::to_string(INT64_MIN)},
      {"i64 NaN", Real(NAN), i64, "0"},
      {"i64 string", Str("-9000000000"), i64, "-9000000000"},
      {"i64 bad string", Str("x"), i64, "error: unable to convert string \"x\" to int64"},
      {"i64 array", Arr({}), i64, "error: INT64 argument is array"},
      {"i64 undefined", Undef(), i64, "error: I64 argument is undefined"},
      {"i64 struct", Obj(plain), i64, "error: I64 argument incorrect type 6"},
      {"bool 0.5", Real(0.5), boolean, "false"},
      {"bool string true", Str("TRUE"), boolean, "true"},
      {"bool bad string", Str("maybe"), boolean, "error: unable to convert string \"maybe\" to bool"},
      {"bool struct", Obj(plain), boolean, "true"},
      {"bool undefined", Undef(), boolean, "false"},
      {"bool array", Arr({}), boolean, "error: bool argument is array"},
      {"bool unset", Unset(), boolean, "error: bool argument is unset"},
      {"bool vec3", Vec3(), boolean, "error: bool argument incorrect type 4"},
      {"ptr hex string", Str("ff"), ptr, "255"},
      {"ptr real", Real(12.7), ptr, "12"},
      {"ptr undefined", Undef(), ptr, "error: PTR argument is undefined"},
      {"ptr unset", Unset(), ptr, "error: PTR argument is unset"},
      {"ptr vec3", Vec3(), ptr, "error: PTR argument incorrect type 4"},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared inside the loop, so a case that raises can't show the value of the case before it.
    std::string value;
    std::string error = ErrorOf([&] { value = c.convert(&c.value); });
    EXPECT_EQ(error.empty() ? value : "error: " + error, c.expected);
  }
  for (const ConversionCase& c : cases) {
    RValue v = c.value;
    RValue_Free(&v);
  }
}

TEST(ValueConversions, KindNamesHashesAndRepeat) {
  EnableRaising();
  const struct {
    RValue value;
    const char* name;
  } kinds[] = {{Real(1), "number"}, {Str("a"), "string"}, {Undef(), "undefined"}, {I64(1), "int64"},
               {Bool(true), "bool"}, {Ref(1, 1), "ref"},  {Unset(), "unknown"},  {Ptr(nullptr), "ptr"}};
  for (const auto& k : kinds) EXPECT_STREQ(RValue_GetKindName(&k.value), k.name);
  // The string is the one entry in the list that holds a counted object, so it alone is freed.
  RValue kindString = kinds[1].value;
  RValue_Free(&kindString);

  RValue undefined = Undef();
  EXPECT_EQ(RValue_Hash(&undefined), 1u);
  EXPECT_EQ(RValue_Hash32(&undefined), 1u);
  RValue negative = I32(-2);
  // The 32-bit value is sign-extended before it is used as a 64-bit hash.
  EXPECT_EQ(RValue_Hash(&negative), uint64_t(-2LL));
  RValue text = Str("abc");
  EXPECT_EQ(RValue_Hash(&text), uint64_t(CRC32_HashString("abc")));
  RValue number = Real(7.9);
  // The 32-bit hash of a real is its whole part, 7 for 7.9, so 7.9 and 7.0 collide there. The
  // 64-bit hash below uses the double's bit pattern and keeps them apart.
  EXPECT_EQ(RValue_Hash32(&number), 7u);
  uint64_t bits;
  // Copying the bytes reads the bit pattern without breaking the language's aliasing rules.
  std::memcpy(&bits, &number.real, 8);
  EXPECT_EQ(RValue_Hash(&number), bits);
  RValue unset = Unset();
  EXPECT_EQ(ErrorOf([&] { RValue_Hash(&unset); }), "HASH argument is unset");

  RValue count = Real(3);
  RValue ab = Str("ab");
  // The result replaces the count in the same value: it goes in as the real 3 and comes out as a
  // string that must be freed.
  RValue_RepeatString(&count, &ab);
  ASSERT_EQ(RValue_Kind(&count), VALUE_STRING);
  EXPECT_STREQ(count.str->text, "ababab");
  RValue_Free(&count);
  RValue zero = Real(0);
  RValue_RepeatString(&zero, &ab);
  // Repeating zero times may leave either a null text or an empty one, and both are accepted.
  EXPECT_STREQ(zero.str->text != nullptr ? zero.str->text : "", "");
  RValue_Free(&zero);
  RValue_Free(&ab);
  RValue_Free(&text);
}

TEST(PrintGuard, SortedAddRemoveAndMissingRemoval) {
  int a[4] = {0, 0, 0, 0};
  // The order 2, 0, 3, 1 makes a sorted guard insert at the front, at the end and in the middle.
  // The pointers serve as keys only; the integers behind them don't matter.
  PrintGuard_Add(&a[2]);
  PrintGuard_Add(&a[0]);
  PrintGuard_Add(&a[3]);
  PrintGuard_Add(&a[1]);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(PrintGuard_Contains(&a[i]));
  PrintGuard_Remove(&a[1]);
  EXPECT_FALSE(PrintGuard_Contains(&a[1]));
  EXPECT_TRUE(PrintGuard_Contains(&a[2]));
  // Removing a pointer that is not in the guard reports on standard output and does not raise, so
  // the output is captured around this one call.
  testing::internal::CaptureStdout();
  PrintGuard_Remove(&a[1]);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("This should not happen\n"), std::string::npos);
  // The guard outlives the test, so the remaining entries are taken out again.
  PrintGuard_Remove(&a[0]);
  PrintGuard_Remove(&a[2]);
  PrintGuard_Remove(&a[3]);
  EXPECT_FALSE(PrintGuard_Contains(&a[3]));
}
