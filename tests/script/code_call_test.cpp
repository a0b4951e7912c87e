// Calls from compiled code into the runtime: builtins through their function
// references, callable values, string formatting, and hand-written kwl_
// functions that use the helpers the way the game's compiled code will.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/platform/console.h"
#include "runtime/script/arguments.h"
#include "runtime/script/call_stack.h"
#include "runtime/script/code_call.h"
#include "runtime/script/execution_helpers.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/method_call.h"
#include "runtime/value/array_ref.h"
#include "runtime/value/qk_object.h"
#include "script/script_test_support.h"

namespace {

using script_test::ErrorOf;

// What Recorder saw in its latest call. argc starts at -2, which no call passes, so a builtin that
// never ran is told apart from one called without arguments. first is a plain copy that takes no
// reference, so its string is good only while the caller's value lives.
struct Seen {
  int argc = -2;
  RValue first{};
  CInstance* self = nullptr;
  CInstance* other = nullptr;
  std::string current;
  uint32_t resultKindOnEntry = 0;
};
Seen g_seen;

// Returns its argument count as the result, which lets callers check how many arguments arrived
// without looking at g_seen.
void Recorder(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  // Read before RValue_SetReal below replaces the kind the caller left in result.
  g_seen.resultKindOnEntry = RValue_Kind(&result);
  g_seen.argc = argc;
  g_seen.self = self;
  g_seen.other = other;
  // Copied as text during the call, because the current builtin is put back once the call ends.
  g_seen.current = Function_GetName(g_CurrentBuiltin);
  if (argc > 0) g_seen.first = args[0];
  RValue_SetReal(&result, argc);
}

// Reads its first argument as a number: a wrong type is reported in its name.
void WantsNumber(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetReal(&result, QkGetReal(args, 0));
}

std::string g_callLog;
void CaptureCallLog(const char* text) { g_callLog += text; }

// The references a compiled unit would hold, filled by name at load (here, by the
// test's SetUp).
FunctionRef g_CallFunctions[] = {{"call_test_recorder", -1}, {"call_test_wants_number", -1}, {nullptr, -1}};
VariableRef g_CallVariables[] = {{"hits", -1}, {nullptr, -1}};
// These enumerators index the reference arrays above, so their order must follow the order of the
// entries there.
enum { FN_recorder, FN_wants_number };
enum { VAR_hits };

// hits += call_test_recorder(argument0, "x");   (an event of an instance)
void kwl_Object_obj_counter_Step_0(CInstance* self, CInstance* other) {
  // The frame lasts as long as the scope, so it leaves the call stack on return as well as when an
  // error unwinds the function.
  CompiledFrameScope frame("kwl_Object_obj_counter_Step_0", 1);
  KwlValue hits, counted, text("x");
  Kwl_GetSelfVar(self, g_CallVariables[VAR_hits], &hits);
  Kwl_CallBuiltin(self, other, &counted, g_CallFunctions[FN_recorder], &hits, &text);
  // On the first run the variable holds no number yet and counts as 0. The recorder returns 2 for
  // its two arguments, so hits goes from 0 to 2 and then to 4.
  hits = (RValue_Kind(&hits) == VALUE_REAL ? hits.real : 0.0) + counted.real;
  Kwl_SetSelfVar(self, g_CallVariables[VAR_hits], &hits);
}

// function twice_of(n) { return call_test_recorder(n) * 2; }
RValue* kwl_Script_twice_of(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  CompiledFrameScope frame("kwl_Script_twice_of", 1);
  KwlValue counted;
  // Kwl_Arg yields an undefined value when the caller passed too few arguments, so the recorder is
  // handed one argument either way.
  Kwl_CallBuiltin(self, other, &counted, g_CallFunctions[FN_recorder], Kwl_Arg(argc, args, 0));
  // The caller's result may still hold a counted value, so it is released before the number is
  // written over it.
  RValue_Free(result);
  RValue_SetReal(result, counted.real * 2);
  return result;
}

// Records the argument list a compiled function is handed.
RValue** g_pointersSeen = nullptr;
// Read while the function runs, since a reference taken only for the length of the call would be
// gone afterwards.
int32_t g_firstRefcountSeen = 0;
RValue* kwl_Script_sees_its_arguments(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  g_pointersSeen = args;
  if (argc > 0 && RValue_Kind(args[0]) == VALUE_STRING) g_firstRefcountSeen = args[0]->str->refcount;
  return result;
}

// Gives each test resolved references, an empty record and two fresh objects to pass as self and
// other. The references must be filled before any Kwl_ call, because an id of -1 is refused as an
// error.
class CodeCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script_test::EnableRaising();
    for (auto [name, fn] : {std::pair{"call_test_recorder", &Recorder}, std::pair{"call_test_wants_number", &WantsNumber}}) {
      // Added once per process: a second registration of the same name would append another entry
      // and report a duplicate.
      if (Function_FindBuiltin(name) < 0) Function_Add(name, fn, -1, false);
    }
    // The null name ends the walk. Indices are looked up again for each test, as they depend on
    // what was registered before.
    for (FunctionRef* f = g_CallFunctions; f->name != nullptr; ++f) f->id = Function_FindBuiltin(f->name);
    g_CallVariables[VAR_hits].id = Variable_GetOrAddId("hits");
    g_seen = Seen{};
    g_callLog.clear();
    g_ConsoleLogHook = CaptureCallLog;
    m_self = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    m_other = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  }
  void TearDown() override {
    g_ConsoleLogHook = nullptr;
    // Some tests leave an entry current on purpose, and the next one must not inherit it.
    g_CurrentBuiltin = nullptr;
  }
  // The objects behind these casts are plain structs, so code called with them must not touch
  // fields that only an instance has.
  CInstance* Self() { return reinterpret_cast<CInstance*>(m_self); }
  CInstance* Other() { return reinterpret_cast<CInstance*>(m_other); }

  QkObjectBase* m_self = nullptr;
  QkObjectBase* m_other = nullptr;
};

TEST_F(CodeCallTest, ABuiltinGetsCopiesAnUndefinedResultAndIsCurrentDuringTheCall) {
  // A different entry from the one called below, so finding it current afterwards proves it was
  // put back and not just left by the call.
  BuiltinFunction* before = Function_GetEntry(g_CallFunctions[FN_wants_number].id);
  g_CurrentBuiltin = before;
  RValue result;
  RValue_SetString(&result, "released before the call");
  RefString* old = result.str;
  old->refcount++;  // keep it alive to see the release
  Kwl_CallBuiltin(Self(), Other(), &result, g_CallFunctions[FN_recorder]);
  // The count went from 1 to 2 by hand, and the call released the reference held by result,
  // leaving the one dropped on the next line.
  EXPECT_EQ(old->refcount, 1);
  RefString_Release(old);
  EXPECT_EQ(g_seen.argc, 0);
  EXPECT_EQ(g_seen.resultKindOnEntry, VALUE_UNDEFINED);
  EXPECT_EQ(g_seen.self, Self());
  EXPECT_EQ(g_seen.other, Other());
  EXPECT_EQ(g_seen.current, "call_test_recorder");
  EXPECT_EQ(g_CurrentBuiltin, before);
  EXPECT_EQ(result.real, 0.0);

  // Strings pass without a new reference: the builtin only borrows them.
  KwlValue text("shared");
  const int32_t count = text.str->refcount;
  Kwl_CallBuiltin(Self(), Other(), &result, g_CallFunctions[FN_recorder], &text);
  EXPECT_EQ(g_seen.argc, 1);
  EXPECT_EQ(g_seen.first.str, text.str);
  // An unchanged count together with the same string pointer shows that the argument was neither
  // duplicated nor retained.
  EXPECT_EQ(text.str->refcount, count);
}

TEST_F(CodeCallTest, ErrorsNameTheRunningBuiltinAndUnresolvedReferencesAreRefused) {
  KwlValue text("not a number");
  RValue result;
  RValue_SetUndefined(&result);
  // Argument index 0 is reported as argument 1, since messages count from 1.
  std::string message = ErrorOf([&] { Kwl_CallBuiltin(Self(), Other(), &result, g_CallFunctions[FN_wants_number], &text); });
  EXPECT_NE(message.find("call_test_wants_number argument 1 incorrect type"), std::string::npos) << message;

  // The builtin that raised is current no longer: a later error names what ran before.
  BuiltinFunction* before = Function_GetEntry(g_CallFunctions[FN_recorder].id);
  g_CurrentBuiltin = before;
  // The builtin leaves by raising and not by returning, so the previous one has to be restored on
  // that path too.
  ErrorOf([&] { Kwl_CallBuiltin(Self(), Other(), &result, g_CallFunctions[FN_wants_number], &text); });
  EXPECT_EQ(g_CurrentBuiltin, before);
  g_CurrentBuiltin = nullptr;

  FunctionRef unresolved{"no_such_builtin", -1};
  EXPECT_EQ(ErrorOf([&] { Kwl_CallBuiltin(Self(), Other(), &result, unresolved); }),
            "unable to call builtin with function index -1");
  // The count itself is the first index without an entry, the closest value past the valid range.
  FunctionRef past{"past_the_table", Function_Count()};
  EXPECT_NE(ErrorOf([&] { Kwl_CallBuiltin(Self(), Other(), &result, past); }), "");
}

TEST_F(CodeCallTest, FormattingCallsTheStringBuiltinWithoutMakingItCurrent) {
  BuiltinFunction* before = Function_GetEntry(g_CallFunctions[FN_recorder].id);
  g_CurrentBuiltin = before;
  // result starts as a number, so a string kind afterwards can only come from the formatting,
  // which writes 3.0 without decimals.
  KwlValue format("{0}"), value(3.0), result(1.0);
  Kwl_Format(Self(), Other(), &result, &format, &value);
  EXPECT_EQ(g_CurrentBuiltin, before);
  ASSERT_EQ(RValue_Kind(&result), VALUE_STRING);
  EXPECT_STREQ(result.str->text, "3");
}

TEST_F(CodeCallTest, CallableValuesReachBuiltinsAndBadCalleesAreErrors) {
  RValue callee;
  // A callee that is a plain number is taken as a function index, here the recorder's place in the
  // table.
  RValue_SetReal(&callee, g_CallFunctions[FN_recorder].id);
  KwlValue argument(7.0), result;
  Kwl_CallMethod(Self(), Other(), &result, &callee, &argument);
  EXPECT_EQ(g_seen.argc, 1);
  EXPECT_EQ(g_seen.self, Self());
  EXPECT_EQ(result.real, 1.0);

  const struct {
    RValue callee;
    const char* message;
  } bad[] = {
      {script_test::Real(500000), "attempting to call invalid function with script index 500000"},
      {script_test::Real(-3), "attempting to call invalid function with script index -3"},
      {script_test::Str("text"), "argument is not a method, unable to call"},
  };
  for (const auto& c : bad) {
    EXPECT_EQ(ErrorOf([&] { Kwl_CallMethod(Self(), Other(), &result, &c.callee); }), c.message);
    // The rows are const, so the string in the last one is released through a plain copy that
    // shares its pointer; for the numbers this does nothing.
    RValue copy = c.callee;
    RValue_Free(&copy);
  }
}

// A compiled function value reads the caller's own argument list: nothing is
// copied on the way.
TEST_F(CodeCallTest, ACompiledMethodGetsTheCallersArgumentPointers) {
  RValue callee;
  CScriptRef_CreateMethod(&callee, kwl_Script_sees_its_arguments, nullptr);
  KwlValue text("held"), number(2.0), result;
  RValue* args[2] = {&text, &number};
  Code_CallMethod(Self(), Other(), &result, 2, &callee, args);
  // Comparing the address of the array itself shows that the list was passed through and not
  // rebuilt.
  EXPECT_EQ(g_pointersSeen, args);
  // The single reference is the one held by text.
  EXPECT_EQ(g_firstRefcountSeen, 1);
}

TEST_F(CodeCallTest, HandWrittenCompiledFunctionsReadLikeTheirScripts) {
  // An event: self's variable grows by what the builtin returns (2 arguments).
  kwl_Object_obj_counter_Step_0(Self(), Other());
  kwl_Object_obj_counter_Step_0(Self(), Other());
  const RValue* hits = m_self->FindSlot(g_CallVariables[VAR_hits].id);
  ASSERT_NE(hits, nullptr);
  EXPECT_EQ(hits->real, 4.0);
  EXPECT_EQ(g_seen.self, Self());
  EXPECT_EQ(g_seen.other, Other());

  // A script called directly from compiled code, with and without its argument.
  KwlValue n(5.0), result;
  // The recorder returns the count 1, which is doubled to 2; the value 5 shows only in
  // g_seen.first.
  Kwl_CallScript(kwl_Script_twice_of, Self(), Other(), &result, &n);
  EXPECT_EQ(result.real, 2.0);
  EXPECT_EQ(g_seen.first.real, 5.0);
  Kwl_CallScript(kwl_Script_twice_of, Self(), Other(), &result);
  EXPECT_EQ(g_seen.argc, 1);
  EXPECT_EQ(RValue_Kind(&g_seen.first), VALUE_UNDEFINED);
  // Each compiled function left the call stack as it found it.
  EXPECT_EQ(CallStack_Top(), nullptr);
}

// debug_get_callstack(): innermost first, "name" for builtin frames and
// "name:line" (line counted from 1) for the others, then the real 0.
TEST_F(CodeCallTest, TheCallStackBuiltinListsFramesInnermostFirst) {
  // Lines are kept counted from 0, so 4 is listed as 5, while -1 marks a builtin frame that has no
  // line. The second scope is the innermost frame.
  CompiledFrameScope outer("kwl_Script_outer", 4);
  CompiledFrameScope builtin("show_message", -1);
  struct Case {
    std::vector<RValue> args;
    std::vector<std::string> expected;
  };
  // The optional argument limits how many frames are listed: none means all of them, 1 stops after
  // show_message, zero or less leaves only the closing 0, and 10 ends at the two frames there are.
  const Case cases[] = {
      {{}, {"show_message", "kwl_Script_outer:5", "0"}},
      {{script_test::Real(1)}, {"show_message", "0"}},
      {{script_test::Real(0)}, {"0"}},
      {{script_test::Real(-3)}, {"0"}},
      {{script_test::Real(10)}, {"show_message", "kwl_Script_outer:5", "0"}},
  };
  for (const Case& c : cases) {
    // The builtin takes a writable array, so it gets a copy of the const row.
    std::vector<RValue> args = c.args;
    RValue result;
    RValue_SetUndefined(&result);
    F_DebugGetCallstack(result, Self(), Other(), int(args.size()), args.data());
    ASSERT_EQ(RValue_Kind(&result), VALUE_ARRAY);
    std::vector<std::string> got;
    for (int32_t i = 0; i < result.arr->length; ++i) {
      const RValue& item = result.arr->items[i];
      // An item of an unexpected kind or value becomes "?", which makes the comparison fail with a
      // readable list.
      got.push_back(RValue_Kind(&item) == VALUE_STRING ? item.str->text
                                                       : (RValue_Kind(&item) == VALUE_REAL && item.real == 0 ? "0" : "?"));
    }
    EXPECT_EQ(got, c.expected) << args.size();
    RValue_Free(&result);
  }
}

}  // namespace
