// Damaged bytecode: whatever the words say, the interpreter refuses a unit that
// could leave its code, its stack or its types, with a runtime error naming the
// fault, before any of it runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vm_test_support.h"

using namespace script_test;
using namespace vm_test;

namespace {

void VmtTake(RValue&, CInstance*, CInstance*, int, RValue*) {}

class VMVerify : public ::testing::Test {
 protected:
  void SetUp() override {
    EnableRaising();
    RegisterBuiltins();
    if (Function_FindBuiltin("vmt_take") < 0) Function_Add("vmt_take", VmtTake, 1, false);
    m_self = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  }
  QkObjectBase* m_self = nullptr;
};

std::string Repeat(const std::string& line, int n) {
  std::string text;
  for (int k = 0; k < n; ++k) text += line;
  return text;
}

TEST_F(VMVerify, DamagedBytecodeTable) {
  const struct {
    const char* what;
    std::string code;
    const char* fault;
  } cases[] = {
      {"a branch past the end", ".word 0xB6000010", "jump outside the unit or into an operand at [00000000]"},
      {"a branch before the start", ".word 0xB67FFFF0", "jump outside the unit or into an operand at [00000000]"},
      {"an empty stack popped", "popz.v", "stack underflow (popz) at [00000000]"},
      {"an opcode that does not exist", ".word 0x00000000", "unknown opcode 00 at [00000000]"},
      {"an operand cut off by the end", ".word 0xC0000000", "instruction runs past the end at [00000000]"},
      {"an item of the wrong type", "push.d 1\nconv.v.d\nret.d", "stack item of the wrong type (conversion) at [0000000c]"},
      {"a string read as a number", "push.d 1\nconv.d.s\nneg.v\nret.v", "stack item of the wrong type (operand) at [00000010]"},
      {"stacks that differ where paths meet", "push.b true\nbt join\npush.d 1\njoin:\nexit.e",
       "paths meet with different stacks at [00000018]"},
      {"a return over other items", "push.d 1\npush.d 2\nconv.d.v\nret.v", "return leaves items on the stack at [0000001c]"},
      {"a push without its operand", ".word 0x80000000", "push without its operand at [00000000]"},
      {"a call with a number argument", "push.d 1\ncall.i vmt_take 1\nret.v", "call argument that is not a value at [0000000c]"},
      {"a with end without its record", "popenv again\nagain:\nexit.e", "end of a with block without its record at [00000000]"},
      {"try positions that are not constants", "push.v self.vmt_c\npush.v self.vmt_f\ncall.i @@try_hook@@ 2\npopz.v\nexit.e",
       "try statement whose positions are not constants at [00000010]"},
  };
  for (const auto& c : cases) {
    Unit unit = Assemble(c.code);
    ASSERT_NE(unit, nullptr) << c.what;
    EXPECT_EQ(ErrorRunning(unit.get(), m_self), std::string("Bytecode of test_unit cannot run: ") + c.fault) << c.what;
  }
}

TEST_F(VMVerify, RefusalsThatDependOnTheLayout) {
  // push.d is 12 bytes: offset 4 lies inside its operand.
  const std::string intoOperand = "push.d 1\n.word 0xB67FFFFE\nexit.e";
  Unit branch = Assemble(intoOperand);
  EXPECT_EQ(ErrorRunning(branch.get(), m_self),
            "Bytecode of test_unit cannot run: jump outside the unit or into an operand at [0000000c]");
  // An unknown comparison kind (0) in a set instruction.
  Unit compare = Assemble("push.d 1\npush.d 2\n.word 0x15000000\nconv.b.v\nret.v");
  EXPECT_EQ(ErrorRunning(compare.get(), m_self), "Bytecode of test_unit cannot run: unknown comparison at [00000018]");
  // More than a function's stack may hold.
  Unit deep = Assemble(Repeat("push.b.v builtin.undefined\n", 4200));
  EXPECT_EQ(ErrorRunning(deep.get(), m_self).substr(0, 48), "Bytecode of test_unit cannot run: stack overflow");
}

TEST_F(VMVerify, NothingRunsBeforeTheWholeUnitIsChecked) {
  // The store comes first, the fault later: the store must not happen.
  Unit unit = Assemble("push.d 1\nconv.d.v\npop.v.v self.vmt_early\n.word 0x00000000");
  EXPECT_NE(ErrorRunning(unit.get(), m_self), "");
  EXPECT_EQ(m_self->FindSlot(Variable_GetOrAddId("vmt_early")), nullptr);
  // Refused once, refused again (the record of the refusal does not make it pass).
  EXPECT_NE(ErrorRunning(unit.get(), m_self), "");
}

TEST_F(VMVerify, AnInstanceTypeFromTheStackCannotNameStackTargets) {
  // -9 would need a target item the verifier never saw: refused at run time.
  Unit unit = Assemble("push.i -9\npush.v stack.vmt_t\nret.v");
  const std::string error = ErrorRunning(unit.get(), m_self);
  EXPECT_EQ(error.rfind("Push :: Execution Error - Variable Get -9.vmt_t(", 0), 0u) << error;
}

}  // namespace
