// Code units and Code_Execute: compiled events and scripts called with self and
// other, the -trace and -oldexec switches, constant units and the code table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <string>
#include <vector>

#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/script/code_call.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/code_link.h"
#include "runtime/script/string_helpers.h"
#include "runtime/debug/profiler.h"
#include "runtime/platform/profile_hooks.h"
#include "runtime/script/arguments.h"
#include "runtime/value/qk_object.h"
#include "vm_test_support.h"

namespace {

// One record per compiled function that ran. An argc of -1 marks the event form, which has no
// argument list; scripts store the count and pointer they were given.
struct Call {
  std::string what;
  CInstance* self;
  CInstance* other;
  int argc;
  RValue** args;
};
std::vector<Call> g_executeCalls;
std::string g_executeLog;
void CaptureExecuteLog(const char* text) { g_executeLog += text; }

// The error flag as the event found it on entry, since its value after the run would not show when
// it was cleared.
bool g_errorFlagAtEntry = false;
void kwl_Object_obj_a_Create_0(CInstance* self, CInstance* other) {
  g_errorFlagAtEntry = g_CodeErrorFlag;
  g_executeCalls.push_back({"create", self, other, -1, nullptr});
}

RValue* kwl_Script_answer(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  g_executeCalls.push_back({"answer", self, other, argc, args});
  RValue_Free(result);
  RValue_SetReal(result, 42);
  return result;
}

RValue* kwl_GlobalScript_setup(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  g_executeCalls.push_back({"setup", self, other, argc, args});
  return result;
}

void kwl_Room_room_a_Create(CInstance* self, CInstance* other) { g_executeCalls.push_back({"room", self, other, -1, nullptr}); }

// A script that writes its result and then raises.
RValue* kwl_Script_fails(CInstance*, CInstance*, RValue* result, int, RValue**) {
  // The string is in place before the raise, so whoever owns result has a counted value to release
  // while the error unwinds.
  RValue_Free(result);
  RValue_SetString(result, "written before the error");
  Code_Error("kwl_Script_fails failed");
  return result;
}

// A row's position is the code index the tests pass to CCode: 0 create, 1 answer, 2 setup, 3 room,
// 4 fails. A row inserted in the middle would shift those numbers and the expectations built on
// them.
ScriptTableRow g_ExecuteTable[] = {
    KwlRow("kwl_Object_obj_a_Create_0", kwl_Object_obj_a_Create_0, nullptr),
    KwlRow("kwl_Script_answer", kwl_Script_answer, nullptr),
    KwlRow("kwl_GlobalScript_setup", kwl_GlobalScript_setup, nullptr),
    KwlRow("kwl_Room_room_a_Create", kwl_Room_room_a_Create, nullptr),
    KwlRow("kwl_Script_fails", kwl_Script_fails, nullptr),
};
const CompiledCodeModule kExecuteModule = {nullptr, 0, 0, 0, 5, nullptr, nullptr, g_ExecuteTable, nullptr};

// Installs the module first, then prepares the link and hands it to the game data, so that a CCode
// built in a test finds its row by index. The log hook collects what tracing prints.
class CodeExecuteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_executeCalls.clear();
    g_executeLog.clear();
    g_ConsoleLogHook = CaptureExecuteLog;
    g_CommandLine.codeExecution = true;
    g_CommandLine.trace = false;
    CompiledCode_SetModule(&kExecuteModule);
    CompiledCode_InitLink(&m_link);
    GameData_SetLink(&m_link);
    m_self = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    m_other = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  }
  void TearDown() override {
    // The units go first, while the rows and the link they were made from are still in place.
    Code_FreeTable();
    g_GameData.codeCount = 0;
    // m_link is a member of the fixture and dies with it, so the game data must let go of the
    // pointer here.
    GameData_SetLink(nullptr);
    CompiledCode_SetModule(nullptr);
    g_ConsoleLogHook = nullptr;
    // The switches are process-wide, and a test that turned execution off would otherwise silence
    // the ones after it.
    g_CommandLine.codeExecution = true;
    g_CommandLine.trace = false;
  }
  CInstance* Self() { return reinterpret_cast<CInstance*>(m_self); }
  CInstance* Other() { return reinterpret_cast<CInstance*>(m_other); }

  CompiledCodeLink m_link;
  QkObjectBase* m_self = nullptr;
  QkObjectBase* m_other = nullptr;
};

TEST_F(CodeExecuteTest, UnitsCallTheirRowsWithSelfAndOther) {
  const struct {
    int32_t codeIndex;
    const char* what;
    int32_t isScript;
    int argc;  // -1: event form
  } cases[] = {
      {0, "create", 0, -1},
      {1, "answer", 1, 0},  // a script run as a unit gets no arguments
      {2, "setup", 1, 0},
      {3, "room", 0, -1},
  };
  for (const auto& c : cases) {
    g_executeCalls.clear();
    CCode code(c.codeIndex, 0);
    EXPECT_EQ(code.m_kind, kCodeKindCompiled);
    // This mark separates the two function shapes: events take only self and other, scripts also
    // take a result and arguments. Index 1, for example, is kwl_Script_answer, so it is a script
    // and is called with argc 0 and null args.
    EXPECT_EQ(code.m_isScript, c.isScript) << c.what;
    EXPECT_STREQ(code.m_name, g_ExecuteTable[c.codeIndex].name);
    EXPECT_STREQ(code.m_source, "");
    RValue result;
    RValue_SetUndefined(&result);
    EXPECT_TRUE(Code_Execute(Self(), Other(), &code, &result, 0));
    ASSERT_EQ(g_executeCalls.size(), 1u) << c.what;
    EXPECT_EQ(g_executeCalls[0].what, c.what);
    EXPECT_EQ(g_executeCalls[0].self, Self());
    EXPECT_EQ(g_executeCalls[0].other, Other());
    EXPECT_EQ(g_executeCalls[0].argc, c.argc);
    if (c.argc == 0) {
      EXPECT_EQ(g_executeCalls[0].args, nullptr);
    }
  }
}

TEST_F(CodeExecuteTest, TraceNamesEveryUnitAndOldExecRunsNothing) {
  CCode event(0, 0);
  CCode script(1, 0);
  RValue result;
  RValue_SetUndefined(&result);
  g_CommandLine.trace = true;
  Code_Execute(Self(), Other(), &event, &result, 0);
  Code_Execute(Self(), Other(), &script, &result, 0);
  EXPECT_EQ(g_executeLog, "script = kwl_Object_obj_a_Create_0\nscript = kwl_Script_answer\n");
  // The event has no result to write, so the 42 comes from the script that ran second.
  EXPECT_EQ(result.real, 42.0);

  // Tracing is still on at this point, so the empty log shows that a switched-off run returns
  // before it prints the name. It still reports success.
  g_CommandLine.codeExecution = false;  // -oldexec
  g_executeCalls.clear();
  g_executeLog.clear();
  EXPECT_TRUE(Code_Execute(Self(), Other(), &event, &result, 0));
  EXPECT_TRUE(Code_Execute(Self(), Other(), &script, nullptr, 0));
  EXPECT_TRUE(g_executeCalls.empty());
  EXPECT_EQ(g_executeLog, "");
}

// The error flag (what event dispatch reads) describes the unit that ran last:
// every run starts with it clear, and a switched-off run leaves it as it was.
TEST_F(CodeExecuteTest, EachRunStartsWithTheErrorFlagClear) {
  CCode event(0, 0);
  // Both flags start true, so a false seen by the event can only come from the clearing at the
  // start of the run.
  g_CodeErrorFlag = true;
  g_errorFlagAtEntry = true;
  EXPECT_TRUE(Code_Execute(Self(), Other(), &event, nullptr, 0));
  EXPECT_FALSE(g_errorFlagAtEntry);
  g_CodeErrorFlag = true;
  g_CommandLine.codeExecution = false;
  Code_Execute(Self(), Other(), &event, nullptr, 0);
  EXPECT_TRUE(g_CodeErrorFlag);
  // The flag is global and was left set by the skipped run, so it is cleared for the tests that
  // follow.
  g_CodeErrorFlag = false;
}

TEST_F(CodeExecuteTest, AConstantUnitCopiesItsValueWithAReference) {
  // The second constructor argument selects the kind: 0 makes a compiled unit, 2 a constant one
  // whose value stays unset until it is given.
  CCode constant(0, 2);
  ASSERT_EQ(constant.m_kind, kCodeKindConstant);
  EXPECT_TRUE(RValue_IsUnset(&constant.m_constant));
  RValue_SetString(&constant.m_constant, "kept");
  RValue result;
  RValue_SetReal(&result, 1);
  EXPECT_TRUE(Code_Execute(Self(), Other(), &constant, &result, 0));
  ASSERT_EQ(RValue_Kind(&result), VALUE_STRING);
  EXPECT_STREQ(result.str->text, "kept");
  EXPECT_EQ(result.str, constant.m_constant.str);
  // One reference belongs to the unit and one to result, so freeing result below leaves the unit's
  // own string alive.
  EXPECT_EQ(result.str->refcount, 2);
  RValue_Free(&result);
  EXPECT_TRUE(g_executeCalls.empty());
  // Any other kind runs nothing.
  CCode other(0, 5);
  // Code index 0 names a row that could run, so it is the kind alone that keeps it from being
  // called.
  EXPECT_TRUE(Code_Execute(Self(), Other(), &other, &result, 0));
  EXPECT_TRUE(g_executeCalls.empty());
}

TEST_F(CodeExecuteTest, ConstructorBitAndTheListOfUnits) {
  const int32_t before = Code_ListedCount();
  {
    // The top bit marks a constructor and the remaining bits are the index, so 0x80000001 is row 1
    // with the flag set.
    CCode constructor(static_cast<int32_t>(0x80000001u), 0);
    EXPECT_EQ(constructor.m_codeIndex, 1);
    EXPECT_EQ(constructor.m_flags & kCodeFlagConstructor, kCodeFlagConstructor);
    EXPECT_EQ(constructor.m_row, &g_ExecuteTable[1]);
    // A new unit goes to the head of the list, and its destructor takes it off again at the end of
    // this block.
    EXPECT_EQ(Code_ListHead(), &constructor);
    EXPECT_EQ(Code_ListedCount(), before + 1);
    QkObjectBase* statics = constructor.GetStaticStruct();
    ASSERT_NE(statics, nullptr);
    // The static struct is made once and kept by the unit, so a second request returns the same
    // object.
    EXPECT_EQ(constructor.GetStaticStruct(), statics);
    EXPECT_STREQ(statics->m_className, "[[Method]]");
    EXPECT_TRUE(statics->m_flags & OBJECT_FLAG_EXTENSIBLE);
  }
  EXPECT_EQ(Code_ListedCount(), before);
}

TEST_F(CodeExecuteTest, TheCodeTableKeepsPositionsAndNullEntries) {
  // The game file's code table holds the four rows.
  g_GameData.codeCount = 4;
  const int32_t a = Code_Add(0, 0);
  // An index of -1 still takes a position, so the unit after it lands at 2 and positions stay in
  // step with the order of adding.
  const int32_t none = Code_Add(-1, 0);
  const int32_t b = Code_Add(3, 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(none, 1);
  EXPECT_EQ(b, 2);
  // An index the file's code table does not hold is a place without code, whether
  // it lies past the table or is negative (and never wraps into a script id).
  for (int32_t outside : {4, -2, INT32_MIN, INT32_MAX}) {
    // Index 4 has a row in the module, yet the game file's count of 4 decides and leaves the place
    // empty. INT32_MIN is the constructor bit over index 0, and it too must give no unit.
    const int32_t at = Code_Add(outside, 0);
    EXPECT_EQ(Code_Get(at), nullptr) << outside;
  }
  ASSERT_NE(Code_Get(a), nullptr);
  EXPECT_STREQ(Code_Get(a)->m_name, "kwl_Object_obj_a_Create_0");
  EXPECT_EQ(Code_Get(none), nullptr);
  EXPECT_EQ(Code_Get(-1), nullptr);
  EXPECT_EQ(Code_Get(Code_GetCount()), nullptr);
  // The table grows past any initial size.
  for (int i = 0; i < 40; ++i) Code_Add(i % 4, 0);
  // Three adds, four outside indices and forty more make 47. The last one, at position 46, was
  // added with i = 39, and 39 % 4 = 3 is the room row.
  EXPECT_EQ(Code_GetCount(), 47);
  EXPECT_STREQ(Code_Get(46)->m_name, g_ExecuteTable[39 % 4].name);
  Code_Execute(Self(), Other(), Code_Get(b), nullptr, 0);
  ASSERT_EQ(g_executeCalls.size(), 1u);
  EXPECT_EQ(g_executeCalls[0].what, "room");
}

// A script run as a unit for no result writes into a scratch value, which goes
// however the script ends.
TEST_F(CodeExecuteTest, AScriptThatRaisesLeavesNoScratchValueBehind) {
  script_test::EnableRaising();
  CCode script(4, 0);
  // Raising must be enabled for this, so that the error leaves Code_Execute as something ErrorOf
  // can catch and turn into text.
  EXPECT_EQ(script_test::ErrorOf([&] { Code_Execute(Self(), Other(), &script, nullptr, 0); }), "kwl_Script_fails failed");
}

// An interpreted unit sees the current argument block whoever runs it: the flag
// (whether a script run gave a self) does not decide.
TEST_F(CodeExecuteTest, AnInterpretedUnitSeesTheCurrentArguments) {
  script_test::EnableRaising();
  vm_test::RegisterBuiltins();
  vm_test::Unit unit = vm_test::Assemble("push.v arg.argument0\nret.v");
  RValue values[1];
  RValue_SetReal(&values[0], 5);
  // The block is global but will point at a local array, so the old one is put back before that
  // array goes out of scope.
  const ArgumentBlock saved = g_CurrentArguments;
  g_CurrentArguments = ArgumentBlock{values, 1};
  for (int flag : {0, 1}) {
    RValue result;
    RValue_SetUndefined(&result);
    EXPECT_TRUE(Code_Execute(Self(), Other(), unit.get(), &result, flag));
    ASSERT_EQ(RValue_Kind(&result), VALUE_REAL) << flag;
    EXPECT_EQ(result.real, 5.0) << flag;
  }
  g_CurrentArguments = saved;
}

// The profiler times interpreted units as code sections; compiled units, whose
// time their callers' sections hold, open none.
TEST_F(CodeExecuteTest, OnlyInterpretedUnitsAreProfiledSections) {
  script_test::EnableRaising();
  vm_test::RegisterBuiltins();
  vm_test::Unit unit = vm_test::Assemble("push.d 1\nconv.d.v\nret.v");
  // Any index other than the event's 3 would do; it lets the two possible sections be told apart
  // by id.
  unit->m_codeIndex = 9;
  CCode event(3, 0);  // the room's compiled creation code
  g_Profiler.Init(nullptr, 0);
  g_Profiler.SetEnabled(true);
  g_Profiler.BeginFrame();
  ASSERT_TRUE(g_ProfilerActive);
  Code_Execute(Self(), Other(), &event, nullptr, 0);
  Code_Execute(Self(), Other(), unit.get(), nullptr, 0);
  g_Profiler.EndFrame();
  std::vector<uint32_t> sections;
  const auto& entries = g_Profiler.Entries();
  // Entry 0 is the root of the frame, and its children are chained by index until a negative one.
  // The ids are collected before Shutdown, while the entries can still be read.
  for (int32_t e = entries[0].firstChild; e >= 0; e = entries[size_t(e)].nextSibling) sections.push_back(entries[size_t(e)].id);
  g_Profiler.Shutdown();
  g_ProfilerActive = false;
  // A section id holds its kind in the top four bits and the code index below them, so the
  // interpreted unit is code | 9.
  const uint32_t code = uint32_t(kProfileCode) << 28;
  EXPECT_EQ(std::count(sections.begin(), sections.end(), code | 9u), 1);
  EXPECT_EQ(std::count(sections.begin(), sections.end(), code | 3u), 0);
  // Confirms that the compiled event did run, so its missing section is not just a unit that was
  // skipped.
  ASSERT_EQ(g_executeCalls.size(), 1u);
}

}  // namespace
