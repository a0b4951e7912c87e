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
#include "runtime/value/struct.h"
#include "script_test_support.h"
#include "tools/builder/builder.h"
#include "vm_test_support.h"

using namespace script_test;

namespace {

// The compiled side: the link names two globals of its own (so the variable ids
// start afresh after VARI gave them), and one script, twice(x) = 2 * inc(x),
// where inc is an interpreted script it calls by function index.
VariableRef g_Variables[] = {{"vml_first", -1}, {"vml_second", -1}, {nullptr, -1}};
FunctionRef g_Functions[] = {{nullptr, -1}};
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
const CompiledCodeModule kModule = {nullptr, 0, 2, 2, 1, g_Variables, g_Functions, g_Table, &g_Head};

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
  void TearDown() override {
    Script_Free();
    Room_Free();
    Struct_ResetPrototypes();
    Code_FreeTable();
    GameData_ForgetTables();
    GameData_SetLink(nullptr);
    GameHeader_Free();
    CompiledCode_SetModule(nullptr);
    CallStack_SetHead(nullptr);
  }

  void Load(orvbuild::GameFileBuilder& b) {
    b.add_room(0, "room_a", 64, 64);
    m_file = b.build();
    CompiledCode_InitLink(&m_link);
    GameData_SetLink(&m_link);
    ASSERT_TRUE(LoadGameData_PreScan(m_file.data(), m_file.size()));
    ASSERT_TRUE(LoadGameData_ProcessChunks(m_file.data(), m_file.size()));
    ASSERT_TRUE(Script_Prepare());
  }

  RValue Perform(int32_t script, std::vector<RValue> args) {
    RValue result;
    RValue_SetUndefined(&result);
    QkObjectBase* self = Struct_New();
    EXPECT_TRUE(Script_Perform(100000 + script, reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(self),
                               int(args.size()), &result, args.data()));
    return result;
  }

  std::vector<uint8_t> m_file;
  CompiledCodeLink m_link;
};

TEST_F(VMLoad, InterpretedAndCompiledScriptsCallEachOther) {
  orvbuild::GameFileBuilder b;
  b.add_code("kwl_Script_twice");
  // main(x) = twice(x) + 1; inc(x) = x + 1
  b.add_bytecode("interp_main", ".args 1\npush.v arg.argument0\ncall.i kwl_Script_twice 1\npush.d 1\nconv.d.v\nadd.v.v\nret.v");
  b.add_bytecode("interp_inc", ".args 1\npush.v arg.argument0\npush.d 1\nconv.d.v\nadd.v.v\nret.v");
  b.add_script(0, "kwl_Script_twice", 0);
  b.add_script(1, "interp_main", 1);
  b.add_script(2, "interp_inc", 2);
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
  orvbuild::GameFileBuilder b;
  b.add_code("kwl_Script_twice");
  // Stores on self; then reads the message of a runtime error it catches: the
  // error struct's members are named at run time, the code's at load.
  b.add_bytecode("interp_store", ".locals 1\npush.d 3\nconv.d.v\npop.v.v self.vml_field\n"
                                 "try handler -1\npush.i 1\npush.i 0\ndiv.i.i\npopz.i\nuntry\nexit.e\n"
                                 "handler:\ncatch local.vml_e\nuntry\npush.v local.vml_e\npush.v stacktop.message\nret.v");
  b.add_script(0, "kwl_Script_twice", 0);
  b.add_script(1, "interp_store", 1);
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
  orvbuild::GameFileBuilder b;
  b.add_code("kwl_Script_twice");
  b.add_bytecode("interp_ref", ".args 1\npush.d 4\nconv.d.v\npush.i -1\nconv.i.v\npushref script interp_inc\ncall.v 1\nret.v");
  b.add_bytecode("interp_inc", ".args 1\npush.v arg.argument0\npush.d 1\nconv.d.v\nadd.v.v\nret.v");
  b.add_script(0, "kwl_Script_twice", 0);
  b.add_script(1, "interp_ref", 1);
  b.add_script(2, "interp_inc", 2);
  Load(b);
  RValue r = Perform(1, {});
  EXPECT_EQ(r.real, 5);
}

TEST_F(VMLoad, StringsComeFromTheStringTable) {
  orvbuild::GameFileBuilder b;
  b.add_code("kwl_Script_twice");
  b.add_bytecode("interp_text", "push.s \"hello \"\npush.s \"world\"\nadd.s.s\nconv.s.v\nret.v");
  b.add_script(0, "kwl_Script_twice", 0);
  b.add_script(1, "interp_text", 1);
  Load(b);
  RValue r = Perform(1, {});
  ASSERT_EQ(RValue_Kind(&r), VALUE_STRING);
  EXPECT_STREQ(r.str->text, "hello world");
  RValue_Free(&r);
}

}  // namespace
