// Maths and random builtins. Each builtin and its shortcut compute the same
// thing; the shortcuts skip the argument array for hot compiled code.
#include "runtime/builtins/maths_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "runtime/builtins/builtin_support.h"
#include "runtime/platform/random.h"
#include "runtime/platform/timing.h"
#include "runtime/rollback/rollback_flags.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/value/value_operators.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Two draws: the low 32 bits, then 31 high bits; never negative.
int64_t Random63() {
  const uint64_t lo = Random_NextUInt32();
  // Dropping the top bit keeps bit 63 of the combined value clear. The two draws are separate
  // statements so that their order, and with it the sequence for a given seed, is fixed.
  const uint64_t hi = Random_NextUInt32() & 0x7FFFFFFFu;
  return int64_t(hi << 32 | lo);
}

// One step away from zero, held at the ends of the range.
int64_t IntAwayFromZero(int64_t n) {
  if (n >= 0) return n == INT64_MAX ? n : n + 1;
  return n == INT64_MIN ? n : n - 1;
}

double IntBelow(int64_t m) {
  // |m| >= 1 here; the remainder keeps the sign of m.
  const uint64_t span = m < 0 ? uint64_t(0) - uint64_t(m) : uint64_t(m);
  // With m = -6 and a draw of 20 the span is 6, the remainder 2 and the result -2. The span is
  // formed unsigned so that INT64_MIN has a magnitude too; m = 0 would divide by zero.
  const int64_t r = int64_t(uint64_t(Random63()) % span);
  return double(m < 0 ? -r : r);
}

bool SeedLocked() {
  if (!g_RandomSeedReadOnly) return false;
  Code_Error("The random number seed is set to be read-only");
  return true;
}

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
// NaN and the infinities come back unchanged.
double RoundEven(double x) {
  if (!std::isfinite(x)) return x;
  // llrint has no defined result outside the 64-bit range, so such values get a fixed answer: 1e19
  // and -1e19 both give -9223372036854775808.
  if (!(std::fabs(x) < 9223372036854775808.0)) return -9223372036854775808.0;
  return double(std::llrint(x));
}

// Chooses among values by numeric value; strict comparison keeps the earliest.
template <typename Better>
RValue* Pick(RValue* out, int count, RValue* const* values, Better better) {
  // The output is released before any value is read, so it must not be one of the values. With no
  // values the result is 0.
  RValue_Free(out);
  RValue_SetReal(out, 0);
  if (count < 1) return out;
  RValue_Assign(out, values[0]);
  // Only the comparison uses the number; the output receives a copy of the chosen value itself. A
  // NaN in first place stays chosen, since no comparison with it succeeds, and a later NaN is
  // never picked.
  double m = QkGetReal(values[0], 0);
  for (int i = 1; i < count; ++i) {
    const double v = QkGetReal(values[i], 0);
    if (better(m, v)) {
      RValue_Assign(out, values[i]);
      m = v;
    }
  }
  return out;
}

// The pointers refer into the argument array and are valid only as long as it is.
std::vector<RValue*> Pointers(int count, RValue* args) {
  std::vector<RValue*> p(size_t(std::max(count, 0)));
  for (int i = 0; i < count; ++i) p[size_t(i)] = &args[i];
  return p;
}

// ---- random ------------------------------------------------------------------

void F_Random(RValue& r, CInstance*, CInstance*, int, RValue* a) { Result_SetReal(r, Random_Real(QkGetReal(a, 0))); }
void F_RandomRange(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  Result_SetReal(r, Random_Range(QkGetReal(a, 0), QkGetReal(a, 1)));
}
void F_IRandom(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  // Stepping away from zero makes the bound inclusive: 5 becomes 6 and draws 0 to 5, -5 becomes -6
  // and draws -5 to 0.
  Result_SetReal(r, IntBelow(IntAwayFromZero(QkGetInt64(a, 0))));
}
void F_IRandomRange(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  Result_SetReal(r, Random_IntRange(QkGetInt64(a, 0), QkGetInt64(a, 1)));
}
void F_RandomSetSeed(RValue&, CInstance*, CInstance*, int argc, RValue* a) {
  SeedLocked();
  const uint32_t seed = QkGetUint32(a, 0);
  if (argc == 1) Random_SetSeed(seed);
  else Random_Reseed(seed);
}
void F_RandomGetSeed(RValue& r, CInstance*, CInstance*, int, RValue*) { Result_SetReal(r, double(Random_GetSeed())); }
void F_Randomize(RValue& r, CInstance*, CInstance*, int, RValue*) {
  SeedLocked();
  const uint64_t t = uint64_t(Timing_GetMicroseconds() + Timing_GetStartTime());
  const uint32_t lo = uint32_t(t), hi = uint32_t(t >> 32);
  // Swapping the halves of the low word moves its fast-changing bits to the top before the mix.
  // For t = 0x0000000100020003 the swap gives 0x00030002, the sum 0x00020004 and the seed
  // 0x00010006.
  const uint32_t seed = ((lo >> 16) | (lo << 16)) ^ (hi + lo);
  Random_Reseed(seed);
  Result_SetReal(r, double(seed));
}
void F_Choose(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
  std::vector<RValue*> p = Pointers(argc, a);
  Random_Choose(&r, argc, p.data());
}

// ---- rounding, powers, logarithms ----------------------------------------------

template <double (*F)(double)>
void Unary(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  // The function is a template argument, so each use in the table is a handler of its own with the
  // common builtin signature.
  Result_SetReal(r, F(QkGetReal(a, 0)));
}

double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }
// Truncation goes towards zero, so the fraction keeps the sign: -1.25 gives -0.25.
double Frac(double x) { return x - std::trunc(x); }
double Sqr(double x) { return x * x; }
double Exp(double x) { return std::exp(x); }
double Ln(double x) { return std::log(x); }
// Divides by the natural logarithm of 2, so rounding may leave a power of two slightly off a whole
// number.
double Log2(double x) { return std::log(x) / 0.6931471805599453; }
double Log10(double x) { return std::log10(x); }
double Tan(double x) { return std::tan(x); }
double DSin(double x) { return std::sin(x * kPi / 180); }
double DCos(double x) { return std::cos(x * kPi / 180); }
double DTan(double x) { return std::tan(x * kPi / 180); }
double ArcTan(double x) { return std::atan(x); }
double DArcTan(double x) { return std::atan(x) * 180 / kPi; }
double RadToDeg(double x) { return x * 180 / kPi; }

void F_Sqrt(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  const double x = QkGetReal(a, 0);
  // A value just below zero, within the epsilon, counts as zero so that rounding noise raises no
  // error. NaN fails the comparison and reaches the error branch.
  if (x >= -g_MathEpsilon) {
    Result_SetReal(r, std::sqrt(std::max(x, 0.0)));
    return;
  }
  Code_Error(std::isnan(x) ? "Cannot apply sqrt to NaN" : "Cannot apply sqrt to negative number.");
  r.kind = VALUE_REAL;
}

void F_Logn(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  // The base comes first: arguments 2 and 8 give 3.
  Result_SetReal(r, std::log(QkGetReal(a, 1)) / std::log(QkGetReal(a, 0)));
}
void F_Power(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  Result_SetReal(r, std::pow(QkGetReal(a, 0), QkGetReal(a, 1)));
}

// ---- inverse trigonometry --------------------------------------------------------

// x within [-1, 1] give or take the epsilon gives f of the clamped x, else the
// error; a swallowed error leaves `fallback` (a real) behind.
void ArcFunction(RValue& r, double x, double (*f)(double), double scale, const char* error, bool zeroOnError) {
  // The clamp matters because asin and acos return NaN just outside [-1, 1], which the epsilon
  // lets through. NaN fails both comparisons and ends in the error. The scale turns radians into
  // degrees for the d variants.
  if (x >= -1 - g_MathEpsilon && x <= 1 + g_MathEpsilon) {
    Result_SetReal(r, f(std::clamp(x, -1.0, 1.0)) * scale);
    return;
  }
  Code_Error("%s", error);
  if (zeroOnError) Result_SetReal(r, 0);
  else r.kind = VALUE_REAL;
}
double Asin(double x) { return std::asin(x); }
double Acos(double x) { return std::acos(x); }

void F_ArcSin(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  // The argument is narrowed to single precision here, unlike in the other inverse functions, so
  // results can differ from darcsin in the later digits.
  ArcFunction(r, double(QkGetFloat(a, 0)), Asin, 1, "Error in function arcsin().", false);
}
void F_DArcSin(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  ArcFunction(r, QkGetReal(a, 0), Asin, 180 / kPi, "Error in function arcsin().", false);
}
void F_ArcCos(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  ArcFunction(r, QkGetReal(a, 0), Acos, 1, "Error in function arccos().", true);
}
void F_DArcCos(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  ArcFunction(r, QkGetReal(a, 0), Acos, 180 / kPi, "Error in function arccos().", true);
}
void F_ArcTan2(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  // The first argument is y and the second x, as in atan2 itself.
  Result_SetReal(r, std::atan2(QkGetReal(a, 0), QkGetReal(a, 1)));
}
void F_DArcTan2(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  Result_SetReal(r, std::atan2(QkGetReal(a, 0), QkGetReal(a, 1)) * 180 / kPi);
}

// ---- several values ----------------------------------------------------------------

void F_Min(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
  std::vector<RValue*> p = Pointers(argc, a);
  Math_Min(&r, argc, p.data());
}
void F_Max(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
  std::vector<RValue*> p = Pointers(argc, a);
  Math_Max(&r, argc, p.data());
}
void F_Mean(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
  double sum = 0;
  for (int i = 0; i < argc; ++i) sum += QkGetReal(a, i);
  Result_SetReal(r, argc > 0 ? sum / argc : 0);
}

// An order for qsort (a NaN difference answering 1 both ways is none, and qsort
// may then read outside the array): NaNs after every number, equal values 0.
int CompareDoubles(const void* pa, const void* pb) {
  const double a = *static_cast<const double*>(pa);
  const double b = *static_cast<const double*>(pb);
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) == std::isnan(b) ? 0 : (std::isnan(a) ? 1 : -1);
  return a == b ? 0 : (a < b ? -1 : 1);
}

void F_Median(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
  Result_SetReal(r, 0);
  if (argc < 1) return;
  std::vector<double> v(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) v[size_t(i)] = QkGetReal(a, i);
  std::qsort(v.data(), v.size(), sizeof(double), CompareDoubles);
  // An even count takes the upper of the two middle values without averaging: 1, 2, 3, 4 gives
  // index 2, which is 3.
  Result_SetReal(r, v[size_t(argc / 2)]);
}

void F_Clamp(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  Result_SetReal(r, Math_Clamp(QkGetReal(a, 0), QkGetReal(a, 1), QkGetReal(a, 2)));
}
void F_Lerp(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  const double from = QkGetReal(a, 0), to = QkGetReal(a, 1), t = QkGetReal(a, 2);
  // The factor is not limited to 0..1, so 10, 20 and 1.5 give 25.
  Result_SetReal(r, t * (to - from) + from);
}

// ---- conversions ---------------------------------------------------------------------

void F_Real(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  // Reals take the short way; the mask strips any extra bits from the kind before the comparison.
  Result_SetReal(r, (a[0].kind & KIND_MASK) == VALUE_REAL ? a[0].real : RValue_ToReal(&a[0]));
}
void F_Bool(RValue& r, CInstance*, CInstance*, int, RValue* a) { Result_SetBool(r, RValue_ToBool(&a[0])); }
void F_Int64(RValue& r, CInstance*, CInstance*, int, RValue* a) { Result_SetInt64(r, RValue_ToInt64(&a[0])); }
void F_Ptr(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  // Converted before the result is released, so the argument is read while it is still whole.
  const intptr_t p = RValue_ToPtr(&a[0]);
  RValue_Free(&r);
  r.ptr = reinterpret_cast<void*>(p);
  r.flags = 0;
  r.kind = VALUE_PTR;
}

void F_Abs(RValue& r, CInstance*, CInstance*, int, RValue* a) { Result_SetReal(r, Math_Abs(QkGetReal(a, 0))); }
void F_Sign(RValue& r, CInstance*, CInstance*, int, RValue* a) { Result_SetReal(r, Math_Sign(QkGetReal(a, 0))); }

// The last column is the argument count; the rows with -1 belong to handlers that work from argc.
// Both spellings of randomize share one handler.
const BuiltinRow kRows[] = {
    {"random", F_Random, 1},
    {"random_range", F_RandomRange, 2},
    {"irandom", F_IRandom, 1},
    {"irandom_range", F_IRandomRange, 2},
    {"random_set_seed", F_RandomSetSeed, 1},
    {"random_get_seed", F_RandomGetSeed, 0},
    {"randomize", F_Randomize, 0},
    {"randomise", F_Randomize, 0},
    {"choose", F_Choose, -1},
    {"abs", F_Abs, 1},
    {"round", Unary<RoundEven>, 1},
    {"floor", Unary<Floor>, 1},
    {"ceil", Unary<Ceil>, 1},
    {"sign", F_Sign, 1},
    {"frac", Unary<Frac>, 1},
    {"sqrt", F_Sqrt, 1},
    {"sqr", Unary<Sqr>, 1},
    {"exp", Unary<Exp>, 1},
    {"ln", Unary<Ln>, 1},
    {"log2", Unary<Log2>, 1},
    {"log10", Unary<Log10>, 1},
    {"logn", F_Logn, 2},
    {"power", F_Power, 2},
    {"sin", Unary<Math_Sin>, 1},
    {"cos", Unary<Math_Cos>, 1},
    {"tan", Unary<Tan>, 1},
    {"dsin", Unary<DSin>, 1},
    {"dcos", Unary<DCos>, 1},
    {"dtan", Unary<DTan>, 1},
    {"arcsin", F_ArcSin, 1},
    {"arccos", F_ArcCos, 1},
    {"darcsin", F_DArcSin, 1},
    {"darccos", F_DArcCos, 1},
    {"arctan", Unary<ArcTan>, 1},
    {"darctan", Unary<DArcTan>, 1},
    {"arctan2", F_ArcTan2, 2},
    {"darctan2", F_DArcTan2, 2},
    {"degtorad", Unary<Math_DegToRad>, 1},
    {"radtodeg", Unary<RadToDeg>, 1},
    {"min", F_Min, -1},
    {"max", F_Max, -1},
    {"mean", F_Mean, -1},
    {"median", F_Median, -1},
    {"clamp", F_Clamp, 3},
    {"lerp", F_Lerp, 3},
    {"real", F_Real, 1},
    {"bool", F_Bool, 1},
    {"int64", F_Int64, 1},
    {"ptr", F_Ptr, 1},
};

}  // namespace

double Random_Real(double x) { return x * Random_NextDouble(1); }

double Random_Range(double a, double b) {
  const double u = Random_NextDouble(1);
  // The bounds may come in either order: 5 and 2 with a draw of 0.5 give 2 + 0.5 * 3 = 3.5.
  return std::min(a, b) + u * (a < b ? b - a : a - b);
}

double Random_Int(int64_t n) {
  const double away = n >= 0 ? double(n) + 1.0 : double(n) - 1.0;
  // Beyond the 64-bit range the step is held at its end.
  if (away >= 9223372036854775807.0 || away <= -9223372036854775807.0) return IntBelow(IntAwayFromZero(n));
  // For n = 5 the step is 6, giving 0 to 5. For n = 0 it is 1, so the result is 0 and IntBelow
  // never sees a zero.
  return IntBelow(int64_t(away));
}

double Random_IntRange(int64_t a, int64_t b) {
  const int64_t lo = std::min(a, b);
  // The unsigned difference holds even when the signed one would overflow, and the added 1
  // includes both ends. It wraps to 0 only for the full 64-bit range, which the next line must
  // catch before the remainder.
  const uint64_t span = (a < b ? uint64_t(b) - uint64_t(a) : uint64_t(a) - uint64_t(b)) + 1;
  const uint64_t r = span == 0 ? uint64_t(Random63()) : uint64_t(Random63()) % span;
  // For 3 and 7 the span is 5, so a draw of 12 leaves 2 and gives 5. The addition is unsigned so
  // that a negative lower bound wraps round to the right value.
  return double(int64_t(uint64_t(lo) + r));
}

RValue* Random_Choose(RValue* out, int count, RValue** values) {
  // As the output is released first, it must not be one of the values to choose from.
  RValue_Free(out);
  RValue_SetReal(out, 0);
  if (count < 1) return out;
  // The index is held at count - 1, so a draw equal to the count still stays inside the array.
  const auto i = uint32_t(std::min<uint64_t>(Random_NextBelow(count), uint64_t(count - 1)));
  RValue_Assign(out, values[i]);
  return out;
}

double Math_Abs(double x) { return std::fabs(x); }
// Negative zero gives 0. NaN fails both comparisons and gives -1.
double Math_Sign(double x) { return x > 0 ? 1 : x == 0 ? 0 : -1; }
double Math_Sin(double x) { return std::sin(x); }
double Math_Cos(double x) { return std::cos(x); }
double Math_DegToRad(double x) { return x * kPi / 180; }
double Math_Clamp(double x, double lo, double hi) {
  // The upper bound is applied last and wins when the bounds cross: 5 with bounds 10 and 3 gives
  // 3. A NaN x passes through both comparisons unchanged.
  const double t = lo > x ? lo : x;
  return hi < t ? hi : t;
}

RValue* Math_Min(RValue* out, int count, RValue** values) {
  return Pick(out, count, values, [](double m, double v) { return m > v; });
}
RValue* Math_Max(RValue* out, int count, RValue** values) {
  return Pick(out, count, values, [](double m, double v) { return m < v; });
}

BuiltinGroup Maths_Builtins() { return BuiltinGroup_Of(kRows); }
