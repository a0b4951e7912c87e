// Test helper: the message of the script runtime error a call raises. Errors are
// raised as exceptions for the call (variable tables marked ready) and the
// previous mode is put back afterwards.
#pragma once

#include <functional>
#include <string>

#include "runtime/platform/thread.h"
#include "runtime/script/code_error.h"
#include "runtime/script/exception.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/qk_object.h"

// "" when the call raises nothing.
inline std::string RaisedErrorOf(const std::function<void()>& call) {
  const bool ready = Code_VariableTablesReady();
  const bool swallow = g_CodeErrorSwallow;
  Thread_MarkMainThread();
  Code_SetVariableTablesReady(true);
  g_CodeErrorSwallow = false;
  g_CodeErrorAbort = false;
  std::string message;
  try {
    call();
  } catch (QkKwLException& e) {
    const RValue* v = Code_GetCaughtValue(e);
    const RValue* m = RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr
                          ? v->obj->FindSlot(Variable_GetOrAddId("message"))
                          : nullptr;
    message = m != nullptr && RValue_Kind(m) == VALUE_STRING && m->str != nullptr && m->str->text != nullptr
                  ? m->str->text
                  : "<no message>";
  }
  Code_SetVariableTablesReady(ready);
  g_CodeErrorSwallow = swallow;
  return message;
}
