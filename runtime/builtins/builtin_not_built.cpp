// The guard body of a row given no function (tools/stub_report lists any).
#include <unordered_set>

#include "runtime/builtins/builtin_families.h"
#include "runtime/platform/console.h"
#include "runtime/script/function_registry.h"

namespace {
std::unordered_set<const void*> s_reported;
}  // namespace

void Builtin_NotBuilt(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetUndefined(&result);
  // Once per builtin: a game calls the same builtins every frame.
  if (!s_reported.insert(g_CurrentBuiltin).second) return;
  g_Console->Output("%s is not built yet\n", Function_GetName(g_CurrentBuiltin));
}

void Builtin_ResetNotBuiltReports() { s_reported.clear(); }
