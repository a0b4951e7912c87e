// Shared helpers of the builtin family tests: every family registered once,
// values that release themselves, calls by builtin name, and the text or
// error a call gives.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/boot/init_functions.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/script/arguments.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/value_operators.h"
#include "script/script_test_support.h"
#include "support/capture_console.h"

namespace builtin_test {

using script_test::Bool;
using script_test::I32;
using script_test::I64;
using script_test::Ptr;
using script_test::Real;
using script_test::Str;
using script_test::Undef;

// A value the test owns: released when it goes.
struct Held {
  RValue v;
  Held() { RValue_SetUndefined(&v); }
  explicit Held(const RValue& value) { v = value; }  // takes the value over
  ~Held() { RValue_Free(&v); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  Held(Held&& other) noexcept {
    v = other.v;
    RValue_SetUndefined(&other.v);
  }
  RValue* operator->() { return &v; }
  RValue* get() { return &v; }
  // A counted copy, for passing the value as an argument again.
  RValue Copy() const {
    RValue c;
    RValue_CopyNew(&c, &v);
    return c;
  }
};

// Registers every builtin family (once per process) and raises errors as
// script exceptions.
inline void SetUpBuiltins() {
  script_test::EnableRaising();
  if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
  InitKwLFunctions();
  if (g_GlobalObject == nullptr) Variable_CreateGlobalObject(64);
  g_MathEpsilon = 0.00001;
}

// Calls a builtin by name with the values (taken over and released after the
// call), self and other as given.
inline Held CallWith(CInstance* self, CInstance* other, const char* name, std::vector<RValue> args) {
  Held result;
  const int32_t index = Function_FindBuiltin(name);
  EXPECT_GE(index, 0) << name << " is not registered";
  struct Release {
    std::vector<RValue>& a;
    ~Release() {
      for (RValue& v : a) RValue_Free(&v);
    }
  } release{args};
  if (index >= 0) Function_CallBuiltin(index, result.v, self, other, int(args.size()), args.data());
  return result;
}
inline Held Call(const char* name, std::vector<RValue> args = {}) {
  return CallWith(nullptr, nullptr, name, std::move(args));
}

// The message of the error a call raises, "" when it raises none.
inline std::string ErrorOf(const char* name, std::vector<RValue> args) {
  return script_test::ErrorOf([&] { Call(name, std::move(args)); });
}

inline std::string Text(const RValue* v) {
  if (RValue_Kind(v) != VALUE_STRING || v->str == nullptr || v->str->text == nullptr) return "<not a string>";
  return std::string(v->str->text, size_t(RefString_Length(v->str)));
}
inline std::string Text(const Held& h) { return Text(&h.v); }

// An array value of the values (taken over).
inline RValue Arr(std::vector<RValue> items) {
  RValue v;
  RValue_SetUndefined(&v);
  ArrayRef* array = Array_NewValue(&v, int32_t(items.size()));
  for (size_t i = 0; i < items.size(); ++i) array->items[i] = items[i];
  return v;
}

// The elements' reals, or their texts for strings, as one readable string:
// "1,2,x".
inline std::string Items(const RValue* v) {
  if (RValue_Kind(v) != VALUE_ARRAY) return "<not an array>";
  std::string out;
  const ArrayRef* a = v->arr;
  for (int32_t i = 0; a != nullptr && i < a->length; ++i) {
    if (i > 0) out += ",";
    const RValue* e = &a->items[i];
    switch (RValue_Kind(e)) {
      case VALUE_STRING: out += Text(e); break;
      case VALUE_UNDEFINED: out += "undefined"; break;
      case VALUE_ARRAY: out += "[" + Items(e) + "]"; break;
      case VALUE_BOOL: out += e->real != 0 ? "true" : "false"; break;
      default: {
        char number[64];
        std::snprintf(number, sizeof number, "%g", RValue_ToReal(e));
        out += number;
      }
    }
  }
  return out;
}
inline std::string Items(const Held& h) { return Items(&h.v); }

// A ref value {tag, index}.
inline RValue Ref(int32_t tag, int32_t index) {
  RValue v;
  RValue_SetRef(&v, tag, index);
  return v;
}

using script_test::Obj;

// Reads object.name (or object.name[index]) as compiled code does.
inline Held GetMember(const RValue& object, const char* name, int32_t index = INT_MIN) {
  Held out;
  RValue target = object;
  const int32_t id = BuiltinVariable_Find(name);
  Variable_GetValue(&target, id >= 0 ? id : Variable_GetOrAddId(name), index, &out.v, false, false);
  return out;
}
// Writes object.name (or object.name[index]) as compiled code does; the value is
// taken over. The error it raises, "" when none.
inline std::string SetMember(const RValue& object, const char* name, RValue value, int32_t index = INT_MIN) {
  Held held(value);
  RValue target = object;
  const int32_t id = BuiltinVariable_Find(name);
  return script_test::ErrorOf([&] {
    Variable_SetValue(&target, id >= 0 ? id : Variable_GetOrAddId(name), index, &held.v);
  });
}

}  // namespace builtin_test
