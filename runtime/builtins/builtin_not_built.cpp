// The shared body of builtins not built yet, and their registration.
#include <unordered_set>

#include "runtime/builtins/builtin_family_stubs.h"
#include "runtime/platform/console.h"
#include "runtime/script/function_registry.h"

namespace {

std::unordered_set<const void*> s_reported;

// A name registered already keeps its first entry; the stub is reported, as
// the families' rows are.
void AddStub(const char* name) {
  if (!Function_AddIfNew(name, &Builtin_NotBuilt, -1)) {
    g_Console->Output("Builtin stub %s is registered already\n", name);
  }
}

}  // namespace

void Builtin_NotBuilt(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetUndefined(&result);
  // Once per builtin: a game calls the same builtins every frame.
  if (!s_reported.insert(g_CurrentBuiltin).second) return;
  g_Console->Output("%s is not built yet\n", Function_GetName(g_CurrentBuiltin));
}

void Builtin_ResetNotBuiltReports() { s_reported.clear(); }

void Builtin_AddStubs(const char* const* names) {
  for (; *names != nullptr; ++names) AddStub(*names);
}
