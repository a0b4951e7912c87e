// Pushes and pops of self's members named in the instruction: whatever the
// member holds (numbers, strings, arrays, undefined, nothing, an instance
// builtin), the normal loop gives the same value, error and member state as the
// debug loop, which runs every instruction through the general handlers.
#include <gtest/gtest.h>

#include <string>

#include "runtime/script/code_call.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/array_access.h"
#include "runtime/value/struct.h"
#include "value/instance_fixture.h"
#include "vm_test_support.h"

// Runs short bytecode snippets twice on equal objects, once with the debugger attached and once
// without, and compares the results as text. Outcome builds self, assembles and runs the snippet,
// then flattens the value, the error and a struct's members into one string, so one comparison
// covers them all. The debugger state and g_RollbackManagedChecks are global, so TearDown resets
// both for the next test.
extern bool g_RollbackManagedChecks;

using namespace script_test;
using namespace vm_test;

namespace {

// The kind leads the text, so a real 1 and a bool 1 stay different. std::to_string prints six
// decimals: 3.5 becomes "real 3.500000". An array is described by its length alone, with -1 for a
// null array pointer.
std::string DescribeMemberValue(const RValue& v) {
  switch (RValue_Kind(&v)) {
    case VALUE_REAL:
      return "real " + std::to_string(v.real);
    case VALUE_INT64:
      return "int64 " + std::to_string(v.i64);
    case VALUE_BOOL:
      return "bool " + std::to_string(v.real);
    case VALUE_STRING:
      return std::string("string ") + (v.str != nullptr ? v.str->text : "");
    case VALUE_ARRAY:
      return "array " + std::to_string(v.arr != nullptr ? v.arr->length : -1);
    case VALUE_UNDEFINED:
      return "undefined";
    case VALUE_UNSET:
      return "unset";
    default:
      return "kind " + std::to_string(RValue_Kind(&v));
  }
}

class VMSelfMembers : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    EnableRaising();
    RegisterBuiltins();
    // Created only when none exists, so an object left by an earlier test is reused.
    if (g_GlobalObject == nullptr) Variable_CreateGlobalObject(64);
  }
  void TearDown() override {
    VM_SetDebuggerAttached(false);
    g_RollbackManagedChecks = false;
    InstanceFixture::TearDown();
  }

  // A struct with a real, a string, an int64, a bool, an undefined and an array member.
  QkObjectBase* MakeStruct() {
    QkObjectBase* s = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Struct_Init(s);
    RValue v;
    RValue_SetReal(&v, 2.5);
    Set(s, "vsm_real", &v);
    RValue_SetString(&v, "text");
    Set(s, "vsm_text", &v);
    // Releases the string before the raw field writes below overwrite its pointer.
    RValue_Free(&v);
    // 2^40 needs more than 32 bits; a path that cut it to an int32 would show 0 instead of
    // 1099511627776.
    v.i64 = 1ll << 40;
    v.flags = 0;
    v.kind = VALUE_INT64;
    Set(s, "vsm_long", &v);
    // A bool keeps its number in the real field; flags is still 0 from the int64 above.
    v.real = 1;
    v.kind = VALUE_BOOL;
    Set(s, "vsm_bool", &v);
    RValue_SetUndefined(&v);
    Set(s, "vsm_undef", &v);
    RValue a;
    RValue_SetUndefined(&a);
    RValue one;
    RValue_SetReal(&one, 1);
    // Writing index 2 into an undefined value makes an array of length 3, which the "value array
    // 3" case expects.
    RValue_SetIndexed(&a, &one, nullptr, 2);
    Set(s, "vsm_array", &a);
    RValue_Free(&a);
    return s;
  }
  static void Set(QkObjectBase* o, const char* name, RValue* v) {
    Variable_SetOnObject(o, Variable_GetOrAddId(name), INT_MIN, v);
  }
  static std::string Member(QkObjectBase* o, const char* name) {
    const RValue* slot = o->FindSlot(Variable_GetOrAddId(name));
    return slot == nullptr ? "missing" : DescribeMemberValue(*slot);
  }

  // The value, error and the named members after running `code` on a fresh self.
  std::string Outcome(const std::string& code, bool debugLoop, bool instanceSelf) {
    // Snippets write to self, so each run needs a new one, or the second loop would start from the
    // first loop's changes. The instance starts with x at 7, hence 8 after the builtin case adds
    // 1.
    QkObjectBase* self = instanceSelf ? reinterpret_cast<QkObjectBase*>(Make(0, 7, 8)) : MakeStruct();
    Unit unit = Assemble(code);
    VM_SetDebuggerAttached(debugLoop);
    std::string value;
    // The value is assigned only if the run returns. After a runtime error it stays empty, giving
    // "value ; error Push ::" and so on.
    const std::string error = ErrorOf([&] {
      RValue r = RunUnit(unit.get(), self, self);
      value = DescribeMemberValue(r);
      RValue_Free(&r);
    });
    VM_SetDebuggerAttached(false);
    std::string out = "value " + value + "; error " + error;
    if (!instanceSelf) {
      // MakeStruct leaves out vsm_new, so it reads "missing" unless the snippet created it.
      for (const char* m : {"vsm_real", "vsm_text", "vsm_long", "vsm_bool", "vsm_undef", "vsm_array", "vsm_new"}) {
        out += std::string("; ") + m + " " + Member(self, m);
      }
    }
    return out;
  }
};

TEST_F(VMSelfMembers, TheNormalLoopAgreesWithTheGeneralHandlers) {
  AddFamily();
  const struct {
    const char* what;
    std::string code;
    bool instanceSelf;
    const char* value;  // expected start of the outcome
  } cases[] = {
      {"a real read and written",
       "push.v self.vsm_real\npush.d 1\nadd.d.v\npop.v.v self.vsm_real\npush.v self.vsm_real\nret.v", false,
       "value real 3.500000; error "},
      {"a double popped", "push.d 4\npop.v.d self.vsm_real\npush.v self.vsm_real\nret.v", false, "value real 4.0"},
      {"a string read", "push.v self.vsm_text\nret.v", false, "value string text"},
      {"a string over a real", "push.v self.vsm_text\npop.v.v self.vsm_real\npush.v self.vsm_real\nret.v", false,
       "value string text"},
      {"a real over a string", "push.d 6\npop.v.d self.vsm_text\npush.v self.vsm_real\npop.v.v self.vsm_text\n"
                               "push.v self.vsm_text\nret.v",
       false, "value real 2.5"},
      {"an int64 and a bool copied", "push.v self.vsm_long\npop.v.v self.vsm_bool\npush.v self.vsm_bool\nret.v", false,
       "value int64 1099511627776"},
      {"an undefined member read", "push.v self.vsm_undef\nret.v", false, "value undefined"},
      {"an array member read", "push.v self.vsm_array\nret.v", false, "value array 3"},
      {"a missing member read", "push.v self.vsm_missing\nret.v", false,
       "value ; error Push :: Execution Error - Variable Get"},
      {"a missing member written", "push.d 9\npop.v.d self.vsm_new\npush.v self.vsm_new\nret.v", false,
       "value real 9.0"},
      {"an instance builtin", "push.v self.x\npush.d 1\nadd.d.v\npop.v.v self.x\npush.v self.x\nret.v", true,
       "value real 8.0"},
      {"an instance member", "push.d 3\npop.v.d self.vsm_real\npush.v self.vsm_real\nret.v", true, "value real 3.0"},
  };
  for (const auto& c : cases) {
    for (bool managed : {false, true}) {
      // Set before both runs, so the two loops are compared under the same setting.
      g_RollbackManagedChecks = managed;
      const std::string general = Outcome(c.code, true, c.instanceSelf);
      const std::string normal = Outcome(c.code, false, c.instanceSelf);
      EXPECT_EQ(normal, general) << c.what << (managed ? ", managed checks on" : "");
      // Searching from position 0 makes this a prefix test: "value real 4.0" matches "value real
      // 4.000000; error ". It also catches both loops agreeing on a wrong value.
      EXPECT_EQ(normal.rfind(c.value, 0), 0u) << c.what << ": " << normal;
    }
  }
}

}  // namespace
