// Distances, directions, direction vectors, dot products and angle
// differences, computed in single precision where the arguments are floats;
// and the maths epsilon setting.
#include "runtime/builtins/geometry_builtins.h"

#include <cmath>

#include "runtime/builtins/builtin_support.h"
#include "runtime/script/arguments.h"
#include "runtime/value/value_operators.h"

namespace {

constexpr float kPi = 3.1415927f;

// Values just beyond a whole number in magnitude snap to it.
float Snap(float v) {
  float whole;
  // modf cuts towards zero and the fraction keeps the sign, so only values slightly further from
  // zero than a whole number snap: 3.00005 becomes 3 and -3.00005 becomes -3, but 2.99999 has the
  // fraction 0.99999 and stays. This clears the residue of cosines and sines that should be 0,
  // such as the cosine of 90 degrees.
  const float fraction = std::modf(v, &whole);
  return std::fabs(fraction) < 9.9999997e-05f ? whole : v;
}

void F_PointDistance(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const float dx = QkGetFloat(args, 2) - QkGetFloat(args, 0);
  const float dy = QkGetFloat(args, 3) - QkGetFloat(args, 1);
  Result_SetReal(result, std::sqrt(dx * dx + dy * dy));
}

void F_PointDistance3D(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const float dx = QkGetFloat(args, 3) - QkGetFloat(args, 0);
  const float dy = QkGetFloat(args, 4) - QkGetFloat(args, 1);
  const float dz = QkGetFloat(args, 5) - QkGetFloat(args, 2);
  Result_SetReal(result, std::sqrt(dz * dz + (dy * dy + dx * dx)));
}

void F_PointDirection(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, Math_PointDirection(QkGetFloat(args, 0), QkGetFloat(args, 1), QkGetFloat(args, 2),
                                             QkGetFloat(args, 3)));
}

void F_LengthDirX(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, Math_LengthDirX(QkGetFloat(args, 0), QkGetFloat(args, 1)));
}

void F_LengthDirY(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, Math_LengthDirY(QkGetFloat(args, 0), QkGetFloat(args, 1)));
}

void F_DotProduct(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // The plain dot products read and compute in double; the normalised ones below work in float.
  Result_SetReal(result, QkGetReal(args, 1) * QkGetReal(args, 3) + QkGetReal(args, 0) * QkGetReal(args, 2));
}

void F_DotProduct3D(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, QkGetReal(args, 2) * QkGetReal(args, 5) +
                             (QkGetReal(args, 1) * QkGetReal(args, 4) + QkGetReal(args, 0) * QkGetReal(args, 3)));
}

void F_DotProductNormalised(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const float x1 = QkGetFloat(args, 0), y1 = QkGetFloat(args, 1);
  const float x2 = QkGetFloat(args, 2), y2 = QkGetFloat(args, 3);
  // Dividing by both lengths leaves the cosine of the angle between the vectors, from -1 to 1
  // apart from rounding. Both vectors need a length above 0, as the lengths form the divisor.
  Result_SetReal(result, (y1 * y2 + x1 * x2) / (std::sqrt(y1 * y1 + x1 * x1) * std::sqrt(y2 * y2 + x2 * x2)));
}

void F_DotProduct3DNormalised(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const float x1 = QkGetFloat(args, 0), y1 = QkGetFloat(args, 1), z1 = QkGetFloat(args, 2);
  const float x2 = QkGetFloat(args, 3), y2 = QkGetFloat(args, 4), z2 = QkGetFloat(args, 5);
  const float l1 = std::sqrt(z1 * z1 + (y1 * y1 + x1 * x1));
  const float l2 = std::sqrt(z2 * z2 + (y2 * y2 + x2 * x2));
  Result_SetReal(result, (z1 * z2 + (y1 * y2 + x1 * x2)) / (l1 * l2));
}

// Registered with one argument but reads two (a missing second reads as 0).
void F_AngleDifference(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const float a = QkGetFloat(args, 0);
  const float b = argc > 1 ? QkGetFloat(args, 1) : 0.0f;
  // The signed turn from b to a, from -180 up to but not including 180. The inner fmod lies
  // between -360 and 360, so adding 540 makes it positive before the second fmod. For a = 10 and b
  // = 350: -340, then 200, then 20. For the reverse: 340, then 880, which wraps to 160, then -20.
  // Exactly opposite angles give -180.
  Result_SetReal(result, std::fmod(std::fmod(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f);
}

void F_MathSetEpsilon(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const double e = QkGetReal(args, 0);
  // Values outside 0 up to 1 are ignored and the old setting stays. Zero is replaced by 1e-11, so
  // the epsilon set here is always above 0.
  if (e >= 0 && e < 1) g_MathEpsilon = e == 0 ? 1e-11 : e;
}

void F_MathGetEpsilon(RValue& result, CInstance*, CInstance*, int, RValue*) { Result_SetReal(result, g_MathEpsilon); }

// Both spellings of the normalised names share one handler, so a change to it reaches both.
const BuiltinRow kRows[] = {
    {"point_distance", F_PointDistance, 4},
    {"point_distance_3d", F_PointDistance3D, 6},
    {"point_direction", F_PointDirection, 4},
    {"lengthdir_x", F_LengthDirX, 2},
    {"lengthdir_y", F_LengthDirY, 2},
    {"dot_product", F_DotProduct, 4},
    {"dot_product_3d", F_DotProduct3D, 6},
    {"dot_product_normalised", F_DotProductNormalised, 4},
    {"dot_product_normalized", F_DotProductNormalised, 4},
    {"dot_product_3d_normalised", F_DotProduct3DNormalised, 6},
    {"dot_product_3d_normalized", F_DotProduct3DNormalised, 6},
    {"angle_difference", F_AngleDifference, 1},
    {"math_set_epsilon", F_MathSetEpsilon, 1},
    {"math_get_epsilon", F_MathGetEpsilon, 0},
};

}  // namespace

float Math_PointDirection(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  // Vertical directions are answered exactly, without rounding from atan2. As y grows downwards, a
  // positive dy points down, which is 270. Two equal points give 0.
  if (dx == 0) {
    if (dy > 0) return 270.0f;
    if (dy < 0) return 90.0f;
    return 0.0f;
  }
  const float a = std::atan2(dy, dx) * 180.0f / kPi;
  // atan2 measures clockwise on screen because y grows downwards, so the sign is flipped and
  // negative results are brought into 0 to 360. From (0, 0) to (1, 1) the angle is 45 and the
  // result 315; to (1, -1) it is -45 and the result 45.
  return a > 0 ? 360.0f - a : -a;
}

float Math_LengthDirX(float length, float direction) {
  const float r = direction * kPi / 180.0f;
  return Snap(std::cos(r) * length);
}

float Math_LengthDirY(float length, float direction) {
  const float r = direction * kPi / 180.0f;
  // Negated because y grows downwards: length 10 in direction 90 gives -10, which is up. This
  // matches Math_PointDirection.
  return Snap(-(std::sin(r) * length));
}

BuiltinGroup Geometry_Builtins() { return BuiltinGroup_Of(kRows); }
