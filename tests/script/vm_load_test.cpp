// Bytecode from a data file: units without a compiled row run as bytecode, with
// the variable and function references the load patched in; interpreted and
// compiled scripts call each other; variable ids survive the compiled link's
// fresh start of the variable ids.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "runtime/boot/chunk_dispatch.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/run/room.h"
#include "runtime/script/call_stack.h"
#include "runtime/script/code_call.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/code_link.h"
#include "runtime/script/script_table.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/vm_opcodes.h"
#include "runtime/value/string_parse.h"
#include "runtime/value/struct.h"
#include "script_test_support.h"
#include "support/bytecode_game.h"
#include "support/loaded_game.h"
#include "tools/builder/builder.h"
#include "vm_test_support.h"

using namespace script_test;

namespace {

// The compiled side: the link names two globals of its own (so the variable ids
// start afresh after VARI gave them), and one script, twice(x) = 2 * inc(x),
// where inc is an interpreted script it calls by function index.
VariableRef g_Variables[] = {{"vml_first", -1}, {"vml_second", -1}, {nullptr, -1}};
FunctionRef* g_Functions[] = {nullptr};
VariableRef* g_VariableList[] = {&g_Variables[0], &g_Variables[1], nullptr};
ScriptRef g_RefTwice{"kwl_Script_twice", 100000};

RValue* kwl_Script_twice(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  CompiledFrameScope frame("kwl_Script_twice", 1);
  KwlValue inc(double(100000 + 2));  // script 2: interp_inc
  KwlValue once;
  Kwl_CallMethod(self, other, &once, &inc, Kwl_Arg(argc, args, 0));
  RValue_Free(result);
  RValue_SetReal(result, 2 * once.real);
  return result;
}

ScriptTableRow g_Table[] = {KwlRow("kwl_Script_twice", kwl_Script_twice, &g_RefTwice)};
CompiledFrame* g_Head = nullptr;
const CompiledCodeModule kModule = {nullptr, 0, 2, 2, 1, g_VariableList, g_Functions, g_Table, &g_Head};

class VMLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    EnableRaising();
    vm_test::RegisterBuiltins();
    g_CommandLine.headless = true;
    g_CommandLine.codeExecution = true;
    g_Variables[0].id = g_Variables[1].id = -1;
    CompiledCode_SetModule(&kModule);
  }
  void TearDown() override { m_game.UnloadScripts(); }

  void Load(orvbuild::GameFileBuilder& b) {
    b.add_room(0, "room_a", 64, 64);
    ASSERT_TRUE(m_game.Load(b.build()));
    ASSERT_TRUE(Script_Prepare());
  }
  // Script 0 the compiled twice, then the bytecode units as scripts 1, 2, ...
  static orvbuild::GameFileBuilder TwiceAnd(std::initializer_list<testsupport::BytecodeUnit> units) {
    return testsupport::CompiledAndBytecodeGame("kwl_Script_twice", units);
  }

  RValue Perform(int32_t script, std::vector<RValue> args) {
    RValue result;
    RValue_SetUndefined(&result);
    QkObjectBase* self = Struct_New();
    EXPECT_TRUE(Script_Perform(100000 + script, reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(self),
                               int(args.size()), &result, args.data()));
    return result;
  }

  LoadedGame m_game;
};

// inc(x) = x + 1
constexpr const char* kIncAssembly = ".args 1\npush.v arg.argument0\npush.d 1\nconv.d.v\nadd.v.v\nret.v";

TEST_F(VMLoad, InterpretedAndCompiledScriptsCallEachOther) {
  // main(x) = twice(x) + 1
  orvbuild::GameFileBuilder b = TwiceAnd({
      {"interp_main", ".args 1\npush.v arg.argument0\ncall.i kwl_Script_twice 1\npush.d 1\nconv.d.v\nadd.v.v\nret.v"},
      {"interp_inc", kIncAssembly},
  });
  Load(b);
  ASSERT_NE(Script_Get(1)->m_code, nullptr);
  EXPECT_EQ(Script_Get(1)->m_row, nullptr);
  EXPECT_EQ(Script_Get(0)->m_row, &g_Table[0]);
  RValue r = Perform(1, {Real(5)});
  EXPECT_EQ(r.real, 13);  // 2 * (5 + 1) + 1
  // The interpreted script is a function value as well.
  int32_t index = -1;
  ASSERT_TRUE(Function_Find("interp_inc", &index));
  EXPECT_EQ(index, 100002);
  RValue number = Real(index);
  EXPECT_TRUE(Code_IsCallable(&number));
}

TEST_F(VMLoad, VariableIdsSurviveTheLinksFreshStart) {
  // Stores on self; then reads the message of a runtime error it catches: the
  // error struct's members are named at run time, the code's at load.
  orvbuild::GameFileBuilder b =
      TwiceAnd({{"interp_store", ".locals 1\npush.d 3\nconv.d.v\npop.v.v self.vml_field\n"
                                 "try handler -1\npush.i 1\npush.i 0\ndiv.i.i\npopz.i\nuntry\nexit.e\n"
                                 "handler:\ncatch local.vml_e\nuntry\npush.v local.vml_e\npush.v stacktop.message\nret.v"}});
  Load(b);
  // The link's own globals came first.
  EXPECT_EQ(Variable_FindId("vml_first"), 100000);
  QkObjectBase* self = Struct_New();
  RValue result;
  RValue_SetUndefined(&result);
  Script_Perform(100001, reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(self), 0, &result, nullptr);
  const RValue* field = self->FindSlot(Variable_FindId("vml_field"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->real, 3);
  ASSERT_EQ(RValue_Kind(&result), VALUE_STRING);
  EXPECT_STREQ(result.str->text, "DoDiv :: Divide by zero");
  RValue_Free(&result);
}

TEST_F(VMLoad, PushrefOfAFunctionIsAScriptReference) {
  orvbuild::GameFileBuilder b = TwiceAnd({
      {"interp_ref", ".args 1\npush.d 4\nconv.d.v\npush.i -1\nconv.i.v\npushref script interp_inc\ncall.v 1\nret.v"},
      {"interp_inc", kIncAssembly},
  });
  Load(b);
  RValue r = Perform(1, {});
  EXPECT_EQ(r.real, 5);
}

// A bytecode constructor chains its static struct to its parent's and makes it
// the prototype of what it builds; each static struct is named as its code.
TEST_F(VMLoad, StaticStructsOfInterpretedCodeChainToTheParentsOne) {
  if (Function_FindBuiltin("@@SetStatic@@") < 0) Struct_RegisterBuiltins();
  orvbuild::GameFileBuilder b = TwiceAnd({
      {"interp_parent", "exit.e"},
      {"interp_child", "push.i 100001\nconv.i.v\ncall.i @@CopyStatic@@ 1\npopz.v\n"
                       "push.i 0\nconv.i.v\ncall.i @@SetStatic@@ 1\npopz.v\nexit.e"},
  });
  Load(b);
  QkObjectBase* self = Struct_New();
  RValue result;
  RValue_SetUndefined(&result);
  Script_Perform(100002, reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(self), 0, &result, nullptr);
  QkObjectBase* child = Script_Get(2)->m_code->m_staticStruct;
  QkObjectBase* parent = Script_Get(1)->m_code->m_staticStruct;
  ASSERT_NE(child, nullptr);
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(self->m_prototype, child);
  EXPECT_EQ(child->m_prototype, parent);
  EXPECT_STREQ(child->m_className, "interp_child");
  EXPECT_STREQ(parent->m_className, "interp_parent");
  EXPECT_EQ(Script_Get(2)->m_staticStruct, child);
  EXPECT_EQ(Script_Get(1)->m_staticStruct, parent);
  RValue_Free(&result);
}

// The static initialisation's marker goes on the static struct that the
// script's method values and constructions use too.
TEST_F(VMLoad, SetstaticMarksTheScriptsOwnStaticStruct) {
  orvbuild::GameFileBuilder b = TwiceAnd({{"interp_statics", "isstaticok\nbt done\nsetstatic\ndone:\nexit.e"}});
  Load(b);
  RValue result = Perform(1, {});
  QkObjectBase* statics = Script_Get(1)->m_staticStruct;
  ASSERT_NE(statics, nullptr);
  EXPECT_EQ(statics, Script_Get(1)->m_code->m_staticStruct);
  EXPECT_STREQ(statics->m_className, "interp_statics");
  EXPECT_EQ(Code_GetStaticStruct(100001), statics);
  RValue_Free(&result);
}

// Option bit 31 lets text follow a number; each game load starts strict.
TEST_F(VMLoad, TheGamesOptionsDecideWhetherNumbersMustEndTheirText) {
  for (bool lenient : {true, false}) {
    orvbuild::GameFileBuilder b = TwiceAnd({});
    if (lenient) b.options().bits |= 1ull << 31;
    Load(b);
    double value = 0;
    EXPECT_EQ(String_ParseReal("12abc", &value), lenient);
    EXPECT_EQ(value, 12);
    TearDown();
    SetUp();
  }
}

TEST_F(VMLoad, StringsComeFromTheStringTable) {
  orvbuild::GameFileBuilder b =
      TwiceAnd({{"interp_text", "push.s \"hello \"\npush.s \"world\"\nadd.s.s\nconv.s.v\nret.v"}});
  Load(b);
  RValue r = Perform(1, {});
  ASSERT_EQ(RValue_Kind(&r), VALUE_STRING);
  EXPECT_STREQ(r.str->text, "hello world");
  RValue_Free(&r);
}

std::string g_traced;
void CaptureTrace(const char* text) { g_traced += text; }

// The script trace names a called script by its script name, not its code's.
TEST_F(VMLoad, TheTraceNamesTheScriptCalled) {
  orvbuild::GameFileBuilder b = TwiceAnd({
      {"interp_caller", "push.d 1\nconv.d.v\ncall.i scr_inc 1\nret.v", "scr_caller"},
      {"interp_inc", kIncAssembly, "scr_inc"},
  });
  Load(b);
  g_traced.clear();
  g_ConsoleLogHook = CaptureTrace;
  g_CommandLine.trace = true;
  RValue r = Perform(1, {});
  g_CommandLine.trace = false;
  g_ConsoleLogHook = nullptr;
  EXPECT_EQ(r.real, 2);
  EXPECT_EQ(g_traced, "script = interp_caller\nscript call = scr_inc\n");
}

}  // namespace
