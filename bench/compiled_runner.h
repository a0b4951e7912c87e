// The runner set-up every benchmark that runs compiled game code shares: code
// execution on, builtin variables registered, the module's script table in
// place, and frames run back to back instead of paced.
#pragma once

#include "runtime/platform/command_line.h"
#include "runtime/run/frame.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_link.h"

namespace bench {

inline void PrepareCompiledRunner(const CompiledCodeModule* module) {
  g_CommandLine.codeExecution = true;
  if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
  if (module != nullptr) CompiledCode_SetModule(module);
  g_RunTiming.pacingEnabled = false;
}

}  // namespace bench
