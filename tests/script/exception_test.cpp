#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/script/call_stack.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/method_call.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/gc.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/string_helpers.h"
#include "script_test_support.h"

using namespace script_test;

namespace {

int g_HandlerCalls = 0;
// 3 for the error "boom" with the global object as self and other, else 9.
void kwl_handler_three(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  ++g_HandlerCalls;
  const bool isError = argc == 1 && StringMember(args[0], "message") == "boom";
  auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
  RValue_SetReal(&result, isError && global != nullptr && self == global && other == global ? 3 : 9);
}

void EnsureRootContainer() {
  if (g_GlobalObject == nullptr) Variable_CreateGlobalObject(64);
  if (g_GCRootContainer == nullptr) GCRootContainer_Create(g_GlobalObject);
}

// Registers the handler and the exception builtins unless the table has them
// (a game loaded by another test starts the table afresh).
int32_t HandlerIndex() {
  if (Function_FindBuiltin("exc_handler") < 0) Function_Add("exc_handler", kwl_handler_three, 1, false);
  if (Function_FindBuiltin("exc_handler_two") < 0) Function_Add("exc_handler_two", kwl_handler_three, 1, false);
  if (Function_FindBuiltin("exception_unhandled_handler") < 0) Exception_RegisterBuiltins();
  return Function_FindBuiltin("exc_handler");
}

RValue CaughtError(const char* message) {
  try {
    Code_ErrorText(message);
  } catch (QkKwLException& e) {
    return *Code_GetCaughtValue(e);
  }
  RValue none;
  RValue_SetUndefined(&none);
  return none;
}

RValue CallHandlerBuiltin(const RValue& argument, std::string* error) {
  RValue result;
  RValue_SetUndefined(&result);
  RValue arg = argument;
  *error = ErrorOf([&] {
    Function_CallBuiltin(Function_FindBuiltin("exception_unhandled_handler"), result, nullptr, nullptr, 1, &arg);
  });
  return result;
}

}  // namespace

TEST(ScriptExceptions, ErrorStructsHaveTheirOwnPrototypes) {
  EnableRaising();
  RValue a = CaughtError("one");
  RValue b = CaughtError("two");
  ASSERT_EQ(RValue_Kind(&a), VALUE_OBJECT);
  ASSERT_EQ(RValue_Kind(&b), VALUE_OBJECT);
  EXPECT_STREQ(a.obj->m_className, "QkKwLException");
  ASSERT_NE(a.obj->m_prototype, nullptr);
  EXPECT_NE(a.obj->m_prototype, b.obj->m_prototype);
  EXPECT_STREQ(a.obj->m_prototype->m_className, "[[QkKwLException]]");
  EXPECT_EQ(a.obj->m_prototype->m_objectKind, OBJECT_KIND_PROTOTYPE);
  EXPECT_EQ(a.obj->m_prototype->m_prototype, nullptr);
  const RValue* toString = a.obj->m_prototype->FindSlot(Variable_GetOrAddId("toString"));
  ASSERT_NE(toString, nullptr);
  EXPECT_EQ(RValue_Kind(toString), VALUE_OBJECT);
  EXPECT_EQ(toString->flags, MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
  EXPECT_EQ(Member(a, "message")->flags, 0u);
  EXPECT_EQ(StringMember(a, "message"), "one");
}

TEST(ScriptExceptions, ThrowFallbackPaths) {
  EnableRaising();
  HandlerIndex();
  // An error struct is rethrown as it is.
  RValue error = CaughtError("again");
  try {
    Exception_Throw(&error);
    FAIL() << "not thrown";
  } catch (QkKwLException& e) {
    EXPECT_EQ(e.value.obj, error.obj);
  }
  // Any other value becomes a runtime error that compiled code catches.
  RValue five = Real(5);
  EXPECT_EQ(ErrorOf([&] { Exception_Throw(&five); }), "Unable to find a handler for exception 5\n");
  RValue text = Str("bad thing");
  RValue args[1] = {text};
  RValue result;
  EXPECT_EQ(ErrorOf([&] {
              Function_CallBuiltin(Function_FindBuiltin("@@throw@@"), result, nullptr, nullptr, 1, args);
            }),
            "Unable to find a handler for exception bad thing\n");
  RValue_Free(&text);
  // A reference error has no string form outside interpreted code: nothing is raised.
  EXPECT_EQ(ErrorOf([] { ThrowReferenceError("rhs of instanceof does not exist"); }), "");
}

// With a collection before every new object, the error values made here keep
// every part: what was made first stays rooted while the rest is made. Run in a
// child, since the collections free what other tests left unrooted.
TEST(ScriptExceptionsDeathTest, ErrorValuesSurviveACollectionAtEveryNewObject) {
  EXPECT_EXIT(
      {
        // Set up in the child: the names it makes would move the ids (and so the
        // member order) the later tests of this process see.
        EnableRaising();
        EnsureRootContainer();
        // The shared prototypes exist and what earlier tests left is pinned:
        // only what the builders make is at stake.
        Struct_GetSharedPrototype();
        Function_GetPrototype();
        static GCObjectContainer* pin = new GCObjectContainer();
        for (int32_t i = 0; i < GCObjectTable_Capacity(); ++i) {
          QkObjectBase* o = GCObjectTable_Get(i);
          if (o != nullptr && o != pin) pin->Add(o);
        }
        g_GCRootProvider = [] { GC_AddRoot(pin); };
        g_GCSettings.useGCThread = g_GCSettings.useGCThreadRequested = false;
        g_GCSettings.stress = true;
        RValue value;
        RValue_SetUndefined(&value);
        char* entries[1] = {Memory_StrDup("gml_Script_a (line 3)")};
        ScriptException_BuildValue(&value, "boom", "long boom", "gml_Script_a", 3, entries, 1);
        const RValue* trace = Member(value, "stacktrace");
        bool ok = StringMember(value, "message") == "boom" && StringMember(value, "longMessage") == "long boom" &&
                  trace != nullptr && RValue_Kind(trace) == VALUE_ARRAY && trace->arr->length == 1 &&
                  value.obj->m_prototype != nullptr;
        // With no try statement to take it a reference error is built and
        // dropped: it must get that far whole.
        ThrowReferenceError("gone");
        std::_Exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(ScriptExceptions, HandlerBuiltinInstallsAndReturnsThePrevious) {
  EnableRaising();
  const int32_t index = HandlerIndex();
  std::string error;
  RValue previous = CallHandlerBuiltin(Real(index), &error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(RValue_Kind(&previous), VALUE_UNDEFINED);
  EXPECT_TRUE(Code_IsCallable(Exception_GetUnhandledHandler()));

  RValue name = Str("f");
  EXPECT_EQ(CallHandlerBuiltin(name, &error).kind, VALUE_UNDEFINED);
  RValue_Free(&name);
  EXPECT_EQ(error, "argument needs to be callable");
  CallHandlerBuiltin(Real(-5), &error);
  EXPECT_EQ(error, "attempting to call invalid function with script index -5");
  RValue vec;
  vec.bits = 0;
  vec.flags = 0;
  vec.kind = VALUE_VEC3;
  CallHandlerBuiltin(vec, &error);
  EXPECT_EQ(error, "unhandled type for JS_IsCallable 4");

  RValue undefined;
  RValue_SetUndefined(&undefined);
  previous = CallHandlerBuiltin(undefined, &error);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(Code_IsCallable(&previous));
  EXPECT_EQ(RValue_Kind(Exception_GetUnhandledHandler()), VALUE_UNDEFINED);
}

TEST(ScriptExceptions, OnlyTheInstalledHandlerIsRooted) {
  EnableRaising();
  EnsureRootContainer();
  std::string error;
  CallHandlerBuiltin(Real(HandlerIndex()), &error);
  QkObjectBase* first = Exception_GetUnhandledHandler()->obj;
  EXPECT_TRUE(g_GCRootContainer->Contains(first));
  CallHandlerBuiltin(Real(Function_FindBuiltin("exc_handler_two")), &error);
  QkObjectBase* second = Exception_GetUnhandledHandler()->obj;
  ASSERT_NE(second, first);
  EXPECT_FALSE(g_GCRootContainer->Contains(first));
  EXPECT_TRUE(g_GCRootContainer->Contains(second));
  RValue undefined;
  RValue_SetUndefined(&undefined);
  CallHandlerBuiltin(undefined, &error);
  EXPECT_FALSE(g_GCRootContainer->Contains(second));
}

TEST(ScriptExceptionsDeathTest, HandlerResultIsTheExitStatus) {
  EXPECT_EXIT(
      {
        EnableRaising();
        EnsureRootContainer();
        std::string error;
        CallHandlerBuiltin(Real(HandlerIndex()), &error);
        try {
          Code_Error("boom");
        } catch (QkKwLException& e) {
          Code_HandleUnhandledException(Code_GetCaughtValue(e));
        }
        std::exit(100);
      },
      testing::ExitedWithCode(3), "");
}

// A shutdown step that raises again, as a guarded shutdown step hands its
// error to the last-chance handler: the second error is reported, the shutdown
// is not run again, and the first error's status ends the process.
void RaisingShutdown() {
  static int runs = 0;
  if (++runs > 1) std::abort();  // the shutdown started again
  try {
    Code_Error("shutdown step failed");
  } catch (QkKwLException& e) {
    Code_HandleUnhandledException(Code_GetCaughtValue(e));
  }
}

TEST(ScriptExceptionsDeathTest, AnErrorRaisedWhileShuttingDownDoesNotShutDownAgain) {
  EXPECT_EXIT(
      {
        EnableRaising();
        g_UnhandledExceptionShutdown = RaisingShutdown;
        try {
          Code_Error("boom");
        } catch (QkKwLException& e) {
          Code_HandleUnhandledException(Code_GetCaughtValue(e));
        }
        std::exit(100);
      },
      testing::ExitedWithCode(1), "");
}

TEST(ScriptExceptionsDeathTest, JsonErrorsWriteTheValueToStandardError) {
  EXPECT_EXIT(
      {
        EnableRaising();
        g_CommandLine.jsonErrors = true;
        try {
          CompiledFrameScope frame("kwl_Script_json", 2);
          Code_Error("json \"quoted\"");
        } catch (QkKwLException& e) {
          Code_HandleUnhandledException(Code_GetCaughtValue(e));
        }
        std::exit(100);
      },
      testing::ExitedWithCode(1),
      "FATAL ERROR:\n\\{\n  \"message\":\"json \\\\\"quoted\\\\\"\",\n  \"longMessage\":.*"
      "\"script\":\"kwl_Script_json\",\n  \"line\":0.0,\n  \"stacktrace\":\\[\n    "
      "\"kwl_Script_json \\(line 2\\)\"\n  \\]\n\\}\n");
}

TEST(ScriptExceptionsDeathTest, FatalReportOfAnErrorStruct) {
  EXPECT_EXIT(
      {
        EnableRaising();
        g_CommandLine.headless = true;
        try {
          CompiledFrameScope frame("kwl_Script_fatal", -1);
          Code_Error("fatal one");
        } catch (QkKwLException& e) {
          Code_HandleUnhandledException(Code_GetCaughtValue(e));
        }
        std::exit(100);
      },
      testing::ExitedWithCode(1), "");
}

TEST(ScriptExceptionsDeathTest, ReportTexts) {
  // The console text of the fatal reports, checked in the child and told by status.
  EXPECT_EXIT(
      {
        EnableRaising();
        g_CommandLine.headless = true;
        testing::internal::CaptureStdout();
        RValue five = Real(5);
        std::atexit([] {
          const std::string out = testing::internal::GetCapturedStdout();
          // The report comes first; the shutdown that follows prints its own lines.
          std::_Exit(out.rfind("ERROR!!! :: 5\n\n", 0) == 0 ? 7 : 8);
        });
        Code_HandleUnhandledException(&five);
      },
      testing::ExitedWithCode(7), "");
  EXPECT_EXIT(
      {
        EnableRaising();
        g_CommandLine.headless = true;
        testing::internal::CaptureStdout();
        std::atexit([] {
          const std::string out = testing::internal::GetCapturedStdout();
          const std::string hashes(92, '#');
          const std::string expected = "ERROR!!! :: " + hashes + "\nERROR in action number 1\nof Create Event for object "
                                       "<undefined>:\nfatal two\n" + hashes + "\nkwl_Script_r\n\n";
          std::_Exit(out.rfind(expected, 0) == 0 ? 7 : 8);
        });
        try {
          CompiledFrameScope frame("kwl_Script_r", -1);
          Code_Error("fatal two");
        } catch (QkKwLException& e) {
          Code_HandleUnhandledException(Code_GetCaughtValue(e));
        }
      },
      testing::ExitedWithCode(7), "");
}
