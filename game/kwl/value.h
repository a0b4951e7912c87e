// A value of the script held by compiled code (a local, an argument, a result):
// the runtime's own RValue, released when it goes out of scope. Comparisons go
// through the runtime's value comparison (numbers within the epsilon are equal);
// reading a number converts as the runtime's arithmetic does and reports what
// cannot be converted.
#pragma once

#include <cstdint>
#include <utility>

#include "game/kwl/num.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_call.h"

namespace kwl {

class Value : public KwlValue {
 public:
  Value() = default;
  Value(double number) : KwlValue(number) {}  // NOLINT: literals are values
  Value(int number) : KwlValue(double(number)) {}  // NOLINT
  Value(Num number) : KwlValue(number.real()) {}  // NOLINT
  Value(bool flag) { SetBool(this, flag); }  // NOLINT
  Value(const char* text) : KwlValue(text) {}  // NOLINT
  // A 32-bit integer, as an integer constant of the script is (typeof "int32").
  static Value Integer(int32_t number) {
    Value v;
    v.i64 = 0;
    v.i32 = number;
    v.kind = VALUE_INT32;
    return v;
  }
  // A counted copy of a value the runtime holds.
  static Value Of(const RValue& value) {
    Value v;
    RValue_CopyNew(&v, &value);
    return v;
  }
  Value(const Value& other) = default;
  Value(Value&& other) noexcept : KwlValue() { std::swap(static_cast<RValue&>(*this), static_cast<RValue&>(other)); }
  Value& operator=(const Value& other) = default;
  Value& operator=(Value&& other) noexcept {
    std::swap(static_cast<RValue&>(*this), static_cast<RValue&>(other));
    return *this;
  }

  uint32_t kindOf() const { return RValue_Kind(this); }
  // The script's truth: numbers above 0.5, a live object or pointer, ...
  bool truthy() const { return RValue_ToBool(this); }
  explicit operator bool() const { return truthy(); }
  Num num() const { return RValue_Kind(this) == VALUE_REAL ? Num(real) : Num(RValue_ToReal(this)); }
  int32_t integer() const { return RValue_ToInt32(this); }

  static void SetBool(RValue* v, bool flag) {
    v->real = flag ? 1.0 : 0.0;
    v->flags = 0;
    v->kind = VALUE_BOOL;
  }
};

// Comparisons of a value with a number or another value (-2, not comparable,
// satisfies none of them).
inline int Compare(const RValue& a, Num b) { return RValue_CompareWithReal(&a, b.real(), true); }
inline int Compare(const RValue& a, const RValue& b) { return RValue_Compare(&a, &b, true, g_MathEpsilon); }
inline bool IsEqual(int c) { return c == 0; }
inline bool IsLess(int c) { return c == -1; }
inline bool IsGreater(int c) { return c == 1; }
inline bool IsLessOrEqual(int c) { return c == -1 || c == 0; }
inline bool IsGreaterOrEqual(int c) { return c == 1 || c == 0; }

inline bool operator==(const Value& a, Num b) { return IsEqual(Compare(a, b)); }
inline bool operator!=(const Value& a, Num b) { return !IsEqual(Compare(a, b)); }
inline bool operator<(const Value& a, Num b) { return IsLess(Compare(a, b)); }
inline bool operator>(const Value& a, Num b) { return IsGreater(Compare(a, b)); }
inline bool operator<=(const Value& a, Num b) { return IsLessOrEqual(Compare(a, b)); }
inline bool operator>=(const Value& a, Num b) { return IsGreaterOrEqual(Compare(a, b)); }
// Two held values (written out: a number literal converts to both sides).
inline bool Equal(const Value& a, const Value& b) { return IsEqual(Compare(a, b)); }

}  // namespace kwl
