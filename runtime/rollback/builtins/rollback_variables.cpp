// The read-only rollback variables: the game's frame, the confirmed frame, the
// latest script event and its struct, whether the game runs, the API server.
#include "runtime/builtins/builtin_support.h"
#include "runtime/rollback/glue/glue_state.h"
#include "runtime/rollback/glue/rollback_game.h"
#include "runtime/rollback/glue/rollback_session.h"
#include "runtime/rollback/rollback_flags.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/string_helpers.h"

namespace {

using Rollback::g_Glue;

bool GetCurrentFrame(CInstance*, int32_t, RValue* out) {
  Result_SetInt64(*out, g_Glue.currentFrame);
  return true;
}

// Without a session the script reads -1, a value no real frame has, while rollback_current_frame
// reads 0 after a reset.
bool GetConfirmedFrame(CInstance*, int32_t, RValue* out) {
  Result_SetInt64(*out, g_Glue.session != nullptr ? g_Glue.session->GetConfirmedFrame() : -1);
  return true;
}

bool GetEventId(CInstance*, int32_t, RValue* out) {
  Result_SetInt64(*out, g_Glue.eventId);
  return true;
}

// The struct pointer starts as null and Rollback_ResetGameState sets it back to null, so a script
// can read this with no event behind it.
bool GetEventParam(CInstance*, int32_t, RValue* out) {
  Result_SetObject(*out, g_Glue.eventParam);
  return true;
}

bool GetRunning(CInstance*, int32_t, RValue* out) {
  Result_SetBool(*out, g_Glue.running);
  return true;
}

bool GetApiServer(CInstance*, int32_t, RValue* out) {
  std::string host = Rollback::Rollback_GetCommandLineValue("api_env");
  if (host.empty()) host = g_Glue.apiHost;
  RValue_SetString(out, ("https://" + host).c_str());
  return true;
}

}  // namespace

// A getter above is out of a script's reach until it has a row here.
void Rollback_RegisterVariables() {
  BuiltinVariable_Add("rollback_current_frame", GetCurrentFrame, nullptr, false);
  BuiltinVariable_Add("rollback_confirmed_frame", GetConfirmedFrame, nullptr, false);
  BuiltinVariable_Add("rollback_event_id", GetEventId, nullptr, false);
  BuiltinVariable_Add("rollback_event_param", GetEventParam, nullptr, false);
  BuiltinVariable_Add("rollback_game_running", GetRunning, nullptr, false);
  BuiltinVariable_Add("rollback_api_server", GetApiServer, nullptr, false);
}
