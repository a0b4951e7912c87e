// Opcodes of the interpreter, one small piece of bytecode per case: the value it
// leaves, or the exact text of the runtime error it raises.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/platform/platform_hooks.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"
#include "runtime/script/code_error.h"
#include "runtime/script/vm_context.h"
#include "runtime/script/vm_debug.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/gc.h"
#include "runtime/value/struct.h"
#include "vm_test_support.h"

using namespace script_test;
using namespace vm_test;

namespace {

// The cases pick these texts by position, so PushString(5) stands for "3" and PushString(1) for
// "abc". Reordering or inserting entries changes what existing cases test; a new text belongs at
// the end.
const char* const kTexts[] = {"ab", "abc", "abd", "TRUE", "yes", "3", "3.7", "hello"};

// vmt_str(k): one of the texts above, so that code without a data file has strings.
void VmtStr(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // The real argument is truncated to an index with no range check, so k has to lie between 0 and
  // 7.
  RValue_SetString(&result, kTexts[int(args[0].real)]);
}

// vmt_null(): the null value.
void VmtNull(RValue& result, CInstance*, CInstance*, int, RValue*) {
  // Kind, flags and pointer are set by hand so that the result is a null and not an undefined. The
  // two behave differently: undefined equals undefined in the comparison cases, while a null
  // operand there raises "Malformed variable".
  result.ptr = nullptr;
  result.flags = 0;
  result.kind = VALUE_NULL;
}

// vmt_second(a, b): -1 when its second argument is undefined, else that argument's kind.
void VmtSecond(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // It is registered with two parameters but the cases call it with none or one. The answer -1
  // then shows that the missing entries of args were filled with undefined before the call.
  RValue_SetReal(&result, RValue_Kind(&args[1]) == VALUE_UNDEFINED ? -1 : double(RValue_Kind(&args[1])));
}

// vmt_raise(): raises a runtime error.
void VmtRaise(RValue&, CInstance*, CInstance*, int, RValue*) { Code_Error("vmt_raise raised"); }

// vmt_ptr(): a pointer to self.
void VmtPtr(RValue& result, CInstance* self, CInstance*, int, RValue*) {
  // A struct passed as a plain pointer differs from the struct value @@This@@ gives: the keyed
  // cases read a member through it but cannot write one.
  result.ptr = self;
  result.flags = 0;
  result.kind = VALUE_PTR;
}

// The code leaves one string value on the stack. It ends in a newline, as PushNumber's does, so
// that fragments can be joined by + in the order in which they are to be pushed.
std::string PushString(int k) { return "push.d " + std::to_string(k) + "\nconv.d.v\ncall.i vmt_str 1\n"; }
std::string PushNumber(double x) {
  char text[64];
  // Seventeen significant digits bring any finite double back unchanged from its text, so 0.3
  // reaches the interpreter as the same double the C++ literal gives.
  std::snprintf(text, sizeof text, "push.d %.17g\nconv.d.v\n", x);
  return text;
}

// "kind value" of a result.
std::string DescribeOpcodeResult(const RValue& v) {
  // Kind and value go into one text so that a case fails when either is wrong: "real 5" and "int64
  // 5" are different outcomes.
  char text[256];
  switch (RValue_Kind(&v)) {
    case VALUE_REAL:
      // Ten significant digits hide the last bits of a result. 18446744073709551614 prints as
      // 1.844674407e+19, and an infinite result prints as "inf".
      std::snprintf(text, sizeof text, "real %.10g", v.real);
      return text;
    case VALUE_BOOL:
      // A bool keeps its number in the real field, and any nonzero number prints as 1.
      return std::string("bool ") + (v.real != 0 ? "1" : "0");
    case VALUE_INT32:
      return "int32 " + std::to_string(v.i32);
    case VALUE_INT64:
      return "int64 " + std::to_string(v.i64);
    case VALUE_STRING:
      // A missing string object, a missing text and an empty text all give "string " with its
      // trailing space, which is what the cases with a repeat count of 0 or below expect.
      return std::string("string ") + (v.str != nullptr && v.str->text != nullptr ? v.str->text : "");
    case VALUE_UNDEFINED:
      return "undefined";
    default:
      // Kinds without a text of their own show only their number, as in the pushref case, which
      // expects "kind 15".
      return "kind " + std::to_string(RValue_Kind(&v));
  }
}

// Runs a piece of assembler text on a fresh struct and turns whatever happens into one comparable
// string. The function table and the global object are shared by the tests, so SetUp adds to them
// only what is not there yet, while the struct is made anew for each test.
class VMOpcodes : public ::testing::Test {
 protected:
  void SetUp() override {
    EnableRaising();
    RegisterBuiltins();
    // SetUp runs again before every test, so each lookup keeps a name from being added a second
    // time. The number passed is the declared parameter count, which matters for vmt_second.
    if (Function_FindBuiltin("vmt_str") < 0) Function_Add("vmt_str", VmtStr, 1, false);
    if (Function_FindBuiltin("vmt_null") < 0) Function_Add("vmt_null", VmtNull, 0, false);
    if (Function_FindBuiltin("vmt_second") < 0) Function_Add("vmt_second", VmtSecond, 2, false);
    if (Function_FindBuiltin("vmt_raise") < 0) Function_Add("vmt_raise", VmtRaise, 0, false);
    if (Function_FindBuiltin("vmt_ptr") < 0) Function_Add("vmt_ptr", VmtPtr, 0, false);
    if (Function_FindBuiltin("@@NewKwLObject@@") < 0) Struct_RegisterBuiltins();
    // The cases that store and read a global need this object. It is kept once made, so a global
    // written by one test is still there in the next.
    if (g_GlobalObject == nullptr) Variable_CreateGlobalObject(64);
    m_self = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Struct_Init(m_self);
  }

  // The result of the code, or "error: <message>".
  std::string Outcome(const std::string& text) {
    // Text the assembler rejects becomes an outcome of its own, so a typing mistake in a case
    // shows up as a failed comparison and the rest of the table still runs.
    Unit unit = Assemble(text);
    if (unit == nullptr) return "did not assemble";
    std::string described;
    // An empty error text means that nothing was raised. If RunUnit raises, the lambda is left
    // before described is set, and the message is the outcome.
    const std::string error = ErrorOf([&] {
      RValue r = RunUnit(unit.get(), m_self, m_self);
      // The description has to be taken before the free, because a string result's text is read
      // through the value.
      described = DescribeOpcodeResult(r);
      RValue_Free(&r);
    });
    return error.empty() ? described : "error: " + error;
  }

  // Serves as both self and other for the code run by Outcome. One table's cases share it, so a
  // member stored by one case is still present for the following ones.
  QkObjectBase* m_self = nullptr;
};

// One row of a table: what is printed when the row fails, code is the assembler text, and expected
// is compared with the whole of Outcome's string, so error texts must match to the letter.
struct Case {
  const char* what;
  std::string code;
  std::string expected;
};

// The value pushed first is the left operand, and the number in an error text counts from the top:
// undefined below 1 gives "DoAdd :2:", undefined on top of 1 gives "DoSub :1:". Null against null
// reports 2, so the lower operand is checked first. In a suffix such as sub.d.v the first letter
// is the type on top: 2.5 below 0.25 gives 2.25.
TEST_F(VMOpcodes, ArithmeticComparisonAndConversionTable) {
  // Some expected numbers need working out. "3.7" counts as 3, so 2 + "3.7" is 5. A rem divisor of
  // 0.5 is cut to 0 and raises. With the mask bit, -8 is shifted as the unsigned 4294967288,
  // giving 2147483644. For reals, -4 shifted right by 1 is -2, which read as unsigned 64-bit is
  // 18446744073709551614. The sum 0.1 + 0.2 differs from 0.3 in its last bits, so equality holds
  // only within epsilon.
  const std::vector<Case> cases = {
      {"real plus numeric string on top", PushNumber(2) + PushString(5) + "add.v.v\nret.v", "real 5"},
      {"the string is truncated to an integer", PushNumber(2) + PushString(6) + "add.v.v\nret.v", "real 5"},
      {"string below a number", PushString(5) + PushNumber(2) + "add.v.v\nret.v", "error: DoAdd :: Execution Error"},
      {"strings join", PushString(0) + PushString(1) + "add.v.v\nret.v", "string ababc"},
      {"a count repeats a string", PushNumber(3) + PushString(0) + "mul.v.v\nret.v", "string ababab"},
      {"a count of 0", PushNumber(0) + PushString(0) + "mul.v.v\nret.v", "string "},
      {"a negative count", PushNumber(-2) + PushString(0) + "mul.v.v\nret.v", "string "},
      {"a string count", PushString(0) + PushNumber(3) + "mul.v.v\nret.v", "error: DoMul :: Execution Error"},
      {"an int32 added to a real value", PushNumber(2.5) + "push.i -3\nadd.i.v\nret.v", "real -0.5"},
      {"a double taken from a real value", PushNumber(2.5) + "push.d 0.25\nsub.d.v\nret.v", "real 2.25"},
      {"a real value times an int32", PushNumber(1.5) + "push.i 4\nmul.i.v\nret.v", "real 6"},
      {"an int32 added to an int64 value", "push.l 9000000000\nconv.l.v\npush.i 1\nadd.i.v\nret.v", "int64 9000000001"},
      {"an int32 added to a true value", "push.b true\nconv.b.v\npush.i 1\nadd.i.v\nret.v", "real 2"},
      {"an int32 added to an undefined value", "push.b.v builtin.undefined\npush.i 1\nadd.i.v\nret.v",
       "error: DoAdd :2: undefined value"},
      {"rem is integer division", "push.d 7.9\npush.d 2.0\nrem.d.d\nconv.d.v\nret.v", "real 3"},
      {"rem by less than one", "push.d 5\npush.d 0.5\nrem.d.d\nconv.d.v\nret.v", "error: DoRem :: Divide by zero"},
      {"mod of reals", "push.d 5.5\npush.d 2\nmod.d.d\nconv.d.v\nret.v", "real 1.5"},
      {"mod of int32 by 0", "push.i 5\npush.i 0\nmod.i.i\nconv.i.v\nret.v", "error: DoMod :: Divide by zero"},
      {"int32 division truncates", "push.i 7\npush.i 2\ndiv.i.i\nconv.i.v\nret.v", "real 3"},
      {"int32 division by 0", "push.i 7\npush.i 0\ndiv.i.i\nconv.i.v\nret.v", "error: DoDiv :: Divide by zero"},
      {"the one overflowing quotient", "push.i -2147483648\npush.i -1\ndiv.i.i\nconv.i.v\nret.v",
       "real -2147483648"},
      {"real division by 0", "push.d 1\npush.d 0\ndiv.d.d\nconv.d.v\nret.v", "real inf"},
      {"int64 arithmetic", "push.l 9000000000\npush.i 2\nmul.i.l\nconv.l.v\nret.v", "int64 18000000000"},
      {"undefined operand", "push.b.v builtin.undefined\n" + PushNumber(1) + "add.v.v\nret.v", "error: DoAdd :2: undefined value"},
      {"sub names its own errors", PushNumber(1) + "push.b.v builtin.undefined\nsub.v.v\nret.v",
       "error: DoSub :1: undefined value"},
      {"unparsable string in sub", PushString(1) + PushNumber(1) + "sub.v.v\nret.v", "error: unable to convert string \"abc\" to float"},
      {"bool and bool", "push.b true\npush.b false\nor.b.b\nconv.b.v\nret.v", "bool 1"},
      {"shr with the mask bit", "push.i -8\npush.i 1\n.word 0x14228000\nconv.i.v\nret.v", "real 2147483644"},
      {"shl of int32", "push.i 3\npush.i 4\nshl.i.i\nconv.i.v\nret.v", "real 48"},
      {"shl of a negative real stays signed", "push.d -1\npush.d 1\nshl.d.d\nconv.d.v\nret.v", "real -2"},
      {"shr of a negative real reads unsigned", "push.d -4\npush.d 1\nshr.d.d\nconv.d.v\nret.v",
       "real 1.844674407e+19"},
      {"neg", "push.d 2\nneg.d\nconv.d.v\nret.v", "real -2"},
      {"not of int32", "push.i 5\nnot.i\nconv.i.v\nret.v", "real -6"},
      {"neg of a word", PushString(1) + "neg.v\nret.v", "error: unable to convert string \"abc\" to float"},
      {"neg of a true value keeps it a bool", "push.b true\nconv.b.v\nneg.v\nret.v", "bool 1"},
      {"null compared below", "call.i vmt_null 0\n" + PushNumber(1) + "set.v.v eq\nconv.b.v\nret.v",
       "error: DoSet :2: Malformed variable"},
      {"null compared on top", PushNumber(1) + "call.i vmt_null 0\nset.v.v ne\nconv.b.v\nret.v",
       "error: DoSet :1: Malformed variable"},
      {"null against null", "call.i vmt_null 0\ncall.i vmt_null 0\nset.v.v eq\nconv.b.v\nret.v",
       "error: DoSet :2: Malformed variable"},
      {"sum within epsilon", "push.d 0.1\npush.d 0.2\nadd.d.d\npush.d 0.3\nset.d.d eq\nconv.b.v\nret.v", "bool 1"},
      {"values within epsilon", PushNumber(0.3) + "push.d 0.1\npush.d 0.2\nadd.d.d\nset.d.v eq\nconv.b.v\nret.v", "bool 1"},
      {"values less", PushNumber(2) + PushNumber(3) + "set.v.v lt\nconv.b.v\nret.v", "bool 1"},
      {"values less or equal", PushNumber(3) + PushNumber(3) + "set.v.v le\nconv.b.v\nret.v", "bool 1"},
      {"values greater", PushNumber(2) + PushNumber(3) + "set.v.v gt\nconv.b.v\nret.v", "bool 0"},
      {"values greater or equal", PushNumber(2) + PushNumber(3) + "set.v.v ge\nconv.b.v\nret.v", "bool 0"},
      {"values not equal", PushNumber(2) + PushNumber(3) + "set.v.v ne\nconv.b.v\nret.v", "bool 1"},
      {"a true value equals 1", "push.b true\nconv.b.v\n" + PushNumber(1) + "set.v.v eq\nconv.b.v\nret.v", "bool 1"},
      {"infinities of one sign are equal", "push.d 1\npush.d 0\ndiv.d.d\nconv.d.v\npush.d 1\npush.d 0\ndiv.d.d\n"
                                           "set.d.v eq\nconv.b.v\nret.v",
       "bool 1"},
      {"not a number is unequal", "push.d 0\npush.d 0\ndiv.d.d\nconv.d.v\n" + PushNumber(1) + "set.v.v ne\nconv.b.v\nret.v",
       "bool 1"},
      {"not a number is not less", "push.d 0\npush.d 0\ndiv.d.d\nconv.d.v\n" + PushNumber(1) + "set.v.v lt\nconv.b.v\nret.v",
       "bool 0"},
      {"strings differ", PushString(1) + PushString(2) + "set.v.v eq\nconv.b.v\nret.v", "bool 0"},
      {"strings order", PushString(1) + PushString(2) + "set.v.v lt\nconv.b.v\nret.v", "bool 1"},
      {"undefined equals undefined", "push.b.v builtin.undefined\npush.b.v builtin.undefined\nset.v.v eq\nconv.b.v\nret.v",
       "bool 1"},
      {"a word against a number: equal", PushString(1) + PushNumber(1) + "set.v.v eq\nconv.b.v\nret.v", "bool 0"},
      {"a word against a number: not equal", PushString(1) + PushNumber(1) + "set.v.v ne\nconv.b.v\nret.v", "bool 1"},
      {"a word against a number: less", PushString(1) + PushNumber(1) + "set.v.v lt\nconv.b.v\nret.v",
       "error: unable to convert string \"abc\" to float"},
      {"TRUE to bool", PushString(3) + "conv.v.b\nconv.b.v\nret.v", "bool 1"},
      {"yes to bool", PushString(4) + "conv.v.s\nconv.s.b\nconv.b.v\nret.v", "error: unable to convert string \"yes\" to bool"},
      {"-1 to bool", "push.i -1\nconv.i.b\nconv.b.v\nret.v", "bool 0"},
      {"float 2.7 to double", "push.f 2.7\nconv.f.d\nconv.d.v\nret.v", "real 2"},
      {"a real as text", "push.d 2.5\nconv.d.s\nconv.s.v\nret.v", "string 2.5"},
      {"text of a value", PushNumber(12) + "conv.v.s\nconv.s.v\nret.v", "string 12"},
      {"int64 to value", "push.l 5\nconv.l.v\nret.v", "int64 5"},
      {"a bad conversion", "push.b.v builtin.undefined\nconv.v.d\nconv.d.v\nret.v",
       "error: DoConv :1: illegal undefined/null use"},
      {"null converts no better", "call.i vmt_null 0\nconv.v.d\nconv.d.v\nret.v",
       "error: DoConv :1: illegal undefined/null use"},
      {"null is false", "call.i vmt_null 0\nconv.v.b\nconv.b.v\nret.v", "bool 0"},
      // Only a pointer is an illegal pointer: a struct is no operand at all.
      {"a struct operand", "call.i @@NewKwLObject@@ 0\n" + PushNumber(1) + "add.v.v\nret.v",
       "error: DoAdd :2: Malformed variable"},
      {"a struct operand on top", PushNumber(1) + "call.i @@NewKwLObject@@ 0\nmul.v.v\nret.v",
       "error: Variable is malformed"},
      {"a pointer operand", "push.b.v builtin.pointer_null\n" + PushNumber(1) + "sub.v.v\nret.v",
       "error: DoSub :2: illegal pointer use"},
      {"structs compare as pointers", "call.i @@NewKwLObject@@ 0\ndup.v 0\nset.v.v eq\nconv.b.v\nret.v", "bool 1"},
  };
  // EXPECT lets the table run on after a mismatch, and the row's label tells which case failed.
  for (const Case& c : cases) EXPECT_EQ(Outcome(c.code), c.expected) << c.what;
}

// A repetition longer than a string can hold is refused as a failed
// allocation, before the heap is asked for it.
TEST_F(VMOpcodes, RepetitionPastTheLongestStringFailsAsAnAllocation) {
  // The hook is global, so the old one is kept and put back at the end for the tests that follow.
  const auto saved = g_PlatformHooks.reportError;
  // The report is turned into a raised error, which Outcome can catch and show. Passing the
  // message through "%s" keeps a percent sign in it from being read as a format.
  g_PlatformHooks.reportError = [](const char* message) { Code_Error("%s", message); };
  // The size in the message is 2147483647 copies of the two characters of "ab" plus one
  // terminating byte: 4294967294 + 1 = 4294967295.
  EXPECT_EQ(Outcome(PushNumber(2147483647) + PushString(0) + "mul.v.v\nret.v"),
            "error: Memory allocation failed: Attempting to allocate 4294967295 bytes\n");
  g_PlatformHooks.reportError = saved;
}

// A report of interpreted code counts actions from the current action; the
// running function's name is no action number, even when it names an object.
TEST_F(VMOpcodes, ReportOfInterpretedObjectCodeNamesTheCurrentAction) {
  // The unit is named like an object's event, with a 3 at its end, while the report is expected to
  // say action 1. A report that took its number from the name would fail here. The code raises
  // because the string "3" lies below a number in an add.
  Unit unit = Assemble(PushString(5) + PushNumber(2) + "add.v.v\nret.v", "kwl_Object_obj_a_Step_3");
  ASSERT_NE(unit, nullptr);
  std::string longMessage;
  // Outcome keeps only one message text, so the exception is caught here to reach the longMessage
  // member of the error struct.
  try {
    RValue r = RunUnit(unit.get(), m_self, m_self);
    RValue_Free(&r);
  } catch (QkKwLException& e) {
    longMessage = StringMember(*Code_GetCaughtValue(e), "longMessage");
  }
  // Searching backwards from position 0 can match only at the start, so this is a prefix test and
  // the rest of the report is left open. If nothing was raised, longMessage is empty and the test
  // fails.
  EXPECT_EQ(longMessage.rfind("ERROR in action number 1\n", 0), 0u) << longMessage;
}

TEST_F(VMOpcodes, StackAndVariableTable) {
  // The id depends on which names were registered earlier, so the expected messages are built from
  // the id found at run time.
  const int32_t x = Variable_GetOrAddId("vmt_x");
  char unsetLocal[160];
  // INT_MIN stands in the index position of the message when the access has no array index. The
  // fast form push.l.v words its error differently and prints the id alone, hence the second
  // buffer.
  std::snprintf(unsetLocal, sizeof unsetLocal, "error: Variable local.vmt_x(%d, %d) not set before reading it.", x, INT_MIN);
  char unsetPushLocal[160];
  std::snprintf(unsetPushLocal, sizeof unsetPushLocal, "error: local variable vmt_x(%d) not set before reading it.", x);
  // Locals belong to one run: vmt_x is set in the "locals" case and still unset in the next one.
  // With 1 and 2 pushed, the dup swap makes the subtraction 2 - 1 = 1 instead of -1. The pop swap
  // turns 10, 3 into 3 - 10 = -7, and needs a count of 2 when the 10 is a double, since that fills
  // two 4-byte words. Writing element 0 makes an array of length 1, so reading element 3 reports
  // "[3] out of range [1]".
  const std::vector<Case> cases = {
      {"dup doubles", PushNumber(4) + "dup.v 0\nadd.v.v\nret.v", "real 8"},
      {"dup swap exchanges", PushNumber(1) + PushNumber(2) + "dup.v swap 1 1\nsub.v.v\nret.v", "real 1"},
      {"without the swap", PushNumber(1) + PushNumber(2) + "sub.v.v\nret.v", "real -1"},
      {"a string dup is a copy", PushString(0) + "conv.v.s\ndup.s 0\nadd.s.s\nconv.s.v\nret.v", "string abab"},
      {"pop swap puts the top under the next word", "push.i 10\npush.i 3\npopv.e.i 1 0\nsub.i.i\nconv.i.v\nret.v",
       "real -7"},
      {"pop swap counts 4-byte words: a double is two", "push.d 10\npush.i 3\npopv.e.i 2 0\nsub.d.i\nconv.d.v\nret.v",
       "real -7"},
      {"locals", ".locals 1\n" + PushNumber(6) + "pop.v.v local.vmt_x\npush.v local.vmt_x\npush.l.v local.vmt_x\nadd.v.v\nret.v",
       "real 12"},
      {"an unset local", ".locals 1\npush.v local.vmt_x\nret.v", unsetLocal},
      {"an unset local, fast form", ".locals 1\npush.l.v local.vmt_x\nret.v", unsetPushLocal},
      {"self", PushNumber(3) + "pop.v.v self.vmt_x\npush.v self.vmt_x\nret.v", "real 3"},
      {"globals", PushNumber(9) + "pop.v.v global.vmt_x\npush.g.v global.vmt_x\nret.v", "real 9"},
      {"array element write and read",
       ".locals 1\npush.i 2\n" + PushNumber(5) + "pop.v.v local.vmt_x[]\npush.i 2\npush.v local.vmt_x[]\nret.v", "real 5"},
      {"element out of range",
       ".locals 1\npush.i 0\n" + PushNumber(5) + "pop.v.v local.vmt_x[]\npush.i 3\npush.v local.vmt_x[]\nret.v",
       "error: Push :: Execution Error - Variable Index [3] out of range [1] - -7.vmt_x(" + std::to_string(x) + ",3)"},
      {"index check passes 31999", "push.i 31999\nchkindex\npopz.i\n" + PushNumber(1) + "ret.v", "real 1"},
      {"index check at 32000", "push.i 32000\nchkindex\npopz.i\n" + PushNumber(1) + "ret.v", "error: Array index must be < 32000"},
      {"negative index", "push.i -1\nchkindex\npopz.i\n" + PushNumber(1) + "ret.v", "error: Array index must be positive"},
      {"pushref", "pushref 3 7\nret.v", "kind 15"},
      {"isnullish", ".locals 1\npush.b.v builtin.undefined\nisnullish\nconv.b.v\npop.v.v local.vmt_x\npopz.v\n"
                    "push.v local.vmt_x\nret.v",
       "bool 1"},
      {"unknown break", "break 0x1234\n" + PushNumber(1) + "ret.v", "error: Unhandled break instruction ff0f1234"},
      {"falling off the end leaves the top value", PushNumber(4), "real 4"},
      {"exit leaves nothing", PushNumber(4) + "popz.v\nexit.e", "undefined"},
      {"branches", "push.b false\nbt skip\n" + PushNumber(1) + "ret.v\nskip:\n" + PushNumber(2) + "ret.v", "real 1"},
      {"taken branch", "push.b true\nbt skip\n" + PushNumber(1) + "ret.v\nskip:\n" + PushNumber(2) + "ret.v", "real 2"},
      {"an invalid builtin index", "call.i #99998 0\nret.v", "error: attempting to call invalid function with script index 99998"},
      {"an invalid value call", "push.i -1\nconv.i.v\n" + PushNumber(99997) + "call.v 0\nret.v",
       "error: attempting to call invalid function with script index 99997"},
  };
  // The "self" and "globals" rows leave vmt_x behind on m_self and on the global object, so a new
  // row that expects it unset there must use another name.
  for (const Case& c : cases) EXPECT_EQ(Outcome(c.code), c.expected) << c.what;
}

// A push of a type-7 operand takes its text from the debugger link's table.
TEST_F(VMOpcodes, DebuggerStringsArePushedAsNewStrings) {
  // The operand #1 counts from zero and so selects "second".
  const char* const strings[] = {"first", "second"};
  g_VMDebugStrings = strings;
  g_VMDebugStringCount = 2;
  EXPECT_EQ(Outcome("push.ds #1\nconv.s.v\nret.v"), "string second");
  // The table is an array local to this test, so the global pointer and its count must be cleared
  // before the test returns.
  g_VMDebugStrings = nullptr;
  g_VMDebugStringCount = 0;
}

// A variable push reads with an empty entry on the collector's owner stack: what
// a getter reads or makes is no store into whatever object an outer caller is
// writing.
QkObjectBase* g_ownerSeen = reinterpret_cast<QkObjectBase*>(1);
// Acts as the property's getter and notes which owner is on top while it runs. g_ownerSeen starts
// out as a non-null marker, so finding null there afterwards proves that the getter was called.
void ProbeOwner(CInstance*, CInstance*, RValue* out, int, RValue**) {
  g_ownerSeen = GC_TopOwner();
  RValue_SetReal(out, 7);
}

TEST_F(VMOpcodes, AVariablePushReadsWithAnEmptyOwnerEntry) {
  QkObjectBase* property = Property_Create(nullptr, ProbeOwner, nullptr);
  RValue value;
  // The property object is wrapped in a value by hand and put straight into the member's slot. The
  // later push of vmt_probe finds it there and calls the getter, which answers 7.
  value.obj = property;
  value.flags = 0;
  value.kind = VALUE_OBJECT;
  *m_self->GetOrAddMember("vmt_probe") = value;
  // Taken before the test pushes its own entry, so the final comparison also shows that the
  // variable push removed the one it added.
  const int owners = GC_OwnerCount();
  // This plays the outer caller that is writing into m_self. Without it the top owner could be
  // null for lack of any entry, and the check in the getter would prove nothing.
  GC_PushOwner(m_self);
  EXPECT_EQ(Outcome("push.v self.vmt_probe\nret.v"), "real 7");
  EXPECT_EQ(g_ownerSeen, nullptr);
  // Removes only the entry pushed by this test; the push opcode has to have taken its own off
  // already.
  GC_PopOwners(1);
  EXPECT_EQ(GC_OwnerCount(), owners);
}

TEST_F(VMOpcodes, ASwallowedErrorEndsTheFunction) {
  // While errors are swallowed the function ends at the next dispatch: the store
  // after the failing read never runs.
  Unit unit = Assemble(".locals 1\npush.v local.vmt_x\npopz.v\n" + PushNumber(1) + "pop.v.v self.vmt_after\n");
  g_CodeErrorSwallow = true;
  // Cleared first, so that a flag left set by an earlier error cannot satisfy the check below.
  g_CodeErrorFlag = false;
  // While errors are swallowed the failing read does not throw, so RunUnit returns normally and is
  // called directly, without ErrorOf.
  RValue r = RunUnit(unit.get(), m_self);
  // Switched off before the checks, because the other tests rely on errors being raised.
  g_CodeErrorSwallow = false;
  EXPECT_TRUE(g_CodeErrorFlag);
  // m_self is new for this test, so a missing slot means that the store of 1 was not reached.
  EXPECT_EQ(m_self->FindSlot(Variable_GetOrAddId("vmt_after")), nullptr);
  RValue_Free(&r);
}

// Keyed access (a container and a key on the stack) and the argument variables.
TEST_F(VMOpcodes, KeyedAccessAndArgumentTable) {
  // As in the stack table, the id is looked up at run time because the expected messages contain
  // it.
  const int32_t k = Variable_GetOrAddId("vmt_k");
  // Gives the struct a member whose name is kTexts[0] and whose value is 3, so PushString(0)
  // serves as its key.
  m_self->AddRealMember("ab", 3, 7);
  const std::string self = "call.i @@This@@ 0\n";
  const std::string pointer = "call.i vmt_ptr 0\n";
  // Calls the array constructor with one argument, giving the one-element array [7] that the NaN
  // and infinity keys index.
  const std::string array = PushNumber(7) + "call.i @@NewKwLArray@@ 1\n";
  const std::string where = "(" + std::to_string(k) + ", " + std::to_string(INT_MIN) + ")";
  // A keyed read takes the container and then the key from the stack; a keyed write has the value
  // pushed after both. A NaN key selects element 0, which holds 7, while an infinite key becomes
  // 2147483647 and is out of range for an array of length 1. With index 1 and value 5, argument[]
  // replaces argument 1 itself, but argument1[] stores into element 1 of an array held in that
  // argument.
  const std::vector<Case> cases = {
      {"a builtin called without the arguments it declares", "call.i vmt_second 0\nret.v", "real -1"},
      {"a builtin called with one of two", PushNumber(4) + "call.i vmt_second 1\nret.v", "real -1"},
      {"a struct member by its key", self + PushString(0) + "push.v keyed.vmt_k\nret.v", "real 3"},
      {"a member read through a pointer", pointer + PushString(0) + "push.v keyed.vmt_k\nret.v", "real 3"},
      {"a struct member written by its key",
       self + PushString(1) + PushNumber(8) + "pop.v.v keyed.vmt_k\n" + self + PushString(1) + "push.v keyed.vmt_k\nret.v",
       "real 8"},
      {"a pointer is no container to write into",
       pointer + PushString(1) + PushNumber(8) + "pop.v.v keyed.vmt_k\n" + PushNumber(1) + "ret.v",
       "error: Variable ptr[abc]" + where + " cannot be resolved."},
      {"an element by a NaN key", array + "push.b.v builtin.NaN\npush.v keyed.vmt_k\nret.v", "real 7"},
      {"an element by an infinite key", array + "push.b.v builtin.infinity\npush.v keyed.vmt_k\nret.v",
       "error: Push :: Execution Error - Variable Index [2147483647] out of range [1] - -10.vmt_k(" + std::to_string(k) +
           "," + std::to_string(INT_MIN) + ")"},
      {"an element written by a NaN key", array + "push.b.v builtin.NaN\n" + PushNumber(9) + "pop.v.v keyed.vmt_k\n" +
                                              PushNumber(1) + "ret.v",
       "real 1"},
      {"a NaN stack-top target names object 0", "push.b.v builtin.NaN\npush.v stacktop.vmt_k\nret.v",
       "error: Unable to find instance for object index 0"},
      {"an argument number past argument15", "push.v arg.argument_count\nret.v", "undefined"},
      {"a script variable's number as an argument", "push.v arg.vmt_k\nret.v", "undefined"},
      {"argument[i] = v writes argument i itself",
       ".args 2\npush.i 1\n" + PushNumber(5) + "pop.v.v arg.argument[]\npush.v arg.argument1\nret.v", "real 5"},
      {"argument1[i] = v writes an element of argument 1",
       ".args 2\npush.i 1\n" + PushNumber(5) + "pop.v.v arg.argument1[]\npush.i 1\npush.v arg.argument1[]\nret.v",
       "real 5"},
  };
  for (const Case& c : cases) EXPECT_EQ(Outcome(c.code), c.expected) << c.what;

  // Tolerated bad references let a stack-top target through, not a keyed container.
  g_VMBadRefsIgnore = true;
  // Reading a member of an undefined target gives undefined while the flag is set, instead of
  // raising.
  EXPECT_EQ(Outcome("push.b.v builtin.undefined\npush.v stacktop.vmt_k\nret.v"), "undefined");
  // The same undefined used as a keyed container still raises under the flag, and the message
  // names the container "undefined".
  EXPECT_EQ(Outcome("push.b.v builtin.undefined\n" + PushString(0) + "push.v keyed.vmt_k\nret.v"),
            "error: Variable undefined.vmt_k" + where + " cannot be resolved.");
  // The flag is global; left on, it would let bad references pass in later tests.
  g_VMBadRefsIgnore = false;
}

// A builtin that raises is no longer the current one: later errors name what ran before.
TEST_F(VMOpcodes, ARaisingBuiltinLeavesTheCurrentBuiltinAsItWas) {
  // Any entry other than vmt_raise's own would do as a marker. vmt_null is not called here, so
  // finding it current afterwards can only mean that it was left in place or restored.
  BuiltinFunction* before = Function_GetEntry(Function_FindBuiltin("vmt_null"));
  g_CurrentBuiltin = before;
  // The call leaves the builtin by an exception and not by a normal return, so the current entry
  // has to be restored on that path as well.
  EXPECT_EQ(Outcome("call.i vmt_raise 0\nret.v"), "error: vmt_raise raised");
  EXPECT_EQ(g_CurrentBuiltin, before);
  // Cleared so that errors in later tests do not name this marker as the builtin that was running.
  g_CurrentBuiltin = nullptr;
}

}  // namespace
