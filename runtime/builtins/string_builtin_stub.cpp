#include "runtime/builtins/string_builtin_stub.h"

#include "runtime/platform/console.h"

// Stub: named by itself, since compiled formatting calls it without making it the
// current builtin.
void F_String(RValue& result, CInstance*, CInstance*, int, RValue*) {
  static bool s_reported = false;
  RValue_SetUndefined(&result);
  if (s_reported) return;
  s_reported = true;
  g_Console->Output("@@string@@ is not built yet\n");
}
