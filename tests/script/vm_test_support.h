// Interpreted code for the interpreter tests, assembled from text and resolved
// against the runtime's own tables (variables by name, functions by name or
// #index), without a data file.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "runtime/platform/memory_manager.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/exception.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/variable_ids.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/script/vm_interpreter.h"
#include "runtime/script/vm_try.h"
#include "script_test_support.h"
#include "tools/builder/bytecode_assembler.h"

namespace vm_test {

struct UnitDeleter {
  void operator()(CCode* code) const { delete code; }
};
using Unit = std::unique_ptr<CCode, UnitDeleter>;

// The builtins interpreted code needs (try statements, throw), once.
inline void RegisterBuiltins() {
  if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
  if (Function_FindBuiltin("exception_unhandled_handler") < 0) Exception_RegisterBuiltins();
  if (Function_FindBuiltin("@@try_hook@@") < 0) VMTry_RegisterBuiltins();
}

// A code unit running the bytecode of `text`; null (and a test failure) when it
// does not assemble.
inline Unit Assemble(const std::string& text, const char* name = "test_unit") {
  orvbuild::Assembly a;
  std::string error;
  if (!orvbuild::AssembleBytecode(text, &a, &error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  orvbuild::ResolveBytecode(
      &a, [](const std::string& n) { return Variable_GetOrAddId(n.c_str()); },
      [](const std::string& n) {
        int32_t index = -1;
        Function_Find(n.c_str(), &index);
        return index;
      },
      [](const std::string&) { return -1; });
  auto* code = static_cast<uint8_t*>(MemoryManager::Alloc(a.code.size() + 4, __FILE__, __LINE__, true));
  std::memcpy(code, a.code.data(), a.code.size());
  auto* buffer = new VMBuffer(code, int32_t(a.code.size()), a.locals, (a.args & 0x1FFF) | (a.flags & 7) << 13);
  return Unit(Code_NewBytecodeUnit(name, buffer, 0));
}

// Runs a unit with self and other; the value it leaves (undefined when none).
inline RValue RunUnit(CCode* unit, QkObjectBase* self = nullptr, QkObjectBase* other = nullptr, int argc = 0,
                  RValue* args = nullptr) {
  RValue result;
  RValue_SetUndefined(&result);
  VM_Execute(unit, reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(other), &result, nullptr, argc,
             args);
  return result;
}

// The message of the runtime error running the unit raises, or "".
inline std::string ErrorRunning(CCode* unit, QkObjectBase* self = nullptr) {
  return script_test::ErrorOf([&] {
    RValue r = RunUnit(unit, self);
    RValue_Free(&r);
  });
}

inline double RealOf(const RValue& v) { return v.real; }

}  // namespace vm_test
