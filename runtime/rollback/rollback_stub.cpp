// Stub of the rollback state and its variables until rollback multiplayer lands.
#include "runtime/rollback/rollback_stub.h"

#include "runtime/script/builtin_variables.h"

bool g_RollbackManagedChecks = false;
// Readers treat values above 0 as a ban on changing managed objects, so 0 leaves them writable.
int32_t g_RollbackReadOnly = 0;
bool g_RandomSeedReadOnly = false;
const char* g_RollbackReadOnlyReason = "No error";
int64_t g_RollbackCurrentFrame = 0;

namespace {

bool GetZero(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, 0.0);
  return true;
}

// Answers -1 rather than 0, so a script can tell the absent event from an event numbered 0.
bool GetNoFrame(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, -1.0);
  return true;
}

bool GetNoServer(CInstance*, int32_t, RValue* out) {
  RValue_SetUndefined(out);
  return true;
}

}  // namespace

// The null argument stands where a setter would go, and each getter ignores its instance and
// index, so scripts read the same constants at any time.
void Rollback_RegisterVariables() {
  BuiltinVariable_Add("rollback_current_frame", GetZero, nullptr, false);
  BuiltinVariable_Add("rollback_confirmed_frame", GetZero, nullptr, false);
  BuiltinVariable_Add("rollback_event_id", GetNoFrame, nullptr, false);
  BuiltinVariable_Add("rollback_event_param", GetNoServer, nullptr, false);
  BuiltinVariable_Add("rollback_game_running", GetZero, nullptr, false);
  BuiltinVariable_Add("rollback_api_server", GetNoServer, nullptr, false);
}
