// Method values of a game's own scripts, compiled and interpreted alike: made by
// `method` from an index or from another method value, bound or unbound, read
// back with `method_get_index`, and installed as the unhandled-exception handler.
// Every value made is called: a function value without code answers nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtin_test_support.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/boot/chunk_dispatch.h"
#include "runtime/builtins/method_builtins.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/run/room.h"
#include "runtime/script/call_stack.h"
#include "runtime/script/code_call.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/code_link.h"
#include "runtime/script/exception.h"
#include "runtime/script/method_call.h"
#include "runtime/script/script_table.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"
#include "support/bytecode_game.h"
#include "support/loaded_game.h"
#include "tools/builder/builder.h"

using namespace builtin_test;

namespace {

// The compiled side: script 0, twice(x) = 2 * x.
VariableRef* g_Variables[] = {nullptr};
FunctionRef* g_Functions[] = {nullptr};
ScriptRef g_RefTwice{"kwl_Script_twice", 100000};

RValue* kwl_Script_twice(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  CompiledFrameScope frame("kwl_Script_twice", 1);
  const double x = argc > 0 && RValue_Kind(args[0]) == VALUE_REAL ? args[0]->real : 0;
  RValue_Free(result);
  RValue_SetReal(result, 2 * x);
  return result;
}

ScriptTableRow g_Table[] = {KwlRow("kwl_Script_twice", kwl_Script_twice, &g_RefTwice)};
CompiledFrame* g_Head = nullptr;
const CompiledCodeModule kModule = {nullptr, 0, 1, 1, 1, g_Variables, g_Functions, g_Table, &g_Head};

constexpr int32_t kTwice = kFunctionIndexScriptBase + 0;
constexpr int32_t kInc = kFunctionIndexScriptBase + 1;  // interpreted: x + 1
constexpr int32_t kTag = kFunctionIndexScriptBase + 2;  // interpreted: self.mst_tag

class MethodScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    script_test::EnableRaising();
    // The loader resolves argument names against the builtin variables.
    if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
    g_CommandLine.headless = true;
    g_CommandLine.codeExecution = true;
    CompiledCode_SetModule(&kModule);
    orvbuild::GameFileBuilder b = testsupport::CompiledAndBytecodeGame(
        "kwl_Script_twice", {{"interp_inc", ".args 1\npush.v arg.argument0\npush.d 1\nconv.d.v\nadd.v.v\nret.v"},
                             {"interp_tag", "push.v self.mst_tag\nret.v"}});
    b.add_room(0, "room_a", 64, 64);
    ASSERT_TRUE(m_game.Load(b.build()));
    ASSERT_TRUE(Script_Prepare());
    ASSERT_NE(Script_Get(1)->m_code, nullptr);  // the two interpreted scripts run as bytecode
    ASSERT_EQ(Script_Get(1)->m_row, nullptr);
    SetUpBuiltins();
    m_caller = Tagged(1);
  }
  void TearDown() override {
    RValue undefined;
    RValue_SetUndefined(&undefined);
    Call("exception_unhandled_handler", {undefined});
    m_game.UnloadScripts();
  }

  static QkObjectBase* Tagged(double tag) {
    QkObjectBase* s = Struct_New();
    s->AddRealMember("mst_tag", tag, 7);
    return s;
  }
  // Calls the value with self the caller struct (tag 1) and one argument, 5.
  RValue CallValue(const RValue& callee) {
    RValue result;
    RValue_SetUndefined(&result);
    RValue five = Real(5);
    RValue* args[1] = {&five};
    CInstance* self = reinterpret_cast<CInstance*>(m_caller);
    Code_CallMethod(self, self, &result, 1, &callee, args);
    return result;
  }
  // method(context, function) run by the caller struct; the values are copied.
  Held MethodOf(const RValue& context, const RValue& function) {
    RValue args[2];
    RValue_CopyNew(&args[0], &context);
    RValue_CopyNew(&args[1], &function);
    return CallWith(reinterpret_cast<CInstance*>(m_caller), reinterpret_cast<CInstance*>(m_caller), "method",
                    {args[0], args[1]});
  }

  LoadedGame m_game;
  QkObjectBase* m_caller = nullptr;
};

TEST_F(MethodScripts, MethodsOfScriptsRunTheirCode) {
  QkObjectBase* bound = Tagged(7);
  Held interpreted = MethodOf(Undef(), Real(kTag));
  Held compiled = MethodOf(Undef(), Real(kTwice));
  const RValue toStruct = Obj(bound);
  struct Case {
    const char* what;
    RValue context;
    RValue function;
    double expected;  // twice 10, inc 6; tag: 7 bound, 1 as the caller
  } cases[] = {
      {"compiled by index", Undef(), Real(kTwice), 10},
      {"compiled by index, bound to a struct", toStruct, Real(kTwice), 10},
      {"compiled method value, bound to a struct", toStruct, compiled.v, 10},
      {"interpreted by index", Undef(), Real(kInc), 6},
      {"interpreted by index, bound to a struct", toStruct, Real(kInc), 6},
      {"interpreted by index, bound to self", Real(-1), Real(kInc), 6},
      {"interpreted, unbound, runs as the caller", Undef(), Real(kTag), 1},
      {"interpreted, bound to a struct, runs as it", toStruct, Real(kTag), 7},
      {"interpreted method value, bound to a struct", toStruct, interpreted.v, 7},
      {"interpreted method value, unbound", Undef(), interpreted.v, 1},
  };
  for (const Case& c : cases) {
    Held method = MethodOf(c.context, c.function);
    ASSERT_TRUE(Method_IsMethod(method.get())) << c.what;
    RValue result = CallValue(method.v);
    EXPECT_EQ(RValue_Kind(&result), VALUE_REAL) << c.what;
    EXPECT_EQ(result.real, c.expected) << c.what;
    RValue_Free(&result);
    // Each reads back as its script's index.
    const int32_t index = RValue_Kind(&c.function) == VALUE_REAL ? int32_t(c.function.real)
                          : c.function.obj == interpreted.v.obj ? kTag
                                                                 : kTwice;
    EXPECT_EQ(Method_GetIndex(method.get()), index) << c.what;
    Held ref = Call("method_get_index", {method.Copy()});
    EXPECT_EQ(int32_t(uint32_t(ref.v.bits)), index) << c.what;
  }
  // A method value given a context is a new one; the one given stays unbound.
  Held rebound = MethodOf(toStruct, interpreted.v);
  EXPECT_NE(rebound.v.obj, interpreted.v.obj);
  EXPECT_EQ(Call("method_get_self", {rebound.Copy()}).v.obj, bound);
  EXPECT_EQ(RValue_Kind(Call("method_get_self", {interpreted.Copy()}).get()), VALUE_UNDEFINED);
}

// method(undefined, n) for the code index of a script's unit (a number below the
// script ids that names no builtin) makes the script's method once and keeps it.
TEST_F(MethodScripts, AnUnboundMethodByCodeIndexIsMadeOnce) {
  CCode* unit = Script_Get(1)->m_code;
  unit->m_codeIndex = Function_Count() + 777;
  const RValue index = Real(unit->m_codeIndex);
  Held first = MethodOf(Undef(), index);
  Held second = MethodOf(Undef(), index);
  ASSERT_TRUE(Method_IsMethod(first.get()));
  EXPECT_EQ(first.v.obj, second.v.obj);
  RValue result = CallValue(first.v);
  EXPECT_EQ(result.real, 6);  // interp_inc(5)
  RValue_Free(&result);
  // Bound, it is a new one each time.
  QkObjectBase* bound = Tagged(3);
  Held boundOnce = MethodOf(Obj(bound), index);
  Held boundTwice = MethodOf(Obj(bound), index);
  EXPECT_NE(boundOnce.v.obj, boundTwice.v.obj);
  EXPECT_NE(boundOnce.v.obj, first.v.obj);
}

// Every method `method` makes of a script is of class "method" and carries the
// script's static struct, the one its unit keeps, whatever made the first
// unbound one of its index.
TEST_F(MethodScripts, ScriptMethodsCarryTheScriptsStaticStruct) {
  // The interpreter's own value of an index comes first here: `method` shares it.
  RValue early;
  Method_CreateForIndex(&early, kTag);
  ASSERT_TRUE(Method_IsMethod(&early));
  QkObjectBase* bound = Tagged(4);
  Held compiledValue = MethodOf(Undef(), Real(kTwice));
  Held interpretedValue = MethodOf(Obj(bound), Real(kInc));
  struct Case {
    const char* what;
    RValue context;
    RValue function;
    int32_t script;
  } cases[] = {
      {"compiled by index", Undef(), Real(kTwice), 0},
      {"compiled by index, bound", Obj(bound), Real(kTwice), 0},
      {"compiled method value", Obj(bound), compiledValue.v, 0},
      {"interpreted by index", Undef(), Real(kInc), 1},
      {"interpreted by index, bound", Obj(bound), Real(kInc), 1},
      {"interpreted method value", Undef(), interpretedValue.v, 1},
      {"interpreted, first made elsewhere", Undef(), Real(kTag), 2},
  };
  for (const Case& c : cases) {
    Held method = MethodOf(c.context, c.function);
    ASSERT_TRUE(Method_IsMethod(method.get())) << c.what;
    EXPECT_STREQ(method->obj->m_className, "method") << c.what;
    EXPECT_FALSE(method->obj->m_flags & OBJECT_FLAG_CONSTRUCTOR) << c.what;
    CScript* script = Script_Get(c.script);
    QkObjectBase* statics = Method_StaticStruct(reinterpret_cast<CScriptRef*>(method->obj));
    ASSERT_NE(statics, nullptr) << c.what;
    EXPECT_EQ(statics, script->m_staticStruct) << c.what;
    if (script->m_code != nullptr) {
      EXPECT_EQ(statics, script->m_code->m_staticStruct) << c.what;
    }
    EXPECT_EQ(Call("static_get", {method.Copy()}).v.obj, statics) << c.what;
  }
  EXPECT_EQ(MethodOf(Undef(), Real(kTag)).v.obj, early.obj);
}

TEST_F(MethodScripts, TheUnhandledHandlerTakesScriptIndices) {
  struct Case {
    int32_t index;
    double expected;
  } cases[] = {{kTwice, 10}, {kInc, 6}, {kTag, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf("exception_unhandled_handler", {Real(c.index)}), "") << c.index;
    const RValue* handler = Exception_GetUnhandledHandler();
    ASSERT_TRUE(Method_IsMethod(handler)) << c.index;
    RValue result = CallValue(*handler);
    EXPECT_EQ(result.real, c.expected) << c.index;
    RValue_Free(&result);
  }
  // An index that names no script is still refused.
  EXPECT_EQ(ErrorOf("exception_unhandled_handler", {Real(kFunctionIndexScriptBase + 3)}),
            "attempting to call invalid function with script index 100003");
  EXPECT_EQ(Method_GetIndex(Exception_GetUnhandledHandler()), kTag);  // the last one installed stays
}

// A builtin of the tests that reports what it was given: "count:first,...,last"
// (the reals of its arguments, "u" for undefined).
void F_TestArguments(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  std::string text = std::to_string(argc) + ":";
  for (int i = 0; i < argc; ++i) {
    if (i > 0) text += ",";
    text += RValue_Kind(&args[i]) == VALUE_UNDEFINED ? "u" : std::to_string(Real_ToInt32(args[i].real));
  }
  Result_SetText(result, text.c_str());
}

int32_t TestArgumentsIndex() {
  if (Function_FindBuiltin("mst_arguments") < 0) Function_Add("mst_arguments", F_TestArguments, -1, false);
  return Function_FindBuiltin("mst_arguments");
}

RValue Numbers(int from, int count) {
  std::vector<RValue> items;
  for (int i = 0; i < count; ++i) items.push_back(Real(from + i));
  return Arr(std::move(items));
}

std::string Range(int from, int count) {
  std::string text = std::to_string(count) + ":";
  for (int i = 0; i < count; ++i) text += (i > 0 ? "," : "") + std::to_string(from + i);
  return text;
}

// What a call by a struct gives as text: the string, the real, or the error it
// raised.
std::string Outcome(const char* name, std::vector<RValue> args) {
  std::string text;
  QkObjectBase* caller = Struct_New();
  const std::string error = script_test::ErrorOf([&] {
    Held r = CallWith(reinterpret_cast<CInstance*>(caller), reinterpret_cast<CInstance*>(caller), name, std::move(args));
    if (RValue_Kind(&r.v) == VALUE_STRING) {
      text = Text(r);
    } else if (RValue_Kind(&r.v) == VALUE_UNDEFINED) {
      text = "undefined";
    } else {
      text = std::to_string(RValue_ToReal(&r.v));
    }
  });
  return error.empty() ? text : "error: " + error;
}

TEST_F(MethodScripts, ScriptExecuteCallsScriptsAndBuiltinsByIndex) {
  const int32_t report = TestArgumentsIndex();
  Held incMethod = MethodOf(Undef(), Real(kInc));
  struct Case {
    const char* what;
    std::vector<RValue> args;
    std::string expected;
  } cases[] = {
      {"compiled script", {Real(kTwice), Real(4)}, std::to_string(8.0)},
      {"interpreted script", {Real(kInc), Real(4)}, std::to_string(5.0)},
      {"script reference", {Ref(kRefTagScript, kInc), Real(4)}, std::to_string(5.0)},
      {"method value", {incMethod.Copy(), Real(4)}, std::to_string(5.0)},
      {"builtin by index", {Real(report), Real(3), Real(9), Real(2)}, "3:3,9,2"},
      {"builtin without arguments", {Real(report)}, "0:"},
      {"no script", {Real(-1)}, "error: Trying to execute non-existing script."},
      {"beyond the scripts", {Real(kFunctionIndexScriptBase + 50)}, "error: Trying to execute non-existing script."},
      {"between builtins and scripts", {Real(Function_Count() + 1)}, "error: Trying to execute non-existing script."},
      {"nothing to call", {}, "error: Trying to execute non-existing script."},
  };
  for (Case& c : cases) EXPECT_EQ(Outcome("script_execute", std::move(c.args)), c.expected) << c.what;
}

TEST_F(MethodScripts, ScriptExecuteExtSpreadsAnArray) {
  const int32_t report = TestArgumentsIndex();
  struct Case {
    const char* what;
    std::vector<RValue> args;
    std::string expected;
  } cases[] = {
      {"whole array", {Real(report), Numbers(1, 3)}, "3:1,2,3"},
      {"from an offset", {Real(report), Numbers(1, 3), Real(1)}, "2:2,3"},
      {"offset at the end", {Real(report), Numbers(1, 3), Real(3)}, "0:"},
      {"count 2 of 5 from offset 1", {Real(report), Numbers(0, 5), Real(1), Real(2)}, "2:1,2"},
      {"count beyond the end", {Real(report), Numbers(0, 5), Real(3), Real(10)}, "2:3,4"},
      {"negative count", {Real(report), Numbers(0, 5), Real(0), Real(-3)}, "0:"},
      {"function alone", {Real(report)}, "0:"},
      {"empty array", {Real(report), Arr({})}, "0:"},
      {"more than the stack block", {Real(report), Numbers(0, 200)}, Range(0, 200)},
      {"into a script", {Real(kInc), Numbers(41, 1)}, std::to_string(42.0)},
      {"offset past the end", {Real(report), Numbers(1, 3), Real(4)}, "error: array base offset 4 is out of range 0..3"},
      {"negative offset", {Real(report), Numbers(1, 3), Real(-1)}, "error: array base offset -1 is out of range 0..3"},
      {"not an array", {Real(report), Real(7)}, "error: script_execute_ext : argument 2 is not an array"},
      {"not an array, offset 1", {Real(report), Real(7), Real(1)}, "error: array base offset 1 is out of range 0..0"},
      {"no script", {Real(-1), Numbers(1, 2)}, "error: Trying to execute non-existing script."},
  };
  for (Case& c : cases) EXPECT_EQ(Outcome("script_execute_ext", std::move(c.args)), c.expected) << c.what;
}

// The called function may change the array it was given: the values passed are
// copies that stay valid for the whole call.
TEST_F(MethodScripts, ScriptExecuteExtPassesCopiesOfTheItems) {
  Held array(Numbers(0, 3));
  RValue text = Str("kept");
  ArrayRef_StoreCopy(array->arr, 1, &text);
  RValue_Free(&text);
  const int32_t length = Function_FindBuiltin("array_length");
  EXPECT_EQ(Outcome("script_execute_ext", {Real(length), Arr({array.Copy()})}), std::to_string(3.0));
  EXPECT_EQ(Outcome("script_execute_ext", {Real(Function_FindBuiltin("string_upper")), array.Copy(), Real(1), Real(1)}),
            "KEPT");
  EXPECT_EQ(Text(&array->arr->items[1]), "kept");
}

TEST_F(MethodScripts, ScriptNamesAndExistence) {
  const int32_t report = TestArgumentsIndex();
  Held incMethod = MethodOf(Undef(), Real(kInc));
  Held builtinMethod = MethodOf(Undef(), Real(report));
  struct Case {
    const char* name;
    std::vector<RValue> args;
    std::string expected;
  } cases[] = {
      {"script_get_name", {Real(kInc)}, "interp_inc"},
      {"script_get_name", {Real(kTwice)}, "twice"},  // without the compiled prefix
      {"script_get_name", {Ref(kRefTagScript, kTag)}, "interp_tag"},
      {"script_get_name", {incMethod.Copy()}, "interp_inc"},
      {"script_get_name", {builtinMethod.Copy()}, "mst_arguments"},
      {"script_get_name", {Real(report)}, "mst_arguments"},
      {"script_get_name", {Real(-1)}, "<undefined>"},
      {"script_get_name", {Real(kFunctionIndexScriptBase + 50)}, "<undefined>"},
      {"script_get_name", {Real(Function_Count() + 1)}, "<unknown>"},
      {"script_exists", {Real(kInc)}, std::to_string(1.0)},
      {"script_exists", {Ref(kRefTagScript, kTwice)}, std::to_string(1.0)},
      {"script_exists", {Real(kFunctionIndexScriptBase + 50)}, std::to_string(0.0)},
      {"script_exists", {Real(-1)}, std::to_string(0.0)},
      {"script_exists", {Ref(0x01000001, 0)}, std::to_string(0.0)},  // a sprite ref: no error
      {"script_exists", {Undef()}, std::to_string(0.0)},
  };
  for (Case& c : cases) EXPECT_EQ(Outcome(c.name, std::move(c.args)), c.expected) << c.name << " " << c.expected;
}

// A constructor's first step, as compiled code runs it: an error unless a
// pending new is counted.
void F_TestConstructorStep(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Code_BeginConstructor(nullptr, nullptr);
  Result_SetReal(result, g_NewPendingCount);
}

// Called by index, a constructor runs as if called with new; the pending count
// is put back afterwards.
TEST_F(MethodScripts, ScriptExecuteRunsAConstructorAsIfCalledWithNew) {
  if (Function_FindBuiltin("mst_constructor") < 0) Function_Add("mst_constructor", F_TestConstructorStep, 0, false);
  const int32_t constructor = Function_FindBuiltin("mst_constructor");
  g_NewPendingCount = 0;
  EXPECT_EQ(Outcome("mst_constructor", {}), "error: calling a constructor directly - constructors should only be called "
                                            "using new\n");
  g_NewPendingCount = 0;
  EXPECT_EQ(Outcome("script_execute", {Real(constructor)}), std::to_string(0.0));  // the one count consumed
  EXPECT_EQ(g_NewPendingCount, 0);
  EXPECT_EQ(Outcome("script_execute_ext", {Real(constructor), Arr({})}), std::to_string(0.0));
  EXPECT_EQ(g_NewPendingCount, 0);
}

}  // namespace
