// The value operators of compiled code, kind by kind, and a harness of
// hand-written compiled-style functions that read and write variables by id.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "runtime/value/instance_lists.h"
#include "runtime/run/runner_data.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/call_stack.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/value_operators.h"
#include "script_test_support.h"

using namespace script_test;

namespace {


// What an operation should leave: a kind and value, or the exact error text.
struct Expect {
  // Compared only when no error is expected; error rows leave it at 0.
  uint32_t kind;
  double real;
  // Holds both int32 and int64 expectations; the kind decides which member of the result it is
  // compared with.
  int64_t integer;
  std::string text;
  // Empty means that the operation must not raise. Any other text must match the raised message
  // exactly.
  std::string error;
};
Expect ExpectReal(double d) { return {VALUE_REAL, d, 0, "", ""}; }
Expect ExpectInt32(int32_t n) { return {VALUE_INT32, 0, n, "", ""}; }
Expect ExpectInt64(int64_t n) { return {VALUE_INT64, 0, n, "", ""}; }
Expect ExpectText(const char* s) { return {VALUE_STRING, 0, 0, s, ""}; }
Expect ExpectError(const char* e) { return {0, 0, 0, "", e}; }

// Used only to word a failure. A string value may have no record or no text, and both print as an
// empty string.
std::string DescribeOperatorResult(const RValue& v) {
  switch (RValue_Kind(&v)) {
    case VALUE_REAL:
      return "real " + std::to_string(v.real);
    case VALUE_INT32:
      return "int32 " + std::to_string(v.i32);
    case VALUE_INT64:
      return "int64 " + std::to_string(v.i64);
    case VALUE_STRING:
      return std::string("string \"") + (v.str && v.str->text ? v.str->text : "") + "\"";
    default:
      return "kind " + std::to_string(RValue_Kind(&v));
  }
}

// result refers to the very value that run modifies, so it must be read only after run has been
// called here. before is the caller's plain copy from earlier.
void Check(const char* what, const std::function<void()>& run, const RValue& result, const RValue& before,
           const Expect& e) {
  std::string error = ErrorOf(run);
  if (!e.error.empty()) {
    EXPECT_EQ(error, e.error) << what;
    // A refused operation leaves the target as it was.
    EXPECT_EQ(result.kind, before.kind) << what;
    // For a string target the kind alone is compared, not the bits that hold its record pointer.
    if (RValue_Kind(&before) != VALUE_STRING) {
      EXPECT_EQ(result.bits, before.bits) << what;
    }
    return;
  }
  // A fatal check leaves only this function, so the caller's loop still frees its operands and
  // goes on with the next row.
  ASSERT_EQ(error, "") << what;
  ASSERT_EQ(RValue_Kind(&result), e.kind) << what << ": got " << DescribeOperatorResult(result);
  switch (e.kind) {
    case VALUE_REAL:
      // NaN never equals itself, so it needs its own test; the other expected reals are exactly
      // representable and are compared without tolerance.
      if (std::isnan(e.real)) {
        EXPECT_TRUE(std::isnan(result.real)) << what;
      } else {
        EXPECT_EQ(result.real, e.real) << what;
      }
      break;
    case VALUE_INT32:
      EXPECT_EQ(result.i32, e.integer) << what;
      break;
    case VALUE_INT64:
      EXPECT_EQ(result.i64, e.integer) << what;
      break;
    case VALUE_STRING:
      ASSERT_NE(result.str, nullptr) << what;
      EXPECT_STREQ(result.str->text ? result.str->text : "", e.text.c_str()) << what;
      // A count of one shows that the result owns a record of its own and does not share one with
      // an operand.
      EXPECT_EQ(result.str->refcount, 1) << what;
      break;
  }
}

using InPlace = RValue* (*)(RValue*, const RValue*);

class ValueOperators : public ::testing::Test {
 protected:
  void SetUp() override {
    EnableRaising();
    // Set before each test, so a test that changes the global epsilon does not affect the next one
    // in this fixture.
    g_MathEpsilon = 0.00001;
  }
};

TEST_F(ValueOperators, InPlaceOperatorsKindByKind) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char* what;
    InPlace op;
    // Operands are factories because a string owns a counted record: each row makes its own pair
    // and can free it.
    std::function<RValue()> lhs;
    std::function<RValue()> rhs;
    Expect expect;
  };
  // Each helper captures its argument and returns a factory, which runs only when the row's turn
  // comes.
  auto R = [](double d) { return [d] { return script_test::Real(d); }; };
  auto S = [](const char* s) { return [s] { return Str(s); }; };
  auto B = [](bool b) { return [b] { return Bool(b); }; };
  auto N32 = [](int32_t n) { return [n] { return I32(n); }; };
  auto N64 = [](int64_t n) { return [n] { return I64(n); }; };
  auto U = [] { return Undef(); };
  // The address is never followed. It only has to appear as 0x10 in the error texts.
  auto P = [] { return Ptr(reinterpret_cast<void*>(0x10)); };
  auto Unset = [] {
    RValue v = Undef();
    v.kind = VALUE_UNSET;
    return v;
  };
  // Integers of one size wrap, int32 with int64 widens, and a real operand makes the result real;
  // 65536 * 65536 is 2^32, whose low 32 bits are 0. Two cases break the pattern: int32 += bool
  // stays int32 while int32 *= bool turns real, and a string is parsed for -=, /= and %= but
  // refused by += with a number. Integer division by zero raises and real division does not, yet
  // %= raises for both. In the messages, type 0 is real, 1 string, 3 pointer, 5 undefined and 7
  // int32.
  Row rows[] = {
      // +=
      {"real += real", RValue_AddAssign, R(1.5), R(2), ExpectReal(3.5)},
      {"real += string", RValue_AddAssign, R(1), S("2.5"), ExpectReal(3.5)},
      {"real += int64", RValue_AddAssign, R(1), N64(2), ExpectReal(3)},
      {"bool += real", RValue_AddAssign, B(true), R(2), ExpectReal(3)},
      {"int32 += int32", RValue_AddAssign, N32(2147483647), N32(1), ExpectInt32(INT_MIN)},
      {"int32 += int64", RValue_AddAssign, N32(-5), N64(10000000000), ExpectInt64(9999999995)},
      {"int32 += real", RValue_AddAssign, N32(2), R(0.5), ExpectReal(2.5)},
      {"int32 += bool", RValue_AddAssign, N32(2), B(true), ExpectInt32(3)},
      {"int64 += int32", RValue_AddAssign, N64(INT64_MAX), N32(1), ExpectInt64(INT64_MIN)},
      {"int64 += real", RValue_AddAssign, N64(4), R(0.25), ExpectReal(4.25)},
      {"string += string", RValue_AddAssign, S("ab"), S("cd"), ExpectText("abcd")},
      {"string += real", RValue_AddAssign, S("10"), R(3), ExpectError("unable to add a number to string")},
      {"undefined += real", RValue_AddAssign, U, R(1),
       ExpectError("invalid type for += lhs=undefined (type=5), rhs=1 (type=0)")},
      {"real += bad text", RValue_AddAssign, R(1), S("abc"), ExpectError("unable to convert string \"abc\" to number")},
      // The unset operand's text form raises first; the texts formed so far are freed.
      {"ptr -= unset", RValue_SubAssign, P, Unset, ExpectError("STRING argument is unset")},
      {"unset += real", RValue_AddAssign, Unset, R(1), ExpectError("STRING argument is unset")},
      // -=
      {"string -= real", RValue_SubAssign, S("10"), R(3), ExpectReal(7)},
      {"string -= string", RValue_SubAssign, S("10"), S("4"), ExpectReal(6)},
      {"int32 -= int32", RValue_SubAssign, N32(INT_MIN), N32(1), ExpectInt32(INT_MAX)},
      {"int32 -= int64", RValue_SubAssign, N32(1), N64(3), ExpectInt64(-2)},
      {"bool -= real", RValue_SubAssign, B(false), R(1), ExpectReal(-1)},
      {"int64 -= real", RValue_SubAssign, N64(1), R(0.5), ExpectReal(0.5)},
      {"ptr -= real", RValue_SubAssign, P, R(1), ExpectError("invalid type for -= lhs=0x10 (type=3), rhs=1 (type=0)")},
      // *=
      {"real *= string", RValue_MulAssign, R(3), S("ab"), ExpectText("ababab")},
      {"int32 *= string", RValue_MulAssign, N32(2), S("xy"), ExpectText("xyxy")},
      {"real 0 *= string", RValue_MulAssign, R(0), S("ab"), ExpectText("")},
      {"real -1 *= string", RValue_MulAssign, R(-1), S("ab"), ExpectText("")},
      {"string *= real", RValue_MulAssign, S("ab"), R(5), ExpectError("invalid type for *= lhs=ab (type=1), rhs=5 (type=0)")},
      {"real *= real", RValue_MulAssign, R(1.5), R(4), ExpectReal(6)},
      {"int32 *= int32", RValue_MulAssign, N32(65536), N32(65536), ExpectInt32(0)},
      {"int32 *= int64", RValue_MulAssign, N32(3), N64(4), ExpectInt64(12)},
      {"int32 *= real", RValue_MulAssign, N32(3), R(0.5), ExpectReal(1.5)},
      {"int32 *= bool", RValue_MulAssign, N32(3), B(true), ExpectReal(3)},
      {"int64 *= int32", RValue_MulAssign, N64(1LL << 40), N32(4), ExpectInt64(1LL << 42)},
      {"int64 *= real", RValue_MulAssign, N64(3), R(0.5), ExpectReal(1.5)},
      // /=
      {"int32 /= int32", RValue_DivAssign, N32(7), N32(2), ExpectInt32(3)},
      {"int32 /= int32 negative", RValue_DivAssign, N32(-7), N32(2), ExpectInt32(-3)},
      {"int32 /= real", RValue_DivAssign, N32(7), R(2), ExpectReal(3.5)},
      {"int32 /= int64", RValue_DivAssign, N32(7), N64(2), ExpectInt64(3)},
      {"int32 min /= -1", RValue_DivAssign, N32(INT_MIN), N32(-1), ExpectInt32(INT_MIN)},
      {"int64 min /= -1", RValue_DivAssign, N64(INT64_MIN), N32(-1), ExpectInt64(INT64_MIN)},
      {"real /= 0", RValue_DivAssign, R(1), R(0), ExpectReal(inf)},
      {"real 0 /= 0", RValue_DivAssign, R(0), R(0), ExpectReal(NAN)},
      {"string /= real", RValue_DivAssign, S("9"), R(2), ExpectReal(4.5)},
      {"int32 /= int32 0", RValue_DivAssign, N32(1), N32(0), ExpectError("divide by zero")},
      {"int64 /= int32 0", RValue_DivAssign, N64(1), N32(0), ExpectError("divide by zero")},
      {"real /= ptr", RValue_DivAssign, R(1), P, ExpectError("invalid type for /= lhs=1 (type=0), rhs=0x10 (type=3)")},
      {"undefined /= real", RValue_DivAssign, U, R(1),
       ExpectError("invalid type for /= lhs=undefined (type=5), rhs=1 (type=0)")},
      // %=
      {"real -7 %= 3", RValue_ModAssign, R(-7), R(3), ExpectReal(-1)},
      {"int32 -7 %= 3", RValue_ModAssign, N32(-7), N32(3), ExpectInt32(-1)},
      {"int32 %= int64", RValue_ModAssign, N32(7), N64(4), ExpectInt64(3)},
      {"int32 %= real", RValue_ModAssign, N32(7), R(2.5), ExpectReal(2)},
      {"int64 %= int32", RValue_ModAssign, N64(-9), N32(4), ExpectInt64(-1)},
      {"int32 min %= -1", RValue_ModAssign, N32(INT_MIN), N32(-1), ExpectInt32(0)},
      {"string %= real", RValue_ModAssign, S("7.5"), R(2), ExpectReal(1.5)},
      {"real 5 %= 0", RValue_ModAssign, R(5), R(0), ExpectError("unable to mod by 0")},
      {"real 5 %= -0", RValue_ModAssign, R(5), R(-0.0), ExpectError("unable to mod by 0")},
      {"int32 %= int32 0", RValue_ModAssign, N32(5), N32(0), ExpectError("unable to mod by 0")},
      {"string %= 0", RValue_ModAssign, S("5"), R(0), ExpectError("unable to mod by 0")},
      {"int32 %= ptr", RValue_ModAssign, N32(5), P, ExpectError("invalid type for %= lhs=5 (type=7), rhs=0x10 (type=3)")},
  };
  for (Row& row : rows) {
    RValue target = row.lhs();
    RValue rhs = row.rhs();
    // A plain copy that does not raise the string's count, so it must not be freed.
    RValue before = target;
    Check(row.what, [&] { row.op(&target, &rhs); }, target, before, row.expect);
    // Freed only after Check has read the result. A refused operation left the target unchanged,
    // so it is still the row's own value and is freed the same way.
    RValue_Free(&target);
    RValue_Free(&rhs);
  }
}

TEST_F(ValueOperators, NumberOperandForms) {
  struct Row {
    const char* what;
    std::function<void(RValue*)> op;  // applied to the target in place
    // A plain value is enough here, as no row has a string target; the string cases follow the
    // loop.
    RValue lhs;
    Expect expect;
  };
  // The or-operator makes an int64 of a real by cutting it towards zero: 2.9 becomes 2, and 2 | 4
  // is 6, while -2.9 becomes -2. NaN becomes INT64_MIN. An int32 target stays int32. Although the
  // operand is passed as an int, the error text shows it as a real, type 0.
  Row rows[] = {
      {"int32 += int", [](RValue* t) { RValue_AddAssignInt(t, 1); }, I32(INT_MAX), ExpectInt32(INT_MIN)},
      {"bool += int", [](RValue* t) { RValue_AddAssignInt(t, 2); }, Bool(true), ExpectReal(3)},
      {"int64 += int", [](RValue* t) { RValue_AddAssignInt(t, -1); }, I64(0), ExpectInt64(-1)},
      {"undefined += int", [](RValue* t) { RValue_AddAssignInt(t, 4); }, Undef(),
       ExpectError("invalid type for += lhs=undefined (type=5), rhs=4 (type=0)")},
      {"int32 += double", [](RValue* t) { RValue_AddAssignReal(t, 0.5); }, I32(1), ExpectReal(1.5)},
      {"int64 += double", [](RValue* t) { RValue_AddAssignReal(t, 0.5); }, I64(2), ExpectReal(2.5)},
      {"real 2.9 |= 4", [](RValue* t) { RValue_OrAssignInt(t, 4); }, script_test::Real(2.9), ExpectInt64(6)},
      {"real -2.9 |= 0", [](RValue* t) { RValue_OrAssignInt(t, 0); }, script_test::Real(-2.9), ExpectInt64(-2)},
      {"real NaN |= 1", [](RValue* t) { RValue_OrAssignInt(t, 1); }, script_test::Real(NAN), ExpectInt64(INT64_MIN | 1)},
      {"int32 |= int", [](RValue* t) { RValue_OrAssignInt(t, 8); }, I32(1), ExpectInt32(9)},
      {"undefined |= int", [](RValue* t) { RValue_OrAssignInt(t, 8); }, Undef(),
       ExpectError("invalid type for |= lhs=undefined (type=5), rhs=8 (type=0)")},
  };
  for (Row& row : rows) {
    RValue target = row.lhs;
    RValue before = target;
    Check(row.what, [&] { row.op(&target); }, target, before, row.expect);
    RValue_Free(&target);
  }
  // The string forms.
  RValue text = Str("5");
  // The same value serves both calls, since a refused addition leaves it as it was.
  EXPECT_EQ(ErrorOf([&] { RValue_AddAssignInt(&text, 1); }), "unable to add a number to string");
  EXPECT_EQ(ErrorOf([&] { RValue_AddAssignReal(&text, 1); }), "unable to add a number to string");
  RValue_Free(&text);
}

TEST_F(ValueOperators, IncrementsKeepTheOldValue) {
  struct Row {
    const char* what;
    bool increment;
    std::function<RValue()> x;
    // What x itself must hold afterwards. The old value is checked separately against before.
    Expect after;
  };
  Row rows[] = {
      {"bool true ++", true, [] { return Bool(true); }, ExpectReal(2)},
      {"string ++", true, [] { return Str("4"); }, ExpectReal(5)},
      {"int32 max ++", true, [] { return I32(INT_MAX); }, ExpectInt32(INT_MIN)},
      {"int64 --", false, [] { return I64(0); }, ExpectInt64(-1)},
      {"real --", false, [] { return script_test::Real(0.5); }, ExpectReal(-0.5)},
      {"undefined ++", true, [] { return Undef(); }, ExpectError("invalid type for ++ lhs=undefined (type=5), rhs=undefined (type=5)")},
      {"ptr --", false, [] { return Ptr(reinterpret_cast<void*>(0x20)); }, ExpectError("invalid type for -- lhs=0x20 (type=3), rhs=0x20 (type=3)")},
  };
  for (Row& row : rows) {
    RValue x = row.x();
    RValue before = x;
    RValue old;
    RValue_SetUndefined(&old);
    // Check looks at x, the changed operand; old is filled by the same call and examined below.
    Check(row.what, [&] { (row.increment ? RValue_PostIncrement : RValue_PostDecrement)(&old, &x); }, x, before,
          row.after);
    // Holds for the error rows too: the pointer row shows that old is written before the operator
    // raises.
    EXPECT_EQ(old.kind, before.kind) << row.what;
    // x has become the real 5 by now, so old is what still holds the string record and has to be
    // freed.
    if (RValue_Kind(&before) == VALUE_STRING) {
      EXPECT_EQ(old.str, before.str) << row.what;  // a counted copy of the old record
      RValue_Free(&old);
    } else {
      EXPECT_EQ(old.bits, before.bits) << row.what;
    }
    RValue_Free(&x);
  }
}

TEST_F(ValueOperators, ValueAndNumberFormsLeaveTheOperandAlone) {
  RValue lhs = I32(7);
  RValue out;
  // The operand is an int32 here, so the result keeps the int32 kind: 7 + 3 = 10. The real and
  // float forms below turn the same 7 into a real.
  RValue_AddInt(&out, &lhs, 3);
  EXPECT_EQ(out.kind, VALUE_INT32);
  EXPECT_EQ(out.i32, 10);
  RValue_SubInt(&out, &lhs, 10);
  EXPECT_EQ(out.i32, -3);
  RValue_MulIntThunk(&out, &lhs, 6);
  EXPECT_EQ(out.i32, 42);
  RValue_ModInt(&out, &lhs, 4);
  EXPECT_EQ(out.i32, 3);
  // With a real divisor 7 / 2 is 3.5; an int32 divisor would have given 3.
  RValue_DivReal(&out, &lhs, 2);
  EXPECT_EQ(out.kind, VALUE_REAL);
  EXPECT_EQ(out.real, 3.5);
  RValue_SubFloat(&out, &lhs, 0.5f);
  EXPECT_EQ(out.real, 6.5);
  RValue_MulReal(&out, &lhs, 0.5);
  EXPECT_EQ(out.real, 3.5);
  EXPECT_EQ(lhs.i32, 7);
  // A string left operand: the copy is counted, the original record untouched.
  RValue text = Str("ab");
  // A string on the left is not repeated, unlike a number times a string. This form shows its
  // operand as int32, type 7.
  EXPECT_EQ(ErrorOf([&] { RValue_MulInt(&out, &text, 2); }),
            "invalid type for *= lhs=ab (type=1), rhs=2 (type=7)");
  EXPECT_EQ(text.str->refcount, 2);  // the result holds the counted copy made first
  // The result has to be freed even though the call raised, because it already holds a reference
  // to the string.
  RValue_Free(&out);
  EXPECT_EQ(text.str->refcount, 1);
  RValue str = Str("12");
  // The counted copy of "12" is released when the result becomes the real 10, so the count is back
  // to one.
  RValue_SubReal(&out, &str, 2);
  EXPECT_EQ(out.kind, VALUE_REAL);
  EXPECT_EQ(out.real, 10);
  EXPECT_EQ(str.str->refcount, 1);
  RValue_Free(&str);
  RValue_Free(&text);
}

TEST_F(ValueOperators, ComparisonsWithEpsilonAndUndefined) {
  struct Row {
    const char* what;
    RValue lhs;
    bool eq, lt, le, gt, ge;
  };
  // Each row is compared with 2. The first differs by 0.000001, less than the epsilon of 0.00001,
  // so it is equal and therefore neither less nor greater. true counts as 1. Undefined makes every
  // comparison false, so "not less" does not imply "greater or equal".
  Row rows[] = {
      {"2.000001 vs 2", script_test::Real(2.000001), true, false, true, false, true},
      {"2.1 vs 2", script_test::Real(2.1), false, false, false, true, true},
      {"1 vs 2", script_test::Real(1), false, true, true, false, false},
      {"int32 2 vs 2", I32(2), true, false, true, false, true},
      {"int64 3 vs 2", I64(3), false, false, false, true, true},
      {"bool true vs 2", Bool(true), false, true, true, false, false},
      {"undefined vs 2", Undef(), false, false, false, false, false},
  };
  // The int and real forms must agree, so both are held to the same expected columns.
  for (Row& r : rows) {
    EXPECT_EQ(RValue_CompareEqInt(&r.lhs, 2), r.eq) << r.what;
    EXPECT_EQ(RValue_CompareLtInt(&r.lhs, 2), r.lt) << r.what;
    EXPECT_EQ(RValue_CompareLeInt(&r.lhs, 2), r.le) << r.what;
    EXPECT_EQ(RValue_CompareGtInt(&r.lhs, 2), r.gt) << r.what;
    EXPECT_EQ(RValue_CompareGeInt(&r.lhs, 2), r.ge) << r.what;
    EXPECT_EQ(RValue_CompareLtReal(&r.lhs, 2.0), r.lt) << r.what;
    EXPECT_EQ(RValue_CompareGtReal(&r.lhs, 2.0), r.gt) << r.what;
    EXPECT_EQ(RValue_CompareGeReal(&r.lhs, 2.0), r.ge) << r.what;
  }
  // The epsilon is the runtime's setting.
  g_MathEpsilon = 0.0;
  RValue close = script_test::Real(2.000001);
  // With no tolerance, the value that counted as equal above no longer does.
  EXPECT_FALSE(RValue_CompareEqInt(&close, 2));
  // Put back at once, because the comparisons below and the harness tests, which do not use this
  // fixture, also run with this global.
  g_MathEpsilon = 0.00001;
  // Strings are read as numbers against a number.
  RValue text = Str("2");
  EXPECT_TRUE(RValue_CompareEqInt(&text, 2));
  RValue_Free(&text);
  // Unset sides and arrays are errors.
  RValue unset;
  RValue_SetUnset(&unset);
  // With an unset side even the test for equality raises.
  EXPECT_EQ(ErrorOf([&] { RValue_CompareEqInt(&unset, 1); }), "Cannot compare unset variables");
  RValue array;
  // The pointer stays null because the outcome depends on the kind alone: ordering an array
  // against a number raises, while equality is simply false.
  array.arr = nullptr;
  array.flags = 0;
  array.kind = VALUE_ARRAY;
  EXPECT_EQ(ErrorOf([&] { RValue_CompareLtInt(&array, 1); }), "Illegal array use");
  EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(RValue_CompareEqInt(&array, 1)); }), "");
  // Objects compare by address.
  QkObjectBase* a = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  QkObjectBase* b = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  RValue ref;
  ref.obj = a;
  ref.flags = 0;
  ref.kind = VALUE_OBJECT;
  // Both structs are new and empty, so only their addresses tell them apart.
  EXPECT_TRUE(RValue_CompareEqObject(&ref, a));
  EXPECT_FALSE(RValue_CompareEqObject(&ref, b));
}

TEST_F(ValueOperators, StringBuilderGrowth) {
  StringBuilder builder{nullptr, 0, 0};
  // Five characters are needed, counting the terminator, and 5 * 3 / 2 is 7 in whole numbers. The
  // length leaves the terminator out.
  StringBuilder_Append(&builder, "abcd");  // empty: (needed 5) x 3 / 2
  EXPECT_EQ(builder.capacity, 7);
  EXPECT_EQ(builder.length, 4);
  StringBuilder_Append(&builder, "ef");  // 4 + 3 <= 7: fits
  EXPECT_EQ(builder.capacity, 7);
  StringBuilder_Append(&builder, "ghijklmnopqrstuvwxyz");  // 7 x 3 / 2 = 10 too small: (6 + 21) x 3 / 2
  // The 6 characters held plus 20 more and a terminator need 27, and 27 * 3 / 2 is 40.
  EXPECT_EQ(builder.capacity, 40);
  EXPECT_STREQ(builder.text, "abcdefghijklmnopqrstuvwxyz");
  RValue v = I64(-12);
  // The number is appended as text: 26 + 3 characters and the terminator fit in 40.
  StringBuilder_AppendValue(&builder, &v);
  EXPECT_STREQ(builder.text, "abcdefghijklmnopqrstuvwxyz-12");
  StringBuilder_Free(&builder);
}

// ---- Harness: compiled-style functions reading and writing by id ---------------------------

// Ids the "fix-up" wrote into this harness's reference table.
int32_t g_IdCounter = -1;    // global counter
int32_t g_IdTotal = -1;      // struct member
int32_t g_IdScore = -1;      // process-wide builtin `score`
int32_t g_IdArgument0 = -1;  // builtin `argument0`

// function step(s): global.counter += argument0; s.total = s.total * 2 + counter;
//                   score += 1; return counter
void kwl_Script_step(CInstance*, CInstance*, RValue* result, int, RValue**) {
  CompiledFrameScope frame("gml_Script_step", 1);
  RValue argument0, counter, total, score;
  // The arguments come from the global argument block, not from the parameters, which the caller
  // passes as 0 and null.
  Variable_GetBuiltIn(nullptr, g_IdArgument0, INT_MIN, &argument0);
  RValue_SetUndefined(&counter);
  Variable_GetGlobal(g_IdCounter, INT_MIN, &counter, false, false);
  // The line is set before the statement runs, so an error raised by it would carry the right
  // number.
  frame.SetLine(2);
  RValue_AddAssign(&counter, &argument0);
  Variable_SetGlobal(g_IdCounter, INT_MIN, &counter);

  RValue self;
  // The struct arrives as argument1, since the self parameter is null here.
  Variable_GetBuiltIn(nullptr, BuiltinVariable_Find("argument1"), INT_MIN, &self);
  frame.SetLine(3);
  Variable_GetValue(&self, g_IdTotal, INT_MIN, &total, false, false);
  RValue doubled;
  // Written to a separate value, so total keeps what was read from the struct.
  RValue_MulInt(&doubled, &total, 2);
  RValue_AddAssign(&doubled, &counter);
  Variable_SetValue(&self, g_IdTotal, INT_MIN, &doubled);

  Variable_GetBuiltIn(nullptr, g_IdScore, INT_MIN, &score);
  RValue_AddAssignInt(&score, 1);
  Variable_SetBuiltIn(nullptr, g_IdScore, INT_MIN, &score);

  // The caller passes result uninitialised, so nothing may read or free it before this point.
  RValue_CopyNew(result, &counter);
  RValue_Free(&argument0);
  RValue_Free(&doubled);
  RValue_Free(&total);
}

// for (i = 0; i < n; i++) local_sum += i;  with locals as values and int32 literals.
void kwl_Script_sum(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  // Without an argument the limit is 0, so the loop does not run and the sum is the real 0. The
  // limit's real member is read directly below, so an argument has to be of kind real.
  RValue limit = argc > 0 ? *args[0] : script_test::Real(0);
  RValue i = I32(0);
  RValue sum = script_test::Real(0);
  while (RValue_CompareLtReal(&i, limit.real)) {
    // i is an int32 and the sum a real, so the sum stays real throughout. For a limit of 5 it adds
    // 0 + 1 + 2 + 3 + 4 = 10.
    RValue_AddAssign(&sum, &i);
    // The increment needs somewhere to put the previous value. It is an int32, so there is nothing
    // to free.
    RValue old;
    RValue_PostIncrement(&old, &i);
  }
  *result = sum;
}

TEST(CompiledHarness, ReadsAndWritesEveryVariableKindById) {
  EnableRaising();
  // These tests have no fixture, so they prepare the global tables themselves, and only if an
  // earlier test has not done so.
  if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
  if (g_GlobalObject == nullptr) Variable_CreateGlobalObject(64);
  VariableRef refs[] = {{"harness_counter", -1}, {"harness_total", -1}, {"score", -1}, {"argument0", -1}};
  // The ids are known only at run time, so they are looked up by name and copied into the globals
  // that the compiled-style functions use.
  for (VariableRef& ref : refs) ref.id = Variable_GetOrAddId(ref.name);
  g_IdCounter = refs[0].id;
  g_IdTotal = refs[1].id;
  g_IdScore = refs[2].id;
  g_IdArgument0 = refs[3].id;
  // The range of an id tells the kinds of variable apart: builtins lie below 10000, while names
  // added by scripts start at the script base.
  EXPECT_LT(g_IdScore, 10000);
  EXPECT_GE(g_IdCounter, kVariableIdScriptBase);

  RValue zero = script_test::Real(0);
  Variable_SetGlobal(g_IdCounter, INT_MIN, &zero);
  // Comes before the steps, because the check for a score of 3 at the end counts on it starting
  // from 0.
  Run_InitScoreCaptions();
  QkObjectBase* s = QkObjectBase_Alloc(4, VALUE_UNSET, OBJECT_KIND_STRUCT);
  Struct_Init(s);
  // total starts at 1 and is writable, as each step stores a new value in it.
  s->AddRealMemberById(g_IdTotal, 1, MEMBER_WRITABLE);

  RValue args[2];
  args[1].obj = s;
  args[1].flags = 0;
  args[1].kind = VALUE_OBJECT;
  // The argument block is global and will point at a local array, so the old one is kept and put
  // back after the loop.
  ArgumentBlock saved = g_CurrentArguments;
  g_CurrentArguments = {args, 2};
  for (int step = 1; step <= 3; ++step) {
    args[0] = I32(step);  // a real target stays real whatever the operand
    RValue result;
    kwl_Script_step(nullptr, nullptr, &result, 0, nullptr);
    EXPECT_EQ(result.kind, VALUE_REAL);
  }
  g_CurrentArguments = saved;
  RValue counter;
  Variable_GetGlobal(g_IdCounter, INT_MIN, &counter, false, false);
  EXPECT_EQ(counter.real, 6.0);                  // 1 + 2 + 3
  EXPECT_EQ(s->FindSlot(g_IdTotal)->real, 24.0);  // ((1 * 2 + 1) * 2 + 3) * 2 + 6
  // Each of the three steps adds one.
  EXPECT_EQ(g_RunScore, 3);

  RValue limit = script_test::Real(5);
  RValue* argv[1] = {&limit};
  RValue sum;
  kwl_Script_sum(nullptr, nullptr, &sum, 1, argv);
  EXPECT_EQ(sum.kind, VALUE_REAL);
  EXPECT_EQ(sum.real, 10.0);
}

TEST(CompiledHarness, ErrorsInsideCompiledCodeCarryTheCallStack) {
  EnableRaising();
  if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
  // The name gets a valid id but is never added to the struct, so the read fails on the missing
  // member and not on an unknown id.
  int32_t missing = Variable_GetOrAddId("harness_missing_member");
  QkObjectBase* s = QkObjectBase_Alloc(4, VALUE_UNSET, OBJECT_KIND_STRUCT);
  Struct_Init(s);
  RValue target;
  target.obj = s;
  target.flags = 0;
  target.kind = VALUE_OBJECT;
  try {
    // Declared inside the try block so that it is gone when the handler runs; the stack text
    // checked there must therefore have been taken when the error was raised.
    CompiledFrameScope frame("gml_Script_broken", 12);
    RValue out;
    RValue_SetUndefined(&out);
    Variable_GetValue(&target, missing, INT_MIN, &out, false, false);
    FAIL() << "no error raised";
  } catch (QkKwLException& e) {
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // beginning of the message and leaves the rest open.
    EXPECT_EQ(StringMember(*Code_GetCaughtValue(e), "message").rfind("Unable to get variable harness_missing_member", 0),
              0u);
    const RValue* stack = Member(*Code_GetCaughtValue(e), "stacktrace");
    ASSERT_NE(stack, nullptr);
    // Kind and length are checked fatally before the first item is read.
    ASSERT_EQ(RValue_Kind(stack), VALUE_ARRAY);
    ASSERT_GE(stack->arr->length, 1);
    // The first entry is the frame that raised, with the line it was given on entry because no
    // later line was set.
    EXPECT_STREQ(stack->arr->items[0].str->text, "gml_Script_broken (line 12)");
  }
  // Unwinding has removed the frame, so the error leaves nothing on the call stack.
  EXPECT_EQ(CallStack_Top(), nullptr);
}

}  // namespace
