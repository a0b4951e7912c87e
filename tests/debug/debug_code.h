// Interpreted code for the debugger tests: units assembled from text with
// their line tables (the assembler's `.line` directives) and functions stored
// in global variables, run with the debugger attached.
#pragma once

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/platform/memory_manager.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/method_value.h"
#include "script/vm_test_support.h"

namespace debug_test {

// A unit whose line table is the assembly's; null (and a failure) when the
// text does not assemble.
inline vm_test::Unit LinedUnit(const std::string& text, const char* name) {
  vm_test::Unit unit = vm_test::Assemble(text, name);
  orvbuild::Assembly a;
  std::string error;
  if (unit == nullptr || !orvbuild::AssembleBytecode(text, &a, &error) || a.lines.empty()) return unit;
  const size_t bytes = a.lines.size() * 8;
  auto* table = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
  for (size_t k = 0; k < a.lines.size(); ++k) {
    std::memcpy(table + 8 * k, &a.lines[k].first, 4);
    std::memcpy(table + 8 * k + 4, &a.lines[k].second, 4);
  }
  unit->m_debugLines = new VMBuffer(table, int32_t(bytes), 0, 0, true);
  return unit;
}

// Stores a function value running the unit in the global variable `name`.
inline void StoreFunction(const char* name, CCode* unit) {
  RValue method;
  CScriptRef_CreateBytecode(&method, unit, nullptr);
  Variable_SetGlobal(Variable_GetOrAddId(name), INT_MIN, &method);
}

// A value call of the function in global `name` with no arguments, its result dropped.
inline std::string CallGlobal(const char* name) {
  return std::string("push.i -1\nconv.i.v\npush.v global.") + name + "\ncall.v 0\npopz.v\n";
}

inline std::string Num(double x) { return "push.d " + std::to_string(x) + "\nconv.d.v\n"; }

}  // namespace debug_test
