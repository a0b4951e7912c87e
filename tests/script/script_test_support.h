// Shared helpers of the script runtime tests: errors raised as exceptions, and
// reading the members of the error struct.
#pragma once

#include <functional>
#include <string>

#include "runtime/platform/thread.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_error.h"
#include "runtime/script/exception.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/qk_object.h"

namespace script_test {

// Errors are raised (not shown) on the main thread once the variable tables exist.
inline void EnableRaising() {
  Thread_MarkMainThread();
  Code_SetVariableTablesReady(true);
  g_CodeErrorSwallow = false;
  g_CodeErrorAbort = false;
}

inline const RValue* Member(const RValue& v, const char* name) {
  if (RValue_Kind(&v) != VALUE_OBJECT || v.obj == nullptr) return nullptr;
  return v.obj->FindSlot(Variable_GetOrAddId(name));
}

inline std::string StringMember(const RValue& v, const char* name) {
  const RValue* m = Member(v, name);
  if (m == nullptr || RValue_Kind(m) != VALUE_STRING || m->str == nullptr || m->str->text == nullptr) return "<none>";
  return m->str->text;
}

// The message of the runtime error the call raises, or "" when it raises none.
inline std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (QkKwLException& e) {
    return StringMember(*Code_GetCaughtValue(e), "message");
  }
  return "";
}

inline RValue Real(double d) {
  RValue v;
  RValue_SetReal(&v, d);
  return v;
}
inline RValue Str(const char* text) {
  RValue v;
  RValue_SetString(&v, text);
  return v;
}

// Values of the kinds that have no setter of their own.
inline RValue Bool(bool b) {
  RValue v;
  v.real = b ? 1.0 : 0.0;
  v.flags = 0;
  v.kind = VALUE_BOOL;
  return v;
}

inline RValue I32(int32_t n) {
  RValue v;
  v.i64 = 0;
  v.i32 = n;
  v.flags = 0;
  v.kind = VALUE_INT32;
  return v;
}

inline RValue I64(int64_t n) {
  RValue v;
  v.i64 = n;
  v.flags = 0;
  v.kind = VALUE_INT64;
  return v;
}

inline RValue Ptr(const void* p) {
  RValue v;
  v.ptr = const_cast<void*>(p);
  v.flags = 0;
  v.kind = VALUE_PTR;
  return v;
}

inline RValue Undef() {
  RValue v;
  RValue_SetUndefined(&v);
  return v;
}

// A struct value (not counted as a reference: the caller keeps the struct alive).
inline RValue Obj(QkObjectBase* object) {
  RValue v;
  v.obj = object;
  v.flags = 0;
  v.kind = VALUE_OBJECT;
  return v;
}

}  // namespace script_test
