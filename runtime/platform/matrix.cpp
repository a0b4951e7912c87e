/*
 * Builds, multiplies and inverts 4 x 4 float matrices for row vectors, in plain arrays supplied by
 * the caller. The builders for rotations, views and projections fill all sixteen elements, so out
 * needs no preparation. Arguments that would divide by zero, such as an empty view width or equal
 * depth planes, mostly end in an identity matrix. No state is kept between calls.
 */
#include "runtime/platform/matrix.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstring>

namespace {

constexpr float kDegToRad = 0.017453292f;

void Zero(float* out) { std::memset(out, 0, 16 * sizeof(float)); }

// A left-handed perspective projection with the given x and y scales.
void Perspective(float* out, float xscale, float yscale, float znear, float zfar) {
  Zero(out);
  out[0] = xscale;
  out[5] = yscale;
  out[10] = zfar / (zfar - znear);
  out[11] = 1.0f;
  out[14] = -znear * zfar / (zfar - znear);
}

struct Vec3 {
  float x, y, z;
};

Vec3 Load(const float* v) { return {v[0], v[1], v[2]}; }
Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector stays zero instead of turning into NaNs.
Vec3 Normalise(Vec3 v) {
  const float length = std::sqrt(Dot(v, v));
  if (length == 0.0f) return v;
  return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

void Matrix_BuildIdentity(float* out) {
  Zero(out);
  out[0] = out[5] = out[10] = out[15] = 1.0f;
}

void Matrix_Multiply(float* out, const float* a, const float* b) {
  // Built in a temporary so that out may alias an input.
  float result[16];
  for (int r = 0; r < 4; ++r) {
    for (int k = 0; k < 4; ++k) {
      // The sum starts from the first product and adds the others in index order;
      // Matrix_MultiplySIMD adds in the same order, so a change here belongs there too.
      float sum = a[r * 4] * b[k];
      for (int i = 1; i < 4; ++i) sum += a[r * 4 + i] * b[i * 4 + k];
      result[r * 4 + k] = sum;
    }
  }
  std::memcpy(out, result, sizeof result);
}

void Matrix_MultiplySIMD(float* out, const float* a, const float* b) {
  // Unaligned loads and stores, because callers pass ordinary float arrays with no promise of
  // 16-byte alignment.
  const __m128 b0 = _mm_loadu_ps(b);
  const __m128 b1 = _mm_loadu_ps(b + 4);
  const __m128 b2 = _mm_loadu_ps(b + 8);
  const __m128 b3 = _mm_loadu_ps(b + 12);
  __m128 rows[4];
  for (int r = 0; r < 4; ++r) {
    // Row r of the product: a[r][0] b0 + a[r][1] b1 + a[r][2] b2 + a[r][3] b3,
    // summed in the same order as the scalar version.
    __m128 sum = _mm_mul_ps(_mm_set1_ps(a[r * 4]), b0);
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(a[r * 4 + 1]), b1));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(a[r * 4 + 2]), b2));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(a[r * 4 + 3]), b3));
    rows[r] = sum;
  }
  // Stored only after all four rows are computed: a is still read inside the loop above, so
  // storing row by row would corrupt the input when out is the same array as a.
  for (int r = 0; r < 4; ++r) _mm_storeu_ps(out + r * 4, rows[r]);
}

namespace {

// A turn by `angle` degrees in the plane of axes i and j (the sine negated at
// row i, column j).
void BuildPlaneRotation(float* out, float angle, int i, int j) {
  const float rad = angle * kDegToRad;
  const float s = std::sin(rad), c = std::cos(rad);
  Matrix_BuildIdentity(out);
  out[i * 4 + i] = c;
  out[i * 4 + j] = -s;
  out[j * 4 + i] = s;
  out[j * 4 + j] = c;
}

}  // namespace

// The three wrappers pass their axes in cyclic order (1,2), (2,0), (0,1). Swapping a pair would
// move the negated sine to the other element and reverse the turn.
void Matrix_BuildRotationX(float* out, float angle) { BuildPlaneRotation(out, angle, 1, 2); }

void Matrix_BuildRotationY(float* out, float angle) { BuildPlaneRotation(out, angle, 2, 0); }

void Matrix_BuildRotationZ(float* out, float angle) { BuildPlaneRotation(out, angle, 0, 1); }

// Builds a turn about any axis through the origin from the axis-angle formula, which holds only
// for a unit axis. The sines have the opposite sign to BuildPlaneRotation: for axis (0,0,1) and 90
// degrees, out[1] is +1, where Matrix_BuildRotationZ gives -1, so the same angle turns the other
// way.
void Matrix_BuildRotationAxis(float* out, float* axis, float angle) {
  const Vec3 n = Normalise(Load(axis));
  // Normalise returns a zero vector unchanged, so this catches an axis without direction; the
  // caller's axis is then left as it was.
  if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) {
    Matrix_BuildIdentity(out);
    return;
  }
  axis[0] = n.x;
  axis[1] = n.y;
  axis[2] = n.z;
  const float rad = angle * kDegToRad;
  const float s = std::sin(rad), c = std::cos(rad), t = 1.0f - c;
  const float x = n.x, y = n.y, z = n.z;
  Zero(out);
  out[0] = t * x * x + c;
  out[1] = t * x * y + s * z;
  out[2] = t * x * z - s * y;
  out[4] = t * x * y - s * z;
  out[5] = t * y * y + c;
  out[6] = t * y * z + s * x;
  out[8] = t * x * z + s * y;
  out[9] = t * y * z - s * x;
  out[10] = t * z * z + c;
  out[15] = 1.0f;
}

// The camera's right, up and forward axes become the first three columns, and the last row moves
// the eye to the origin. With eye (0,0,-10), at (0,0,0) and up (0,1,0), the axes are those of the
// world and out[14] is 10, so the target lies 10 units ahead. If at equals eye, or up is parallel
// to the view, the cross products are zero and the matching columns stay zero rather than NaN.
void Matrix_BuildLookAt(float* out, const float* eye, const float* at, const float* up) {
  const Vec3 e = Load(eye);
  const Vec3 z = Normalise(Sub(Load(at), e));
  // up crossed with forward gives right in this left-handed system; reversing the operands would
  // mirror the view. y is then rebuilt from z and x, so up need not be perpendicular to the view
  // direction.
  const Vec3 x = Normalise(Cross(Normalise(Load(up)), z));
  const Vec3 y = Normalise(Cross(z, x));
  out[0] = x.x; out[1] = y.x; out[2] = z.x; out[3] = 0.0f;
  out[4] = x.y; out[5] = y.y; out[6] = z.y; out[7] = 0.0f;
  out[8] = x.z; out[9] = y.z; out[10] = z.z; out[11] = 0.0f;
  out[12] = -Dot(x, e);
  out[13] = -Dot(y, e);
  out[14] = -Dot(z, e);
  out[15] = 1.0f;
}

void Matrix_BuildPerspectiveFov(float* out, float fov, float aspect, float znear, float zfar) {
  // Only exact zeros and equal planes are refused. Negative values pass, and a negative aspect
  // flips the x axis.
  if (fov == 0.0f || aspect == 0.0f || znear == zfar) {
    Matrix_BuildIdentity(out);
    return;
  }
  // Half the angle gives the half-height of the view at distance 1. With fov = pi/2 and aspect 2,
  // e is 1 and the scales are 0.5 for x and 1 for y.
  const float e = std::tan(fov / 2.0f);
  Perspective(out, 1.0f / e / aspect, 1.0f / e, znear, zfar);
}

void Matrix_BuildPerspective(float* out, float width, float height, float znear, float zfar) {
  if (width == 0.0f || height == 0.0f || znear == zfar) {
    Matrix_BuildIdentity(out);
    return;
  }
  // width and height are measured on the near plane: a point at x = width / 2, z = znear comes out
  // as x = znear, w = znear, which divides to 1.
  Perspective(out, 2.0f * znear / width, 2.0f * znear / height, znear, zfar);
}

void Matrix_BuildOrtho(float* out, float width, float height, float znear, float zfar) {
  if (width == 0.0f || height == 0.0f || znear == zfar) {
    Matrix_BuildIdentity(out);
    return;
  }
  Zero(out);
  out[0] = 2.0f / width;
  out[5] = 2.0f / height;
  // Depth is linear and w stays 1. With znear -100 and zfar 100, out[10] is 0.005 and out[14] is
  // 0.5, so z = 0 lands at 0.5.
  out[10] = 1.0f / (zfar - znear);
  out[14] = znear / (znear - zfar);
  out[15] = 1.0f;
}

// Computes the transposed cofactors into inv and divides them by the determinant. For a diagonal
// of 2s, each diagonal cofactor is 8 and the determinant 16, which gives 0.5.
bool Matrix_Invert(float* out, const float* m) {
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // The first column of inv holds the cofactors of m's first row, so expanding along that row
  // needs no further products.
  const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  // The test is for exact zero; a nearly singular matrix still passes and yields very large
  // elements.
  if (det == 0.0f) return false;
  for (int i = 0; i < 16; ++i) out[i] = inv[i] / det;
  return true;
}

