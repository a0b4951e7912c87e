/*
 * Checks the colour and matrix helpers against values worked out by hand. The colour tests run
 * conversions, blending and multiplication over tables of packed colours, then send a grid of
 * colours through HSV and back. The matrix tests fix the conventions callers depend on: row
 * vectors, translation in the last row, angles in degrees for the rotations and radians for the
 * field of view. They also hold the SIMD product to the scalar one, and require an identity matrix
 * where a projection or a rotation axis is degenerate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "runtime/platform/colour.h"
#include "runtime/platform/matrix.h"

namespace {

// --- colours (0x00BBGGRR) ---

TEST(Colour, ToHSV) {
  // Hue runs from 0 to 255 for a full turn, so green at 120 degrees is 85. For 0x336699 the
  // channels span 51 to 153: saturation is 102 / 153 * 255 = 170, and hue is 60 * (102 - 51) / 102
  // = 30 degrees, or 21.25.
  const struct {
    uint32_t colour;
    float h, s, v;
  } cases[] = {
      {0x0000FF, 0.0f, 255.0f, 255.0f},     // red
      {0x00FF00, 85.0f, 255.0f, 255.0f},    // green
      {0xFF0000, 170.0f, 255.0f, 255.0f},   // blue
      {0x00FFFF, 42.5f, 255.0f, 255.0f},    // yellow
      {0xFF00FF, 212.5f, 255.0f, 255.0f},   // magenta: negative hue wraps by 360
      {0x000000, 0.0f, 0.0f, 0.0f},
      {0xFFFFFF, 0.0f, 0.0f, 255.0f},
      {0x808080, 0.0f, 0.0f, 128.0f},
      {0x336699, 21.25f, 170.0f, 153.0f},  // red 0x99, green 0x66, blue 0x33
      {0xFF0000FF, 0.0f, 255.0f, 255.0f},  // the top byte is ignored
  };
  for (const auto& c : cases) {
    // No expected value is negative, so an output the call leaves unwritten shows up as -1.
    float h = -1, s = -1, v = -1;
    Colour_ToHSV(c.colour, &h, &s, &v);
    EXPECT_NEAR(h, c.h, 1e-3) << std::hex << c.colour;
    EXPECT_NEAR(s, c.s, 1e-3) << std::hex << c.colour;
    EXPECT_NEAR(v, c.v, 1e-3) << std::hex << c.colour;
  }
}

TEST(Colour, HSVToRGB) {
  const struct {
    double h, s, v;
    uint32_t colour;
  } cases[] = {
      {0, 0, 128, 0x808080},     // grey
      {100, 0, 255, 0xFFFFFF},   // no saturation: hue ignored
      {0, 255, 255, 0x0000FF},   // red
      {85, 255, 255, 0x00FF00},  // green
      {170, 255, 255, 0xFF0000}, // blue
      {255, 255, 255, 0x0000FF}, // hue 360 degrees is hue 0
      {42.5, 255, 255, 0x00FFFF},
      {21.25, 170, 153, 0x336699},
      {0, 255, 0, 0x000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Colour_HSVToRGB(c.h, c.s, c.v), c.colour) << c.h << ',' << c.s << ',' << c.v;
  }
}

TEST(Colour, HSVRoundTrip) {
  // Steps of 17 reach both 0 and 255, giving 16 levels per channel and 4096 colours. The round
  // trip must be exact although h, s and v are floats.
  for (uint32_t r = 0; r < 256; r += 17) {
    for (uint32_t g = 0; g < 256; g += 17) {
      for (uint32_t b = 0; b < 256; b += 17) {
        const uint32_t colour = r | (g << 8) | (b << 16);
        float h, s, v;
        Colour_ToHSV(colour, &h, &s, &v);
        ASSERT_EQ(Colour_HSVToRGB(h, s, v), colour) << std::hex << colour;
      }
    }
  }
}

TEST(Colour, OutOfRangeHSVStaysAColour) {
  // Hues past 255 wrap, values past 255 saturate; nothing spills into the top byte.
  EXPECT_EQ(Colour_HSVToRGB(255 + 85, 255, 255), 0x00FF00u);
  // A negative hue wraps upwards: -85 + 255 = 170, which is blue.
  EXPECT_EQ(Colour_HSVToRGB(-85, 255, 255), Colour_HSVToRGB(170, 255, 255));
  EXPECT_EQ(Colour_HSVToRGB(0, 0, 1000), 0xFFFFFFu);
  EXPECT_EQ(Colour_HSVToRGB(0, 0, -5), 0u);
  // A hue that is not a number gives the same red as hue 0.
  EXPECT_EQ(Colour_HSVToRGB(std::nan(""), 255, 255), 0x0000FFu);
}

TEST(Colour, ClampHSV) {
  double h = -5, s = 300, v = 128;
  Colour_ClampHSV(&h, &s, &v);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(s, 255);
  EXPECT_EQ(v, 128);
}

TEST(Colour, Merge) {
  // Each channel is blended by itself as a + (b - a) * amount. For 0x0000FF and 0xFF0000 at 0.25,
  // red is 191.25 and becomes 0xBF, blue is 63.75 and becomes 0x40. At -1.0 the red of the last
  // case would be 16 - 239 = -223, so it stops at 0.
  const struct {
    uint32_t a, b;
    double amount;
    uint32_t result;
  } cases[] = {
      {0x000000, 0xFFFFFF, 0.5, 0x808080},  // 127.5 rounds to even 128
      {0x000000, 0x000005, 0.5, 0x000002},  // 2.5 rounds to even 2
      {0x000000, 0x000003, 0.5, 0x000002},  // 1.5 rounds to even 2
      {0x102030, 0x405060, 0.0, 0x102030},
      {0x102030, 0x405060, 1.0, 0x405060},
      {0x0000FF, 0xFF0000, 0.25, 0x4000BF},
      {0xFF000000, 0xFF000000, 0.5, 0x000000},  // top byte of the result is 0
      {0x000080, 0x0000FF, 2.0, 0x0000FF},      // past the ends: channels saturate
      {0x000010, 0x0000FF, -1.0, 0x000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Colour_Merge(c.a, c.b, c.amount), c.result)
        << std::hex << c.a << ' ' << c.b << ' ' << c.amount;
  }
}

TEST(Colour, MultiplyMakeAndTriples) {
  EXPECT_EQ(Colour_Multiply(0xFFFFFF, 0x336699), 0x336699u);
  EXPECT_EQ(Colour_Multiply(0x808080, 0x808080), 0x404040u);  // 128*128/255 = 64.25
  EXPECT_EQ(Colour_Multiply(0x0000FF, 0x00FF00), 0x000000u);
  EXPECT_EQ(Colour_Multiply(0x10FF20, 0xFF80FF), 0x108020u);
  // The first argument lands in the highest of the three bytes, which is blue in this layout. The
  // byte triple below follows the same order.
  EXPECT_EQ(Colour_Make(0x12, 0x34, 0x56), 0x123456u);
  const uint8_t bytes[3] = {0xAB, 0xCD, 0xEF};
  EXPECT_EQ(Colour_FromByteTriple(bytes), 0xABCDEFu);
}

// --- matrices (row vectors, translation in 12..14) ---

void ExpectMatrixNear(const float* got, const float* want, const char* what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << what << " element " << i;
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// v x M for a row vector (x, y, z, 1).
void Transform(const float* m, const float* v, float* out) {
  // The fourth component of v is taken as 1, so row 3 is added unscaled and v needs only three
  // floats. The result has four, so out must have room for w.
  for (int k = 0; k < 4; ++k) out[k] = v[0] * m[k] + v[1] * m[4 + k] + v[2] * m[8 + k] + m[12 + k];
}

TEST(Matrix, MultiplyRowMajorProduct) {
  float a[16], b[16], out[16];
  for (int i = 0; i < 16; ++i) {
    a[i] = float(i + 1);
    b[i] = float((i * 3) % 7 - 2);
  }
  // Element 0 is row 0 of a times column 0 of b: 1 * -2 + 2 * 3 + 3 * 1 + 4 * -1 = 3. Swapped
  // operands would give other numbers.
  const float want[16] = {3, 19, 0, 9, 7, 43, 16, 17, 11, 67, 32, 25, 15, 91, 48, 33};
  Matrix_Multiply(out, a, b);
  ExpectMatrixNear(out, want, "scalar");
  Matrix_MultiplySIMD(out, a, b);
  ExpectMatrixNear(out, want, "simd");

  // Aliased output gives the same product.
  float alias[16];
  std::memcpy(alias, a, sizeof a);
  Matrix_Multiply(alias, alias, b);
  ExpectMatrixNear(alias, want, "scalar, out = a");
  std::memcpy(alias, b, sizeof b);
  Matrix_MultiplySIMD(alias, a, alias);
  ExpectMatrixNear(alias, want, "simd, out = b");
}

TEST(Matrix, SIMDMatchesScalar) {
  float a[16], b[16], scalar[16], simd[16];
  // A fixed seed repeats the same matrices on every run, so a failing round can be reproduced.
  uint32_t x = 12345;
  auto next = [&x] {
    x = x * 1664525u + 1013904223u;
    // The shift leaves 24 bits, so the cast stays positive and values lie between 0 and about 54.
    // Sums without negative terms cannot cancel, which keeps the two versions within the few units
    // in the last place that ASSERT_FLOAT_EQ allows even if they add in another order.
    return float(int32_t(x >> 8) % 2000) / 37.0f;
  };
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 16; ++i) {
      a[i] = next();
      b[i] = next();
    }
    Matrix_Multiply(scalar, a, b);
    Matrix_MultiplySIMD(simd, a, b);
    for (int i = 0; i < 16; ++i) ASSERT_FLOAT_EQ(simd[i], scalar[i]) << "round " << round;
  }
}

TEST(Matrix, TranslationComposesInRowVectorOrder) {
  // Translate by (10, 20, 30) then scale by 2: the point (1, 2, 3) goes to (22, 44, 66).
  float translate[16], scale[16], both[16];
  std::memcpy(translate, kIdentity, sizeof translate);
  translate[12] = 10;
  translate[13] = 20;
  translate[14] = 30;
  std::memcpy(scale, kIdentity, sizeof scale);
  scale[0] = scale[5] = scale[10] = 2;
  // The left operand acts first: (1 + 10) * 2 = 22. The other order would scale first and give 1 *
  // 2 + 10 = 12.
  Matrix_Multiply(both, translate, scale);
  const float p[3] = {1, 2, 3};
  float q[4];
  Transform(both, p, q);
  EXPECT_FLOAT_EQ(q[0], 22);
  EXPECT_FLOAT_EQ(q[1], 44);
  EXPECT_FLOAT_EQ(q[2], 66);
  EXPECT_FLOAT_EQ(q[3], 1);
}

TEST(Matrix, Rotations) {
  float m[16];
  Matrix_BuildRotationZ(m, 90);
  // With row vectors, row 0 is where (1, 0, 0) goes: to (0, -1, 0) for a positive quarter turn
  // about z.
  const float z90[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ExpectMatrixNear(m, z90, "z 90");
  Matrix_BuildRotationX(m, 90);
  const float x90[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  ExpectMatrixNear(m, x90, "x 90");
  Matrix_BuildRotationY(m, 90);
  const float y90[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
  ExpectMatrixNear(m, y90, "y 90");
  Matrix_BuildRotationZ(m, 0);
  ExpectMatrixNear(m, kIdentity, "z 0");
}

TEST(Matrix, RotationAxisNormalisesAndTurnsOppositeToAxisBuilders) {
  float m[16], z[16];
  float axis[3] = {0, 0, 2};
  Matrix_BuildRotationAxis(m, axis, 30);
  EXPECT_FLOAT_EQ(axis[2], 1.0f);  // normalised in place
  Matrix_BuildRotationZ(z, 30);
  // About z, the axis form is the transpose of the z rotation.
  const float s = std::sin(30 * 0.017453292f), c = std::cos(30 * 0.017453292f);
  const float want[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ExpectMatrixNear(m, want, "axis z 30");
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(m[r * 4 + k], z[k * 4 + r], 1e-6f);

  // An arbitrary axis: a vector along the axis is left where it is.
  float diagonal[3] = {1, 1, 1};
  Matrix_BuildRotationAxis(m, diagonal, 77);
  EXPECT_NEAR(diagonal[0], 1 / std::sqrt(3.0f), 1e-6f);
  float q[4];
  // The call above has already scaled diagonal to unit length in place, so the vector sent through
  // the matrix is the normalised one.
  Transform(m, diagonal, q);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(q[i], diagonal[i], 1e-5f);

  // An axis without length has no direction to normalise, and the answer is no rotation whatever
  // the angle.
  float zero[3] = {0, 0, 0};
  Matrix_BuildRotationAxis(m, zero, 45);
  ExpectMatrixNear(m, kIdentity, "zero axis");
}

TEST(Matrix, LookAt) {
  float m[16];
  {
    // The up vector has length 3, yet the expected rows are unit length, so it must be normalised
    // on the way. Element 14 is the eye's distance along the view axis with its sign turned:
    // -(-10) = 10.
    const float eye[3] = {0, 0, -10}, at[3] = {0, 0, 0}, up[3] = {0, 3, 0};
    Matrix_BuildLookAt(m, eye, at, up);
    const float want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1};
    ExpectMatrixNear(m, want, "looking down +z");
  }
  {
    const float eye[3] = {5, 0, 0}, at[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    Matrix_BuildLookAt(m, eye, at, up);
    // The camera's axes stand in the columns: right is (0, 0, 1), up is (0, 1, 0) and forward is
    // (-1, 0, 0).
    const float want[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 5, 1};
    ExpectMatrixNear(m, want, "looking down -x");
    // The target lands straight ahead at its distance.
    float q[4];
    Transform(m, at, q);
    EXPECT_NEAR(q[0], 0, 1e-6f);
    EXPECT_NEAR(q[1], 0, 1e-6f);
    EXPECT_NEAR(q[2], 5, 1e-6f);
  }
  {
    // Eye on the target: no NaNs in the result.
    const float eye[3] = {1, 2, 3}, up[3] = {0, 1, 0};
    Matrix_BuildLookAt(m, eye, eye, up);
    for (int i = 0; i < 16; ++i) EXPECT_FALSE(std::isnan(m[i])) << i;
  }
}

TEST(Matrix, Projections) {
  float m[16];
  Matrix_BuildPerspectiveFov(m, std::numbers::pi_v<float> / 2, 2, 1, 101);
  // Half of the 90 degree angle has cotangent 1, which is divided by the aspect of 2 for x. Depth
  // uses far / (far - near) = 1.01, so z = 1 maps to 0 and z = 101 to 1 after the division by w,
  // which element 11 fills with z.
  const float fov[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0};
  ExpectMatrixNear(m, fov, "perspective fov");

  Matrix_BuildPerspective(m, 2, 4, 1, 3);
  // The scales are 2 * near / width = 1 and 2 * near / height = 0.5, with 3 / (3 - 1) = 1.5 for
  // depth.
  const float persp[16] = {1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0};
  ExpectMatrixNear(m, persp, "perspective");

  Matrix_BuildOrtho(m, 200, 100, 2, 10);
  // Here w stays 1 and depth is linear: (z - 2) / 8, hence 0.125 and -0.25.
  const float ortho[16] = {0.01f, 0, 0, 0, 0, 0.02f, 0, 0, 0, 0, 0.125f, 0, 0, 0, -0.25f, 1};
  ExpectMatrixNear(m, ortho, "ortho");
}

TEST(Matrix, DegenerateProjectionsGiveIdentity) {
  float m[16];
  const struct {
    const char* what;
    void (*build)(float*);
  } cases[] = {
      {"ortho width 0", [](float* o) { Matrix_BuildOrtho(o, 0, 100, 0, 1); }},
      {"ortho height 0", [](float* o) { Matrix_BuildOrtho(o, 100, 0, 0, 1); }},
      {"ortho near = far", [](float* o) { Matrix_BuildOrtho(o, 100, 100, 5, 5); }},
      {"fov 0", [](float* o) { Matrix_BuildPerspectiveFov(o, 0, 1, 1, 10); }},
      {"aspect 0", [](float* o) { Matrix_BuildPerspectiveFov(o, 1, 0, 1, 10); }},
      {"fov near = far", [](float* o) { Matrix_BuildPerspectiveFov(o, 1, 1, 3, 3); }},
      {"perspective width 0", [](float* o) { Matrix_BuildPerspective(o, 0, 1, 1, 10); }},
      {"perspective near = far", [](float* o) { Matrix_BuildPerspective(o, 1, 1, 2, 2); }},
  };
  for (const auto& c : cases) {
    // Fills each float with a huge value. Without it, the identity left by the previous case would
    // hide a builder that writes nothing.
    std::memset(m, 0x7F, sizeof m);
    c.build(m);
    ExpectMatrixNear(m, kIdentity, c.what);
  }
}

}  // namespace
