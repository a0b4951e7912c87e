// The compiled-code link on a generated game file: the script table bound to a
// hand-written compiled module, the global scripts run once in order, the script
// lookups, Script_Perform, and rows the executable has no code for.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/boot/area_table.h"
#include "runtime/boot/chunk_dispatch.h"
#include "runtime/boot/startup.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/script/error_context.h"
#include "runtime/run/room.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_call.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/code_link.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/script_table.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"
#include "tools/builder/builder.h"

namespace {

// Links a small hand-written module of compiled functions to a game file built in memory, then
// checks how scripts, global scripts and builtins are found and run. The fixture sets the module,
// Load fills the link from it and hands the game bytes to the loader, and Script_Prepare then runs
// the global scripts. The functions record their calls in g_linkCalls and runtime messages collect
// in g_linkLog, so the tests compare order and text. Both are cleared before each test, as are the
// ids the loader writes into the static reference tables.
std::vector<std::string> g_linkCalls;
std::string g_linkLog;
void CaptureLinkLog(const char* text) { g_linkLog += text; }

// ---- The compiled module: what the game code would hand over ---------------

VariableRef g_LinkVariables[] = {{"link_score", -1}, {nullptr, -1}};
// An id of -1 means unresolved. Loading replaces it with a function index: 100000 for the script
// here, and the builtin's own registry index for link_test_twice.
FunctionRef g_LinkFunctions[] = {{"kwl_Script_add", -1}, {"link_test_twice", -1}, {nullptr, -1}};
// These lists of pointers end in nullptr, which is where the runtime's counting stops; no separate
// length is passed.
VariableRef* g_LinkVariableList[] = {&g_LinkVariables[0], nullptr};
FunctionRef* g_LinkFunctionList[] = {&g_LinkFunctions[0], &g_LinkFunctions[1], nullptr};
// Enumerator values are positions in g_LinkVariables and, below, g_LinkFunctions, so they must be
// kept in the same order as those arrays.
enum { VAR_score };
enum { FN_add, FN_twice };

// Ids start as 100000 plus the row's position in g_LinkTable. Loading rewrites those whose name
// belongs to a script, so an id can differ from its starting value afterwards.
ScriptRef g_RefAdd{"kwl_Script_add", 100000};
ScriptRef g_RefFirst{"kwl_GlobalScript_first", 100001};
ScriptRef g_RefSecond{"kwl_GlobalScript_second", 100002};
ScriptRef g_RefStep{"kwl_Object_obj_a_Step_0", 100003};
ScriptRef g_RefPoint{"kwl_Script_Point", 100004};
ScriptRef g_RefMissing{"kwl_Script_missing", 100005};
ScriptRef g_RefEnder{"kwl_GlobalScript_ender", 100006};

// function add(a, b) { return a + b; }
RValue* kwl_Script_add(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  CompiledFrameScope frame("kwl_Script_add", 1);
  g_linkCalls.push_back("add");
  // The result may still hold a counted value from the caller, so it is released before SetReal
  // overwrites it.
  RValue_Free(result);
  RValue_SetReal(result, Kwl_Arg(argc, args, 0)->real + Kwl_Arg(argc, args, 1)->real);
  return result;
}

// global.score = 10;
RValue* kwl_GlobalScript_first(CInstance* self, CInstance* other, RValue* result, int argc, RValue**) {
  CompiledFrameScope frame("kwl_GlobalScript_first", 1);
  // A global script is expected to get the same object as self and other, and no arguments.
  // Anything else changes the recorded text, so the call-order comparisons in the tests fail.
  g_linkCalls.push_back(std::string("first") + (self == other && argc == 0 ? "" : " (odd call)"));
  KwlValue ten(10.0);
  Kwl_SetGlobalVar(g_LinkVariables[VAR_score], &ten);
  return result;
}

// global.score = add(global.score, 5);
RValue* kwl_GlobalScript_second(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  CompiledFrameScope frame("kwl_GlobalScript_second", 1);
  g_linkCalls.push_back("second");
  KwlValue score, five(5.0), sum;
  Kwl_GetGlobalVar(g_LinkVariables[VAR_score], &score);
  // A direct call from one compiled function to another: with score at 10 this computes 10 + 5,
  // and "add" is recorded after "second".
  Kwl_CallScript(kwl_Script_add, self, other, &sum, &score, &five);
  Kwl_SetGlobalVar(g_LinkVariables[VAR_score], &sum);
  return result;
}

// game_end() as the pending-room code sees it.
RValue* kwl_GlobalScript_ender(CInstance*, CInstance*, RValue* result, int, RValue**) {
  g_linkCalls.push_back("ender");
  // A pending room change to this value makes Script_Prepare skip the global scripts that follow;
  // with the order 1, 6, 2 row 2 does not run.
  g_NewRoom = -100;
  return result;
}

// An event takes just self and other, unlike a script function. Its row is in the table but no
// script entry refers to it, which gives the lookup by function a real miss.
void kwl_Object_obj_a_Step_0(CInstance*, CInstance*) { g_linkCalls.push_back("step"); }

RValue* kwl_Script_Point(CInstance*, CInstance*, RValue* result, int, RValue**) {
  g_linkCalls.push_back("Point");
  return result;
}

// Row positions are code indices: BuildFile's script entries, the lists given to Load and the
// starting ids above all count on them. Add new rows at the end, and then adjust the index of
// kwl_Script_extra, which must stay one past the table.
ScriptTableRow g_LinkTable[] = {
    KwlRow("kwl_Script_add", kwl_Script_add, &g_RefAdd),
    KwlRow("kwl_GlobalScript_first", kwl_GlobalScript_first, &g_RefFirst),
    KwlRow("kwl_GlobalScript_second", kwl_GlobalScript_second, &g_RefSecond),
    KwlRow("kwl_Object_obj_a_Step_0", kwl_Object_obj_a_Step_0, &g_RefStep),
    KwlRow("kwl_Script_Point", kwl_Script_Point, &g_RefPoint),
    KwlRow("kwl_Script_missing", nullptr, &g_RefMissing),
    KwlRow("kwl_GlobalScript_ender", kwl_GlobalScript_ender, &g_RefEnder),
};

// The module owns this stack head; CompiledCode_InitLink points g_CompiledStackHead at it while
// the module is set.
CompiledFrame* g_LinkHead = nullptr;

// The row table has no end marker, so its length is passed, while the two reference lists end
// themselves with nullptr.
const CompiledCodeModule kLinkModule = {
    nullptr, 0, 1, 1, static_cast<int32_t>(std::size(g_LinkTable)), g_LinkVariableList, g_LinkFunctionList, g_LinkTable, &g_LinkHead,
};

void Twice(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  // Records the count and the builtin the runtime holds as current, so a test can see that both
  // were set before the call.
  g_linkCalls.push_back("twice argc " + std::to_string(argc) + " current " + Function_GetName(g_CurrentBuiltin));
  RValue_SetReal(&result, argc > 0 ? 2 * args[0].real : -1);
}

// Reads its first argument whatever the count says.
void ReadsFirst(RValue&, CInstance*, CInstance*, int, RValue* args) {
  // Reading args[0] with a count of 0 works only if the caller supplies storage for the declared
  // argument, which is what the test of calls by id relies on.
  g_linkCalls.push_back(std::string("first argument ") + (RValue_Kind(&args[0]) == VALUE_UNDEFINED ? "undefined" : "set"));
}

// The game file: code rows 0..7 (row 7 has no compiled row), scripts with a gap
// at index 1, and the global scripts in the order asked for.
std::vector<uint8_t> BuildFile(const std::vector<int>& globals) {
  orvbuild::GameFileBuilder b;
  b.header().project = "LinkTest";
  // Adding the names in table order makes the file's code index equal to the compiled row's
  // position.
  for (const ScriptTableRow& row : g_LinkTable) b.add_code(row.name);
  // This becomes code index 7, one past the last compiled row (6), so the script using it has no
  // row to bind to and gets a stub.
  b.add_code("kwl_Script_extra");
  b.add_script(0, "kwl_Script_add", 0);
  // The last argument marks a constructor. The loaded script must report that and still bind to
  // row 4.
  b.add_script(2, "kwl_Script_Point", 4, true);
  b.add_script(3, "kwl_Script_missing", 5);
  b.add_script(4, "kwl_Script_extra", 7);
  b.add_script(5, "add", 0);  // a bare name for the same row
  for (int code : globals) b.add_global_script(code);
  b.add_room(0, "room_a", 64, 64);
  return b.build();
}

class CodeLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_CommandLine.headless = true;
    g_CommandLine.codeExecution = true;
    g_CommandLine.trace = false;
    g_linkCalls.clear();
    g_linkLog.clear();
    g_ConsoleLogHook = CaptureLinkLog;
    // Starts from no pending room, since a leftover value from the ender script would stop this
    // test's global scripts early.
    g_NewRoom = 0;
    // The reference tables are static and a previous load wrote real ids into them; resetting to
    // -1 makes the checks prove that this load resolved them.
    g_LinkVariables[0].id = -1;
    g_LinkFunctions[0].id = g_LinkFunctions[1].id = -1;
    Boot_StartAreas();
    // Looked up first so that a builtin still registered from an earlier test is not added twice.
    // Both declare one argument.
    if (Function_FindBuiltin("link_test_twice") < 0) Function_Add("link_test_twice", Twice, 1, false);
    if (Function_FindBuiltin("link_test_reads_first") < 0) Function_Add("link_test_reads_first", ReadsFirst, 1, false);
    // Must come before Load, because CompiledCode_InitLink takes its tables from the module set
    // here.
    CompiledCode_SetModule(&kLinkModule);
  }

  // Fills the link, registers it, then runs the two loading passes over the same bytes. The link
  // goes in first so that the passes can bind scripts to its rows. A failed ASSERT here leaves
  // only this helper, not the calling test.
  void Load(const std::vector<int>& globals) {
    m_file = BuildFile(globals);
    CompiledCode_InitLink(&m_link);
    GameData_SetLink(&m_link);
    ASSERT_TRUE(LoadGameData_PreScan(m_file.data(), m_file.size()));
    ASSERT_TRUE(LoadGameData_ProcessChunks(m_file.data(), m_file.size()));
  }

  void TearDown() override {
    // The runner's own shutdown: the next game (test) starts clean.
    Runner_Shutdown();
    Boot_ResetAreas();
    // Drops the pointers to this test's static tables and stack head; SetUp sets the module again
    // for the next test.
    CompiledCode_SetModule(nullptr);
    CallStack_SetHead(nullptr);
    g_ConsoleLogHook = nullptr;
    g_NewRoom = 0;
  }

  // File bytes and link are members, so they outlive Load and stay valid until the test has been
  // torn down.
  std::vector<uint8_t> m_file;
  CompiledCodeLink m_link;
};

TEST_F(CodeLinkTest, TheLinkCopiesTheModuleAndStubsRowsWithoutCode) {
  CompiledCodeLink link;
  // False comes back with a module and, further down, without one, so the return value does not
  // tell whether a module was linked.
  EXPECT_FALSE(CompiledCode_InitLink(&link));
  EXPECT_EQ(link.scriptCount, 7);
  EXPECT_EQ(link.globalNameCount, 1);
  // The link holds the module's own array and not a copy, so what is done to a row through the
  // link shows in g_LinkTable.
  EXPECT_EQ(link.scriptTable, g_LinkTable);
  EXPECT_EQ(link.variableRefs, g_LinkVariableList);
  EXPECT_EQ(g_CompiledStackHead, &g_LinkHead);
  EXPECT_FALSE(ScriptRow_IsStub(&g_LinkTable[0]));
  EXPECT_TRUE(ScriptRow_IsStub(&g_LinkTable[5]));
  EXPECT_EQ(CompiledCode_CountVariableRefs(g_LinkVariableList), 1);
  EXPECT_EQ(CompiledCode_CountFunctionRefs(g_LinkFunctionList), 2);
  // Without a module the link is empty and the runtime keeps its own stack head.
  CompiledCode_SetModule(nullptr);
  EXPECT_FALSE(CompiledCode_InitLink(&link));
  EXPECT_EQ(link.scriptCount, 0);
  EXPECT_EQ(link.scriptTable, nullptr);
  EXPECT_NE(g_CompiledStackHead, &g_LinkHead);
}

TEST_F(CodeLinkTest, ScriptsBindToTheirRowsAndNamesResolve) {
  Load({1, 2});
  // Five scripts were added, but the count is the highest index plus one (5 + 1), with the gap at
  // index 1 included.
  ASSERT_EQ(Script_GetCount(), 6);
  const struct {
    int32_t index;
    bool exists;
    const char* name;
    const ScriptTableRow* row;
  } cases[] = {
      {0, true, "add", &g_LinkTable[0]},
      {1, false, "<undefined>", nullptr},
      {2, true, "Point", &g_LinkTable[4]},  // a constructor still runs its row (bit 31 cleared)
      {3, true, "missing", &g_LinkTable[5]},
      {5, true, "add", &g_LinkTable[0]},
      {6, false, "<undefined>", nullptr},
      {-1, false, "<undefined>", nullptr},
  };
  ASSERT_TRUE(Script_Prepare());
  for (const auto& c : cases) {
    EXPECT_EQ(Script_Exists(c.index), c.exists) << c.index;
    // Lookups accept a plain script index or the same index plus 100000. For -1 the sum is 99999,
    // just below the script range, so it must not exist.
    EXPECT_EQ(Script_Exists(100000 + c.index), c.exists && c.index >= 0) << c.index;
    EXPECT_STREQ(Script_GetName(c.index), c.name) << c.index;
    if (c.index >= 0) {
      EXPECT_STREQ(Script_GetName(100000 + c.index), c.name) << c.index;
    }
    CScript* script = Script_Get(c.index);
    // A missing script and a script without a row both compare as nullptr here.
    EXPECT_EQ(script != nullptr ? script->m_row : nullptr, c.row) << c.index;
  }
  EXPECT_TRUE(Script_Get(2)->IsConstructor());
  EXPECT_FALSE(Script_Get(0)->IsConstructor());
  // FindIndex wants the full stored name and returns a plain index; FindId below also accepts the
  // bare name and returns the index plus 100000.
  EXPECT_EQ(Script_FindIndex("kwl_Script_Point"), 2);
  EXPECT_EQ(Script_FindIndex("Point"), -1);
  // The bare name and the prefixed one both match; the higher index wins.
  EXPECT_EQ(Script_FindId("add"), 100005);
  EXPECT_EQ(Script_FindId("Point"), 100002);
  EXPECT_EQ(Script_FindId("nothing"), -1);

  // The fix-up: rows that name a script get its function index; others keep theirs.
  EXPECT_EQ(g_RefAdd.id, 100000);
  // Started as 100004 from its row position; script index 2 is bound to that row, so the id
  // becomes 100002.
  EXPECT_EQ(g_RefPoint.id, 100002);
  EXPECT_EQ(g_RefFirst.id, 100001);
  EXPECT_EQ(g_LinkFunctions[FN_add].id, 100000);
  EXPECT_EQ(g_LinkFunctions[FN_twice].id, Function_FindBuiltin("link_test_twice"));
  EXPECT_GE(g_LinkVariables[VAR_score].id, 100000);
}

TEST_F(CodeLinkTest, GlobalScriptsRunOnceInOrderWithTheGlobalObject) {
  Load({1, 2});
  ASSERT_TRUE(Script_Prepare());
  // Three entries for two global scripts: "add" is the call made from inside the second one.
  EXPECT_EQ(g_linkCalls, (std::vector<std::string>{"first", "second", "add"}));
  EXPECT_EQ(Script_GetGlobalCount(), 2);
  RValue score;
  // The reader is given a valid value to overwrite, since a plain RValue starts out uninitialised.
  RValue_SetUndefined(&score);
  Variable_GetGlobal(g_LinkVariables[VAR_score].id, kArrayIndexWhole, &score, false, false);
  EXPECT_EQ(score.real, 15.0);
  ASSERT_NE(Script_GetMethodPrototype(), nullptr);
  EXPECT_STREQ(Script_GetMethodPrototype()->m_className, "[[Method]]");
}

TEST_F(CodeLinkTest, AGlobalScriptThatEndsTheGameStopsTheRest) {
  Load({1, 6, 2});
  // Still true: ending the game during the global scripts is not a failure of the preparation.
  ASSERT_TRUE(Script_Prepare());
  EXPECT_EQ(g_linkCalls, (std::vector<std::string>{"first", "ender"}));
}

TEST_F(CodeLinkTest, RowsWithoutCodeRunAStubThatSaysSo) {
  Load({});
  ASSERT_TRUE(Script_Prepare());
  // Row 5 has no function; code index 7 lies past the compiled table.
  CScript* extra = Script_Get(4);
  ASSERT_NE(extra, nullptr);
  ASSERT_NE(extra->m_row, nullptr);
  EXPECT_STREQ(extra->m_row->name, "kwl_Script_extra");
  EXPECT_TRUE(ScriptRow_IsStub(extra->m_row));
  EXPECT_EQ(CompiledCode_GetRow(7), extra->m_row);  // made once per load
  RValue result;
  // Preset to 3, so the undefined result checked below can only have been written by the stub.
  RValue_SetReal(&result, 3);
  EXPECT_TRUE(Script_Perform(100004, nullptr, nullptr, 0, &result, nullptr));
  EXPECT_TRUE(Script_Perform(100003, nullptr, nullptr, 0, &result, nullptr));
  EXPECT_TRUE(Script_Perform(100003, nullptr, nullptr, 0, &result, nullptr));
  EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);
  EXPECT_NE(g_linkLog.find("Compiled code missing: kwl_Script_extra\n"), std::string::npos) << g_linkLog;
  const std::string missing = "Compiled code missing: kwl_Script_missing\n";
  // Equal first and last positions mean at most one message, but they are also equal when there is
  // none, so the next line checks that it is there.
  EXPECT_EQ(g_linkLog.find(missing), g_linkLog.rfind(missing)) << "once per row";
  EXPECT_NE(g_linkLog.find(missing), std::string::npos);
  // A unit for that index is a script unit bound to the same stub row.
  CCode unit(7, 0);
  EXPECT_EQ(unit.m_isScript, 1);
  EXPECT_EQ(unit.m_row, extra->m_row);
  // A negative index gives no row at all, whereas 7, past the table, gives a stub.
  EXPECT_EQ(CompiledCode_GetRow(-1), nullptr);
}

TEST_F(CodeLinkTest, AMethodOfARowWithoutCodeNamesThatRow) {
  Load({1});
  ASSERT_TRUE(Script_Prepare());
  // Both scripts run the one stub; called through method values made for their
  // function indices, each is named (once).
  for (int32_t id : {100003, 100004, 100003}) {
    RValue method, result;
    Method_CreateForIndex(&method, id);
    ASSERT_TRUE(Method_IsMethod(&method)) << id;
    RValue_SetUndefined(&result);
    EXPECT_EQ(Method_Call(nullptr, nullptr, &result, &method, 0, nullptr), 0);
  }
  const std::string missing = "Compiled code missing: kwl_Script_missing\n";
  const std::string extra = "Compiled code missing: kwl_Script_extra\n";
  EXPECT_NE(g_linkLog.find(missing), std::string::npos) << g_linkLog;
  EXPECT_EQ(g_linkLog.find(missing), g_linkLog.rfind(missing)) << g_linkLog;
  EXPECT_NE(g_linkLog.find(extra), std::string::npos) << g_linkLog;
  // The global script ran during Script_Prepare, so its name in a message would mean the stub had
  // reported an earlier call's row.
  EXPECT_EQ(g_linkLog.find("code missing: kwl_GlobalScript_first"), std::string::npos) << g_linkLog;
}

TEST_F(CodeLinkTest, ScriptPerformRunsScriptsAndBuiltinsAndRestoresTheArguments) {
  Load({});
  ASSERT_TRUE(Script_Prepare());
  RValue outer[1];
  RValue_SetReal(&outer[0], 99);
  // A marker block stands in for a caller's arguments; the loop at the end checks that it is
  // current again, which also covers the successful calls before it.
  g_CurrentArguments = ArgumentBlock{outer, 1};

  RValue args[2];
  RValue_SetReal(&args[0], 2);
  RValue_SetReal(&args[1], 40);
  RValue result;
  RValue_SetUndefined(&result);
  g_CommandLine.trace = true;
  EXPECT_TRUE(Script_Perform(100000, nullptr, nullptr, 2, &result, args));
  g_CommandLine.trace = false;
  EXPECT_EQ(result.real, 42.0);
  EXPECT_NE(g_linkLog.find("script call = kwl_Script_add\n"), std::string::npos);

  const int32_t twice = Function_FindBuiltin("link_test_twice");
  // A count of 1 is passed although args holds two values, so the builtin doubles just the first:
  // 2 * 2 = 4.
  EXPECT_TRUE(Script_Perform(twice, nullptr, nullptr, 1, &result, args));
  EXPECT_EQ(result.real, 4.0);
  EXPECT_EQ(g_linkCalls.back(), "twice argc 1 current link_test_twice");

  ScriptArgumentRecord record{2, args};
  EXPECT_TRUE(Script_PerformArgs(100000, nullptr, nullptr, 2, &result, &record));
  EXPECT_EQ(result.real, 42.0);

  // Nothing to run: false, and the argument block is the one from before.
  for (int32_t index : {99999, 100001, 100006, 100000 + 1000, -5, 500001}) {
    EXPECT_FALSE(Script_Perform(index, nullptr, nullptr, 2, &result, args)) << index;
    EXPECT_EQ(g_CurrentArguments.values, outer) << index;
    EXPECT_EQ(g_CurrentArguments.count, 1) << index;
  }
  // The block points at the local array outer, so it is cleared before that goes out of scope and
  // teardown runs.
  g_CurrentArguments = ArgumentBlock{nullptr, 0};
}

// A script id a script gave (a layer's or camera's script, a time-line moment)
// may land on a builtin: it is called as every builtin call is, with the
// arguments it declares, though no values came with the id.
TEST_F(CodeLinkTest, ABuiltinReachedByIdGetsTheArgumentsItDeclares) {
  const int32_t reads = Function_FindBuiltin("link_test_reads_first");
  RValue result;
  RValue_SetUndefined(&result);
  // Count 0 and a null array: the call has to supply one undefined value itself, because the
  // builtin was registered with one argument.
  EXPECT_TRUE(Script_Perform(reads, nullptr, nullptr, 0, &result, nullptr));
  ASSERT_FALSE(g_linkCalls.empty());
  EXPECT_EQ(g_linkCalls.back(), "first argument undefined");
}

TEST_F(CodeLinkTest, LookupsByFunctionAndCodeIndexCacheMissesToo) {
  Load({});
  ASSERT_TRUE(Script_Prepare());
  EXPECT_EQ(Script_FindByFunction(reinterpret_cast<CompiledFn>(&kwl_Script_Point)), Script_Get(2));
  // Scripts 0 and 5 share this function. The lookup gives the lower index, unlike Script_FindId,
  // where the higher one wins.
  EXPECT_EQ(Script_FindByFunction(reinterpret_cast<CompiledFn>(&kwl_Script_add)), Script_Get(0));
  EXPECT_EQ(Script_FindByFunction(reinterpret_cast<CompiledFn>(&kwl_Object_obj_a_Step_0)), nullptr);
  // Asked again on purpose: the second answer may come from the cache, and a remembered miss must
  // still be nullptr.
  EXPECT_EQ(Script_FindByFunction(reinterpret_cast<CompiledFn>(&kwl_Object_obj_a_Step_0)), nullptr);
  // No script carries a bytecode unit here.
  EXPECT_EQ(Script_FindByCodeIndex(0), nullptr);
}

TEST_F(CodeLinkTest, AReloadEmptiesTheTablesFirst) {
  Load({});
  Load({});
  // The second load reports the 6 entries left by the first, then builds the table anew, so the
  // count stays 6 and does not become 12.
  EXPECT_NE(g_linkLog.find("Script_Init called with Script_Main_number 6\n"), std::string::npos) << g_linkLog;
  EXPECT_EQ(Script_GetCount(), 6);
  Script_Free();
  EXPECT_NE(g_linkLog.find("Script_Free called with 6 and global 0\n"), std::string::npos);
  EXPECT_EQ(Script_GetCount(), 0);
  // After the free, a formerly valid index gives the placeholder name.
  EXPECT_STREQ(Script_GetName(0), "<undefined>");
}

// A modulus of 0 or less returns the value unchanged. Otherwise the result is at least 0 and below
// the modulus: 10 mod 10 is 0, and -25 mod 10 leaves -5, which is raised by 10 to 5.
TEST(MathFModPositive, Table) {
  const struct {
    float value, modulus, expected;
  } cases[] = {
      {5, 0, 5}, {-5, -1, -5}, {3, 10, 3}, {0, 10, 0}, {10, 10, 0}, {-1, 10, 9}, {25, 10, 5}, {-25, 10, 5}, {-0.5f, 360, 359.5f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(Math_FModPositive(c.value, c.modulus), c.expected) << c.value << " mod " << c.modulus;
  }
}

}  // namespace
