// Numbers of the script as compiled code computes with them: a double whose
// comparisons go through the runtime's value comparison, so two numbers within
// the comparison epsilon (0.00001; the game never changes it) are equal. The
// maths functions the game calls give such numbers, except abs: the game's code
// compares the absolute value with a constant exactly (abs(xspd) <= 0 holds only
// for 0), so abs gives a plain double.
#pragma once

#include <cmath>

#include "runtime/builtins/maths_builtins.h"
#include "runtime/data/value_compare.h"
#include "runtime/value/value_operators.h"

namespace kwl {

class Num {
 public:
  constexpr Num() = default;
  constexpr Num(double value) : m_value(value) {}  // NOLINT: numbers read as numbers
  constexpr double real() const { return m_value; }

  Num& operator+=(Num other) { m_value += other.m_value; return *this; }
  Num& operator-=(Num other) { m_value -= other.m_value; return *this; }
  Num& operator*=(Num other) { m_value *= other.m_value; return *this; }
  Num& operator/=(Num other) { m_value /= other.m_value; return *this; }

 private:
  double m_value = 0;
};

inline Num operator+(Num a, Num b) { return a.real() + b.real(); }
inline Num operator-(Num a, Num b) { return a.real() - b.real(); }
inline Num operator*(Num a, Num b) { return a.real() * b.real(); }
inline Num operator/(Num a, Num b) { return a.real() / b.real(); }
inline Num operator-(Num a) { return -a.real(); }

// -1, 0, 1, or -2 when not comparable (a NaN difference).
inline int Compare(Num a, Num b) {
  return RValue_CompareRealDifference(a.real(), b.real(), g_MathEpsilon, kCompareIncomparable);
}
inline bool operator==(Num a, Num b) { return Compare(a, b) == 0; }
inline bool operator!=(Num a, Num b) { return Compare(a, b) != 0; }
inline bool operator<(Num a, Num b) { return Compare(a, b) == -1; }
inline bool operator>(Num a, Num b) { return Compare(a, b) == 1; }
inline bool operator<=(Num a, Num b) {
  const int c = Compare(a, b);
  return c == -1 || c == 0;
}
inline bool operator>=(Num a, Num b) {
  const int c = Compare(a, b);
  return c == 1 || c == 0;
}

// ---- Maths of the script (the runtime's typed shortcuts) ------------------------
inline double abs(Num x) { return Math_Abs(x.real()); }
inline Num sin(Num x) { return Math_Sin(x.real()); }
inline Num cos(Num x) { return Math_Cos(x.real()); }
inline Num ceil(Num x) { return std::ceil(x.real()); }
inline Num floor(Num x) { return std::floor(x.real()); }
inline Num sign(Num x) { return Math_Sign(x.real()); }
// The first of equal values, as min and max pick over their arguments.
inline Num min(Num a, Num b) { return a.real() > b.real() ? b : a; }
inline Num max(Num a, Num b) { return a.real() < b.real() ? b : a; }
inline Num clamp(Num x, Num low, Num high) { return Math_Clamp(x.real(), low.real(), high.real()); }
// The script's mod on numbers: the remainder with the sign of the dividend.
inline Num mod(Num a, Num b) { return std::fmod(a.real(), b.real()); }
inline Num degtorad(Num degrees) { return Math_DegToRad(degrees.real()); }

}  // namespace kwl
