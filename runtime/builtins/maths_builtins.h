// Maths and random builtins (rounding, powers, logarithms, trigonometry,
// min/max/mean/median, clamping, conversions, the random generator's draws),
// and the typed shortcuts compiled game code calls with plain doubles.
#pragma once

#include <cstdint>

#include "runtime/builtins/builtin_rows.h"

struct RValue;

double Random_Real(double x);
double Random_Range(double a, double b);
double Random_Int(int64_t n);
double Random_IntRange(int64_t a, int64_t b);
RValue* Random_Choose(RValue* out, int count, RValue** values);
double Math_Abs(double x);
double Math_Sign(double x);
double Math_Sin(double x);
double Math_Cos(double x);
double Math_DegToRad(double x);
double Math_Clamp(double x, double lo, double hi);
RValue* Math_Min(RValue* out, int count, RValue** values);
RValue* Math_Max(RValue* out, int count, RValue** values);

BuiltinGroup Maths_Builtins();
