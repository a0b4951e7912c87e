// Calls, frames, with blocks, exceptions and breakpoints of interpreted code:
// functions calling each other inside one context and through native code,
// deep recursion, try statements against exceptions from every direction.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/script/breakpoints.h"
#include "runtime/script/call_stack.h"
#include "runtime/script/code_call.h"
#include "runtime/script/execution_helpers.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/vm_context.h"
#include "runtime/script/vm_debug.h"
#include "runtime/script/vm_frame.h"
#include "runtime/script/vm_opcodes.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"
#include "value/instance_fixture.h"
#include "vm_test_support.h"

using namespace script_test;
using namespace vm_test;

namespace {

std::string g_log;
void Capture(const char* text) { g_log += text; }

// vmt_call(f, x): calls the function value f with x from native code, as compiled
// code would.
void VmtCall(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  RValue* pointers[1] = {&args[1]};
  Code_CallMethod(self, other, &result, 1, &args[0], pointers);
}

// vmt_guard(f): calls f and catches what it throws, answering "caught <message>".
void VmtGuard(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  try {
    Code_CallMethod(self, other, &result, 0, &args[0], nullptr);
  } catch (QkKwLException& e) {
    RValue_Free(&result);
    RValue_SetString(&result, ("caught " + StringMember(*Code_GetCaughtValue(e), "message")).c_str());
  }
}

// vmt_dirt(): the number of nonzero bytes of the running context's stack block
// below the builtin's arguments (the part no item of the caller occupies).
void VmtDirt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const uint8_t* block = g_VMCurrent->block;
  const uint8_t* top = reinterpret_cast<const uint8_t*>(args);
  double dirty = 0;
  for (const uint8_t* p = block; p < top; ++p) dirty += *p != 0 ? 1 : 0;
  RValue_SetReal(&result, dirty);
}

// vmt_arguments(): what the running call's "Arguments" object holds: its class,
// "length", and element 1 ("u" when undefined), or "none".
void VmtArguments(RValue& result, CInstance*, CInstance*, int, RValue*) {
  const QkObjectBase* a = g_VMCurrent != nullptr ? g_VMCurrent->argumentsObject : nullptr;
  std::string text = "none";
  if (a != nullptr) {
    const RValue* length = a->FindMember("length");
    const RValue* store = a->FindSlot(1);
    const RValue* second = store != nullptr && store->obj != nullptr ? store->obj->FindSlot(1) : nullptr;
    text = std::string(a->m_className) + " " + std::to_string(length != nullptr ? int(length->real) : -1) + " " +
           (second == nullptr ? "-" : RValue_Kind(second) == VALUE_UNDEFINED ? "u" : std::to_string(int(second->real)));
  }
  RValue_SetString(&result, text.c_str());
}

std::string PushReal(double x) { return "push.d " + std::to_string(x) + "\nconv.d.v\n"; }

class VMCalls : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    EnableRaising();
    RegisterBuiltins();
    if (Function_FindBuiltin("vmt_call") < 0) Function_Add("vmt_call", VmtCall, 2, false);
    if (Function_FindBuiltin("vmt_guard") < 0) Function_Add("vmt_guard", VmtGuard, 1, false);
    if (Function_FindBuiltin("vmt_dirt") < 0) Function_Add("vmt_dirt", VmtDirt, 0, false);
    if (Function_FindBuiltin("vmt_arguments") < 0) Function_Add("vmt_arguments", VmtArguments, 0, false);
    if (Function_FindBuiltin("@@NewKwLObject@@") < 0) Struct_RegisterBuiltins();
    if (g_GlobalObject == nullptr) Variable_CreateGlobalObject(64);
    m_self = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Struct_Init(m_self);
    g_log.clear();
  }
  void TearDown() override {
    g_ConsoleLogHook = nullptr;
    g_CommandLine.trace = false;
    VM_SetDebuggerAttached(false);
    g_VMBreakpointHook = nullptr;
    Breakpoints_Clear();
    InstanceFixture::TearDown();
  }

  // Stores a function value running the unit in the global variable `name`.
  CCode* Function(const char* name, const std::string& text) {
    m_units.push_back(Assemble(text, name));
    RValue method;
    CScriptRef_CreateBytecode(&method, m_units.back().get(), nullptr);
    Variable_SetGlobal(Variable_GetOrAddId(name), INT_MIN, &method);
    return m_units.back().get();
  }
  RValue Global(const char* name) {
    RValue v;
    RValue_SetUnset(&v);
    Variable_GetGlobal(Variable_GetOrAddId(name), INT_MIN, &v, false, false);
    return v;
  }
  RValue Member(QkObjectBase* object, const char* name) {
    const RValue* slot = object->FindSlot(Variable_GetOrAddId(name));
    RValue v;
    RValue_SetUnset(&v);
    if (slot != nullptr) v = *slot;
    return v;
  }
  double RunReal(const std::string& text) {
    Unit unit = Assemble(text);
    RValue r = RunUnit(unit.get(), m_self, m_self);
    const double value = RValue_Kind(&r) == VALUE_REAL ? r.real : -12345;
    RValue_Free(&r);
    return value;
  }

  QkObjectBase* m_self = nullptr;
  std::vector<Unit> m_units;
};

// A value call of global `f` with the values pushed by `args` (last argument first).
std::string CallGlobal(const char* f, const std::string& args, int argc) {
  return args + "push.i -1\nconv.i.v\npush.v global." + f + "\ncall.v " + std::to_string(argc) + "\n";
}

// A function value called by interpreted code sees the caller's self as other,
// unless the game's options keep the caller's other.
TEST_F(VMCalls, AValueCallsOtherFollowsTheMethodCallOption) {
  Function("vmt_whose_other", "call.i @@Other@@ 0\nret.v");
  Unit caller = Assemble(CallGlobal("vmt_whose_other", "", 0) + "ret.v");
  QkObjectBase* callerOther = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  Struct_Init(callerOther);
  for (bool option : {true, false}) {
    g_MethodCallOther = option;
    RValue r = RunUnit(caller.get(), m_self, callerOther);
    ASSERT_EQ(RValue_Kind(&r), VALUE_OBJECT) << option;
    EXPECT_EQ(r.obj, option ? m_self : callerOther) << option;
    RValue_Free(&r);
  }
  g_MethodCallOther = true;
}

TEST_F(VMCalls, RecursionRunsInOneContextAndGrowsTheStack) {
  // sum(n) = n <= 0 ? 0 : n + sum(n - 1)
  Function("vmt_sum",
           ".args 1\n"
           "push.v arg.argument0\n" + PushReal(0) + "set.v.v le\nbf more\n" + PushReal(0) + "ret.v\n"
           "more:\npush.v arg.argument0\n" +
               CallGlobal("vmt_sum", "push.v arg.argument0\n" + PushReal(1) + "sub.v.v\n", 1) + "add.v.v\nret.v\n");
  EXPECT_EQ(RunReal(CallGlobal("vmt_sum", PushReal(10), 1) + "ret.v"), 55);
  // 3000 frames: the stack block is replaced by larger ones on the way down.
  EXPECT_EQ(RunReal(CallGlobal("vmt_sum", PushReal(3000), 1) + "ret.v"), 3000.0 * 3001 / 2);
  EXPECT_EQ(VM_ContextCount(), 0);
}

TEST_F(VMCalls, EveryEntryFindsTheStackBelowItsItemsZeroed) {
  // Entries that leave values, frame records, with records and caught
  // exceptions on their stack, or that grew it; each is followed by an entry
  // that counts what it finds below its own items.
  Function("vmt_deep", ".args 1\npush.v arg.argument0\n" + PushReal(0) + "set.v.v le\nbf more\n" + PushReal(0) +
                           "ret.v\nmore:\npush.v arg.argument0\n" +
                           CallGlobal("vmt_deep", "push.v arg.argument0\n" + PushReal(1) + "sub.v.v\n", 1) + "add.v.v\nret.v\n");
  Function("vmt_throw9", PushReal(9) + "call.i @@throw@@ 1\npopz.v\nexit.e");
  std::string many;
  for (int k = 0; k < 40; ++k) many += PushReal(k + 1);
  for (int k = 0; k < 39; ++k) many += "add.v.v\n";
  const struct {
    const char* what;
    std::string code;
  } cases[] = {
      {"many values", many + "ret.v"},
      {"a script call", CallGlobal("vmt_deep", PushReal(5), 1) + "ret.v"},
      {"a caught exception", ".locals 1\ntry handler -1\n" + PushReal(3) + PushReal(4) + CallGlobal("vmt_throw9", "", 0) +
                                 "popz.v\npopz.v\npopz.v\nuntry\n" + PushReal(0) + "ret.v\nhandler:\ncatch local.vmt_e\nuntry\n"
                                 "push.v local.vmt_e\nret.v\n"},
      {"a grown stack", CallGlobal("vmt_deep", PushReal(400), 1) + "ret.v"},
      {"a nested entry", PushReal(6) + "push.v global.vmt_deep\ncall.i vmt_call 2\nret.v"},
  };
  Unit count = Assemble("call.i vmt_dirt 0\nret.v");
  for (const auto& c : cases) {
    Unit dirty = Assemble(c.code);
    RValue r = RunUnit(dirty.get(), m_self);
    EXPECT_NE(RValue_Kind(&r), VALUE_UNDEFINED) << c.what;
    RValue_Free(&r);
    for (int entry = 0; entry < 2; ++entry) {
      RValue seen = RunUnit(count.get(), m_self);
      EXPECT_EQ(seen.real, 0) << c.what << ", entry " << entry;
    }
  }
  EXPECT_EQ(VM_ContextCount(), 0);
}

TEST_F(VMCalls, HowACalledFunctionEndsDecidesItsResult) {
  Function("vmt_ret", PushReal(4) + "ret.v");
  Function("vmt_exit", "exit.e");
  Function("vmt_falls", PushReal(4) + "popz.v");
  // Declared with three arguments, called with one: the others are undefined.
  Function("vmt_third", ".args 3\npush.v arg.argument2\nret.v");
  Function("vmt_count", ".args 3\npush.b.v builtin.argument_count\nret.v");
  const struct {
    const char* f;
    const char* expected;
  } cases[] = {
      {"vmt_ret", "real 4"}, {"vmt_exit", "undefined"}, {"vmt_falls", "real 0"}, {"vmt_third", "undefined"},
      {"vmt_count", "real 3"},
  };
  for (const auto& c : cases) {
    Unit unit = Assemble(CallGlobal(c.f, PushReal(1), 1) + "ret.v");
    RValue r = RunUnit(unit.get(), m_self);
    std::string seen = RValue_Kind(&r) == VALUE_UNDEFINED ? "undefined"
                       : RValue_Kind(&r) == VALUE_REAL    ? "real " + std::to_string(int(r.real))
                                                          : "kind " + std::to_string(RValue_Kind(&r));
    EXPECT_EQ(seen, c.expected) << c.f;
    RValue_Free(&r);
  }
}

// A function value's "length" is a member a script can overwrite. Whatever it
// holds, a call from interpreted or native code pads to a whole number of
// arguments no larger than a unit can declare, and never fewer than the unit's.
TEST_F(VMCalls, AnOverwrittenLengthPadsNoFurtherThanAUnitCanDeclare) {
  Function("vmt_counted", ".args 2\npush.b.v builtin.argument_count\nret.v");
  RValue method = Global("vmt_counted");
  ASSERT_TRUE(Method_IsMethod(&method));
  Unit caller = Assemble(CallGlobal("vmt_counted", "", 0) + "ret.v");
  const struct {
    const char* what;
    double length;
    double seen;
  } cases[] = {
      {"NaN", std::nan(""), 2},     {"infinity", INFINITY, 8191}, {"minus infinity", -INFINITY, 2}, {"negative", -3, 2},
      {"three and a half", 3.5, 3}, {"a billion", 1e9, 8191},
  };
  for (const auto& c : cases) {
    RValue* length = method.obj->FindSlot(Variable_GetOrAddId("length"));
    ASSERT_NE(length, nullptr);
    length->real = c.length;
    RValue fromBytecode = RunUnit(caller.get(), m_self, m_self);
    EXPECT_EQ(fromBytecode.real, c.seen) << c.what;
    RValue fromNative;
    RValue_SetUndefined(&fromNative);
    Method_Call(reinterpret_cast<CInstance*>(m_self), nullptr, &fromNative, &method, 0, nullptr);
    EXPECT_EQ(fromNative.real, c.seen) << c.what;
  }
}

// A function value called from native code runs with its call's "Arguments"
// object: the count passed, the elements padded to the function's count.
TEST_F(VMCalls, AFunctionValueCallHasItsArgumentsObject) {
  Function("vmt_seen", ".args 2\ncall.i vmt_arguments 0\nret.v");
  RValue method = Global("vmt_seen");
  RValue one = Real(7);
  RValue result;
  RValue_SetUndefined(&result);
  Method_Call(reinterpret_cast<CInstance*>(m_self), nullptr, &result, &method, 1, &one);
  ASSERT_EQ(RValue_Kind(&result), VALUE_STRING);
  EXPECT_STREQ(result.str->text, "Arguments 1 u");
  RValue_Free(&result);
  // A unit run by itself has none.
  EXPECT_EQ(ErrorRunning(Assemble("call.i vmt_arguments 0\npopz.v").get()), "");
  Unit alone = Assemble("call.i vmt_arguments 0\nret.v");
  RValue r = RunUnit(alone.get(), m_self);
  EXPECT_STREQ(r.str->text, "none");
  RValue_Free(&r);
}

TEST_F(VMCalls, NativeCodeInBetweenEntersTheInterpreterAgain) {
  // vmt_double(x) = 2x, called from interpreted code through a native builtin.
  Function("vmt_double", ".args 1\npush.v arg.argument0\npush.v arg.argument0\nadd.v.v\nret.v");
  EXPECT_EQ(RunReal(PushReal(21) + "push.v global.vmt_double\ncall.i vmt_call 2\nret.v"), 42);
  // Self and other pass through: the function sees the caller's self.
  Function("vmt_mark", PushReal(7) + "pop.v.v self.vmt_marked\nexit.e");
  RunReal(PushReal(0) + "push.v global.vmt_mark\ncall.i vmt_call 2\nret.v");
  EXPECT_EQ(Member(m_self, "vmt_marked").real, 7);
}

TEST_F(VMCalls, TryStatementsTakeExceptionsFromEveryDirection) {
  // A function that throws 5, and one that divides by zero.
  Function("vmt_throw5", PushReal(5) + "call.i @@throw@@ 1\npopz.v\nexit.e");
  Function("vmt_divide", "push.i 1\npush.i 0\ndiv.i.i\nconv.i.v\nret.v");
  const std::string catchAndReturn =
      "catch local.vmt_e\nuntry\npush.v local.vmt_e\nret.v\n";
  const struct {
    const char* what;
    std::string code;
    std::string expected;
  } cases[] = {
      {"a throw in the same function", ".locals 1\ntry handler -1\n" + PushReal(5) + "call.i @@throw@@ 1\npopz.v\nuntry\n" +
                                           PushReal(0) + "ret.v\nhandler:\n" + catchAndReturn,
       "real 5"},
      {"a throw in a called function", ".locals 1\ntry handler -1\n" + CallGlobal("vmt_throw5", "", 0) + "popz.v\nuntry\n" +
                                           PushReal(0) + "ret.v\nhandler:\n" + catchAndReturn,
       "real 5"},
      {"a throw with native code in between",
       ".locals 1\ntry handler -1\n" + PushReal(0) + "push.v global.vmt_throw5\ncall.i vmt_call 2\npopz.v\nuntry\n" + PushReal(0) +
           "ret.v\nhandler:\n" + catchAndReturn,
       "real 5"},
      {"a runtime error", ".locals 1\ntry handler -1\n" + CallGlobal("vmt_divide", "", 0) + "popz.v\nuntry\n" + PushReal(0) +
                              "ret.v\nhandler:\n" + "catch local.vmt_e\nuntry\npush.v local.vmt_e\nret.v\n",
       "error struct DoDiv :: Divide by zero"},
      {"a compiled catch on the way", PushReal(0) + "pop.v.v self.vmt_unused\npush.v global.vmt_throw5\ncall.i vmt_guard 1\nret.v",
       "string caught Unable to find a handler for exception 5\n"},
  };
  for (const auto& c : cases) {
    Unit unit = Assemble(c.code);
    std::string seen;
    const std::string error = ErrorOf([&] {
      RValue r = RunUnit(unit.get(), m_self);
      if (RValue_Kind(&r) == VALUE_REAL) seen = "real " + std::to_string(int(r.real));
      if (RValue_Kind(&r) == VALUE_STRING) seen = std::string("string ") + r.str->text;
      if (RValue_Kind(&r) == VALUE_OBJECT) seen = "error struct " + StringMember(r, "message");
      RValue_Free(&r);
    });
    EXPECT_EQ(error, "") << c.what;
    EXPECT_EQ(seen, c.expected) << c.what;
  }
  EXPECT_EQ(VM_ContextCount(), 0);
}

TEST_F(VMCalls, FinallyRunsAndTheExceptionGoesOn) {
  Unit unit = Assemble(".locals 1\ntry -1 fin\n" + PushReal(7) + "call.i @@throw@@ 1\npopz.v\nuntry\n"
                       "fin:\n" + PushReal(1) + "pop.v.v global.vmt_ran\nendfinally\n" + PushReal(0) + "ret.v");
  // Nothing outside the function takes a plain number: it becomes a runtime error.
  EXPECT_EQ(ErrorRunning(unit.get(), m_self), "Unable to find a handler for exception 7\n");
  EXPECT_EQ(Global("vmt_ran").real, 1);
  // Without an exception the finally block runs once and the function goes on.
  Unit quiet = Assemble(".locals 1\n" + PushReal(0) + "pop.v.v global.vmt_ran\ntry -1 fin\nuntry\nb fin\nfin:\n"
                        "push.v global.vmt_ran\n" + PushReal(1) + "add.v.v\npop.v.v global.vmt_ran\nendfinally\n" + PushReal(3) + "ret.v");
  RValue r = RunUnit(quiet.get(), m_self);
  EXPECT_EQ(r.real, 3);
  EXPECT_EQ(Global("vmt_ran").real, 1);
}

TEST_F(VMCalls, CatchThenFinallyThenOn) {
  // try { throw 2 } catch (e) { global.vmt_log = e * 10 } finally { global.vmt_log += 1 }; return global.vmt_log
  Unit unit = Assemble(".locals 1\ntry handler fin\n" + PushReal(2) + "call.i @@throw@@ 1\npopz.v\nuntry\nb fin\n"
                       "handler:\ncatch local.vmt_e\npush.v local.vmt_e\n" + PushReal(10) + "mul.v.v\npop.v.v global.vmt_log\nuntry\n"
                       "fin:\npush.v global.vmt_log\n" + PushReal(1) + "add.v.v\npop.v.v global.vmt_log\nendfinally\n"
                       "push.v global.vmt_log\nret.v");
  RValue r = RunUnit(unit.get(), m_self);
  EXPECT_EQ(r.real, 21);
}

TEST_F(VMCalls, AnExceptionNothingTakesLeavesAsANativeException) {
  Unit unit = Assemble(PushReal(1) + "pop.v.v self.vmt_before\npush.i 1\npush.i 0\ndiv.i.i\nconv.i.v\nret.v");
  EXPECT_EQ(ErrorRunning(unit.get(), m_self), "DoDiv :: Divide by zero");
  EXPECT_EQ(Member(m_self, "vmt_before").real, 1);
  EXPECT_EQ(VM_ContextCount(), 0);
  EXPECT_EQ(VM_CurrentFrame(), nullptr);
}

TEST_F(VMCalls, WithBlocksVisitTargetsAndRestoreSelf) {
  AddFamily();
  CInstance* a = Make(0);
  CInstance* b = Make(1);
  CInstance* c = Make(2);
  for (CInstance* i : {a, b, c}) InRoom(i);
  // Each pass numbers its self; afterwards the count is written on the caller's self.
  const std::string body =
      "push.v global.vmt_count\n" + PushReal(1) + "add.v.v\ndup.v 0\npop.v.v global.vmt_count\npop.v.v self.vmt_seen\n";
  auto with = [&](const std::string& target) {
    return PushReal(0) + "pop.v.v global.vmt_count\n" + target + "pushenv end\nbody:\n" + body +
           "end:\npopenv body\npush.v global.vmt_count\npop.v.v self.vmt_after\npush.v global.vmt_count\nret.v";
  };
  EXPECT_EQ(RunReal(with("push.i 0\n")), 2);  // object 0 and its child
  EXPECT_EQ(Member(Instance_AsObject(a), "vmt_seen").real, 1);  // two targets: in the order found
  EXPECT_EQ(Member(Instance_AsObject(b), "vmt_seen").real, 2);
  EXPECT_EQ(Member(m_self, "vmt_after").real, 2);
  EXPECT_EQ(RunReal(with("push.i -3\n")), 3);  // all
  EXPECT_EQ(RunReal(with("push.i -4\n")), 0);  // noone
  EXPECT_EQ(RunReal(with("push.i 100099\n")), 0);  // no such instance
  // A struct on the stack.
  EXPECT_EQ(RunReal(PushReal(0) + "pop.v.v global.vmt_count\ncall.i @@NewKwLObject@@ 0\npushenv value end\nbody:\n" + body +
                    "end:\npopenv body\npush.v global.vmt_count\nret.v"),
            1);
  Unit global = Assemble("push.i -5\npushenv end\nbody:\nend:\npopenv body\nexit.e");
  EXPECT_EQ(ErrorRunning(global.get(), m_self), "Cannot use global in with statement");
}

// The target of a with statement may be a value below a constant -9: a number
// names objects or instances, a struct is the one target, undefined runs nothing.
// A struct-typed with (the value form) takes nothing but a struct.
TEST_F(VMCalls, WithBlocksOverAValueTarget) {
  AddFamily();
  for (int k = 0; k < 3; ++k) InRoom(Make(0));
  const std::string body =
      "push.v global.vmt_count\n" + PushReal(1) + "add.v.v\npop.v.v global.vmt_count\n";
  auto with = [&](const std::string& target, const char* form = "push.i -9\npushenv end\n") {
    return PushReal(0) + "pop.v.v global.vmt_count\n" + target + form + "body:\n" + body +
           "end:\npopenv body\npush.v global.vmt_count\nret.v";
  };
  const struct {
    const char* what;
    std::string code;
    double passes;  // -1: the error below
    const char* error;
  } cases[] = {
      {"an object index", with(PushReal(0)), 3, ""},
      {"a struct", with("call.i @@NewKwLObject@@ 0\n"), 1, ""},
      {"undefined", with("push.b.v builtin.undefined\n"), 0, ""},
      {"a pointer", with("push.b.v builtin.pointer_null\n"), -1, "invalid with reference"},
      {"a struct in the struct form", with("call.i @@NewKwLObject@@ 0\n", "pushenv value end\n"), 1, ""},
      {"a number in the struct form", with(PushReal(0), "pushenv value end\n"), -1, "FOo"},
      // -9 computed at run time: nothing below it is taken for a target.
      {"a computed -9",
       PushReal(-9) + "pop.v.v global.vmt_n\n" + PushReal(0) + "push.v global.vmt_n\nconv.v.i\npushenv end\nbody:\nend:\n"
                 "popenv body\npopz.v\nexit.e",
       -1, "invalid with reference"},
  };
  for (const auto& c : cases) {
    Unit unit = Assemble(c.code);
    if (c.passes >= 0) {
      RValue r = RunUnit(unit.get(), m_self, m_self);
      EXPECT_EQ(r.real, c.passes) << c.what;
      RValue_Free(&r);
    } else {
      EXPECT_EQ(ErrorRunning(unit.get(), m_self), c.error) << c.what;
    }
  }
  // A -9 that is the constant on one path but not on another is refused.
  Unit mixed = Assemble("push.b.v builtin.undefined\npush.i -9\nwith:\npushenv end\nbody:\nend:\npopenv body\n"
                        "push.b.v builtin.undefined\npush.v self.vmt_n\nconv.v.i\nb with");
  EXPECT_NE(ErrorRunning(mixed.get(), m_self).find("with target -9 that is not a constant on every path"),
            std::string::npos);
}

// Unlike compiled code, which always goes from the last target found back to the
// first, interpreted code visits exactly two targets in the order found.
TEST_F(VMCalls, WithBlockOrderFollowsTheNumberOfTargets) {
  struct Case {
    const char* what;
    int32_t target;
    int instances;    // made for this case, in this order (the order found)
    const char* order;  // the visits, by position in that order
  } cases[] = {
      {"one", 0, 1, "0"},
      {"two", 1, 2, "01"},
      {"three", 2, 3, "210"},
      {"five", 3, 5, "43210"},
      {"two in the room, all", -3, 2, "01"},
  };
  for (const Case& k : cases) {
    if (k.target >= 0) AddObject(k.target);
  }
  Resolve();
  const std::string body =
      "push.v global.vmt_count\n" + PushReal(1) + "add.v.v\ndup.v 0\npop.v.v global.vmt_count\npop.v.v self.vmt_seen\n";
  for (const Case& k : cases) {
    std::vector<CInstance*> made;
    for (int i = 0; i < k.instances; ++i) made.push_back(Make(k.target >= 0 ? k.target : 0));
    if (k.target == -3) {
      for (CInstance* i : made) InRoom(i);
    }
    const std::string text = PushReal(0) + "pop.v.v global.vmt_count\npush.i " + std::to_string(k.target) +
                             "\npushenv end\nbody:\n" + body + "end:\npopenv body\npush.v global.vmt_count\nret.v";
    EXPECT_EQ(RunReal(text), k.instances) << k.what;
    std::string order(size_t(k.instances), '?');
    for (int i = 0; i < k.instances; ++i) {
      const int pass = int(Member(Instance_AsObject(made[size_t(i)]), "vmt_seen").real);
      if (pass >= 1 && pass <= k.instances) order[size_t(pass - 1)] = char('0' + i);
    }
    EXPECT_EQ(order, k.order) << k.what;
  }
}

TEST_F(VMCalls, BreakingOutOfAWithAndThrowingOutOfOne) {
  AddFamily();
  for (int k = 0; k < 5; ++k) InRoom(Make(0));
  // Leave after the first pass: the other targets are dropped, self restored.
  Unit early = Assemble(PushReal(0) + "pop.v.v global.vmt_count\npush.i 0\npushenv end\nbody:\n"
                        "push.v global.vmt_count\n" + PushReal(1) + "add.v.v\npop.v.v global.vmt_count\npopenv break\nb out\n"
                        "end:\npopenv body\nout:\n" + PushReal(1) + "pop.v.v self.vmt_out\npush.v global.vmt_count\nret.v");
  RValue r = RunUnit(early.get(), m_self);
  EXPECT_EQ(r.real, 1);
  EXPECT_EQ(Member(m_self, "vmt_out").real, 1);
  // An exception out of the body: the catch runs as the caller's self again, and
  // the record's target list goes with the unwound stack.
  Unit thrown = Assemble(".locals 1\ntry handler -1\npush.i 0\npushenv end\nbody:\n" + PushReal(9) +
                         "call.i @@throw@@ 1\npopz.v\nend:\npopenv body\nuntry\nexit.e\n"
                         "handler:\ncatch local.vmt_e\nuntry\npush.v local.vmt_e\npop.v.v self.vmt_caught\nexit.e");
  RunUnit(thrown.get(), m_self);
  EXPECT_EQ(Member(m_self, "vmt_caught").real, 9);
}

TEST_F(VMCalls, TraceNamesUnitsAndCalls) {
  g_ConsoleLogHook = Capture;
  g_CommandLine.trace = true;
  Function("vmt_traced", "exit.e");
  Unit unit = Assemble(CallGlobal("vmt_traced", "", 0) + "ret.v", "outer_unit");
  RValue r = RunUnit(unit.get(), m_self);
  EXPECT_EQ(g_log, "script = outer_unit\nscript call = vmt_traced\n");
  RValue_Free(&r);
}

int g_hits = 0;
int32_t g_hitEntry = -2;
void OnBreakpoint(const uint32_t*, int32_t entry) {
  ++g_hits;
  g_hitEntry = entry;
}

// With the debugger attached, an exception that leaves interpreted code
// unhandled leaves the debugger a copy of the context it left.
TEST_F(VMCalls, AnUnhandledExceptionLeavesTheDebuggerACopyOfItsContext) {
  VM_SetDebuggerAttached(true);
  Unit unit = Assemble(PushReal(9) + "call.i @@throw@@ 1\npopz.v\nexit.e", "vmt_unhandled");
  EXPECT_NE(ErrorRunning(unit.get(), m_self), "");
  const VMExec* kept = VM_UnhandledExceptionContext();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->code, unit.get());
  EXPECT_EQ(kept->self, reinterpret_cast<CInstance*>(m_self));
}

TEST_F(VMCalls, TheDebugLoopStopsAtArmedBreakpoints) {
  Unit unit = Assemble(PushReal(2) + PushReal(3) + "add.v.v\nret.v");
  auto* add = reinterpret_cast<uint32_t*>(unit->m_bytecode->m_code + 32);  // after two 16-byte pushes
  Breakpoints_Clear();
  ASSERT_EQ(Breakpoints_Add(add, 0, nullptr), 0);
  Breakpoints_Arm();
  g_hits = 0;
  g_VMBreakpointHook = OnBreakpoint;
  // Without the debugger the armed word changes nothing: what runs was verified.
  RValue r = RunUnit(unit.get(), m_self);
  EXPECT_EQ(r.real, 5);
  EXPECT_EQ(g_hits, 0);
  VM_SetDebuggerAttached(true);
  r = RunUnit(unit.get(), m_self);
  EXPECT_EQ(r.real, 5);  // the replaced instruction still ran
  EXPECT_EQ(g_hits, 1);
  EXPECT_EQ(g_hitEntry, 0);
  EXPECT_EQ(*add, vm::kBreakWord);  // still armed: the link lifts and arms around its waits
  Breakpoints_Lift();
}

// A step asked for at a breakpoint stops once more before the next instruction
// (entry -1), and only once.
std::vector<int32_t> g_stops;
void StepOnce(const uint32_t*, int32_t entry) {
  g_stops.push_back(entry);
  if (entry >= 0) VM_RecordStep(kVMStepInto);
}

TEST_F(VMCalls, AStepStopsBeforeTheNextInstruction) {
  Unit unit = Assemble(PushReal(2) + PushReal(3) + "add.v.v\nret.v");
  auto* add = reinterpret_cast<uint32_t*>(unit->m_bytecode->m_code + 32);
  Breakpoints_Clear();
  ASSERT_EQ(Breakpoints_Add(add, 0, nullptr), 0);
  Breakpoints_Arm();
  g_stops.clear();
  g_VMBreakpointHook = StepOnce;
  VM_SetDebuggerAttached(true);
  RValue r = RunUnit(unit.get(), m_self);
  EXPECT_EQ(r.real, 5);
  EXPECT_EQ(g_stops, (std::vector<int32_t>{0, -1}));
  EXPECT_EQ(g_VMStepRequest.kind, kVMStepNone);
  Breakpoints_Lift();
}

}  // namespace
