// Shared helpers of the io tests: calling a builtin with a list of values and
// reading its result.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/script/function_registry.h"
#include "script/script_test_support.h"

namespace io_test {

using namespace script_test;

// A held result, released at the end of the scope.
struct Result {
  RValue v;
  Result() { RValue_SetUndefined(&v); }
  ~Result() { RValue_Free(&v); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  Result(Result&& other) noexcept : v(other.v) { RValue_SetUndefined(&other.v); }
  uint32_t kind() const { return RValue_Kind(&v); }
  double real() const { return v.real; }
  std::string text() const {
    if (RValue_Kind(&v) != VALUE_STRING) return "<not a string>";
    return v.str != nullptr && v.str->text != nullptr ? v.str->text : "";
  }
};

// Calls fn with the values, which are released afterwards (also when the call
// raises an error).
// Releases the values at the end of the scope.
struct ReleaseAll {
  std::vector<RValue>& values;
  ~ReleaseAll() {
    for (RValue& a : values) RValue_Free(&a);
  }
};

inline Result Call(BuiltinFn fn, std::vector<RValue> args = {}) {
  ReleaseAll release{args};
  Result r;
  fn(r.v, nullptr, nullptr, int(args.size()), args.data());
  return r;
}

// The text of a string value ("<not a string>" otherwise).
inline std::string TextOf(const RValue& v) {
  if (RValue_Kind(&v) != VALUE_STRING) return "<not a string>";
  return v.str != nullptr && v.str->text != nullptr ? v.str->text : "";
}

}  // namespace io_test
