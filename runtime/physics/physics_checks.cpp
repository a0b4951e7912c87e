#include "runtime/physics/physics_checks.h"

#include "runtime/run/physics_assert.h"

namespace {

// Off at start-up: failed checks are silent until physics_debug turns them on.
PhysicsCheckHook g_hook = Run_PhysicsAssertionIgnored;

}  // namespace

void Physics_SetCheckHook(PhysicsCheckHook hook) { g_hook = hook != nullptr ? hook : Run_PhysicsAssertionIgnored; }

void Physics_SetDebug(bool enabled) {
  Physics_SetCheckHook(enabled ? Run_PhysicsAssertion : Run_PhysicsAssertionIgnored);
}

bool Physics_DebugEnabled() { return g_hook == Run_PhysicsAssertion; }

bool Physics_Check(bool ok, const wchar_t* text) {
  if (!ok) g_hook(text);
  return ok;
}
