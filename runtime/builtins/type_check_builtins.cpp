// The is_* builtins. Most compare the whole kind word, so a value with flag
// bits above the kind is none of these kinds.
#include <cmath>

#include "runtime/builtins/builtin_support.h"
#include "runtime/builtins/method_builtins.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/method_call.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/value/string_parse.h"

namespace {

// Answers the script's kind tests: a builtin looks at its one argument and stores a bool in
// result. Where a test is a plain comparison, the table instantiates F_IsKind for the kind in
// question; the others add null checks, method lookups or a numeric conversion. That conversion
// goes through QuietReal, so F_IsNan and F_IsInfinity raise no script error on a value that cannot
// be read as a number.
template <uint32_t Kind>
void F_IsKind(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, args[0].kind == Kind);
}

// Bools and handles count as numeric here, while a string such as "12" does not.
void F_IsNumeric(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const uint32_t kind = RValue_Kind(&args[0]);
  Result_SetBool(result, kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
                             kind == VALUE_REF);
}

// A non-null object that is not an instance passes, so the test is wider than OBJECT_KIND_STRUCT
// alone.
void F_IsStruct(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const RValue& v = args[0];
  Result_SetBool(result, v.kind == VALUE_OBJECT && v.obj != nullptr && !Object_IsInstance(v.obj));
}

void F_IsMethod(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, args[0].kind == VALUE_OBJECT && JS_IsCallable(&args[0]));
}

void F_IsCallable(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, Code_IsCallable(&args[0]));
}

void F_IsHandle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, RValue_Kind(&args[0]) == VALUE_REF);
}

// The value as a number with conversion errors swallowed (0 when unreadable).
double QuietReal(const RValue* args) {
  // The scope must be alive during the conversion below; it ends on return, so it covers this one
  // call.
  CodeErrorSwallowScope quiet;
  return QkGetReal(args, 0);
}

void F_IsNan(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const RValue& v = args[0];
  bool nan;
  switch (v.kind) {
    case VALUE_UNDEFINED:
    case VALUE_OBJECT:
    case VALUE_ARRAY:
      nan = true;
      break;
    case VALUE_STRING: {
      const char* text = v.str != nullptr ? v.str->text : nullptr;
      double parsed = 0;
      // A null, empty or unparsable string is not a number, so "abc" gives true and "12" gives
      // false; the parsed value itself is not used.
      nan = text == nullptr || text[0] == '\0' || !String_ParseReal(text, &parsed);
      break;
    }
    default:
      nan = std::isnan(QuietReal(args));
      break;
  }
  Result_SetBool(result, nan);
}

void F_IsInfinity(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // A value that cannot be converted reads as 0 and so gives false.
  Result_SetBool(result, std::isinf(QuietReal(args)));
}

const BuiltinRow kRows[] = {
    {"is_real", F_IsKind<VALUE_REAL>, 1},
    {"is_numeric", F_IsNumeric, 1},
    {"is_bool", F_IsKind<VALUE_BOOL>, 1},
    {"is_array", F_IsKind<VALUE_ARRAY>, 1},
    {"is_string", F_IsKind<VALUE_STRING>, 1},
    {"is_ptr", F_IsKind<VALUE_PTR>, 1},
    {"is_undefined", F_IsKind<VALUE_UNDEFINED>, 1},
    {"is_int32", F_IsKind<VALUE_INT32>, 1},
    {"is_int64", F_IsKind<VALUE_INT64>, 1},
    {"is_struct", F_IsStruct, 1},
    {"is_method", F_IsMethod, 1},
    {"is_callable", F_IsCallable, 1},
    {"is_handle", F_IsHandle, 1},
    {"is_nan", F_IsNan, 1},
    {"is_infinity", F_IsInfinity, 1},
};

}  // namespace

BuiltinGroup Type_CheckBuiltins() { return BuiltinGroup_Of(kRows); }
