// 4 x 4 float matrices, m[0]..m[15] in four rows of four. Vectors are rows
// multiplied on the left (v' = v x M), so the translation sits in m[12..14].
#pragma once

// out = a x b. `out` may be the same array as `a` or `b`.
void Matrix_Multiply(float* out, const float* a, const float* b);
// Same product as Matrix_Multiply, four columns at a time.
void Matrix_MultiplySIMD(float* out, const float* a, const float* b);

void Matrix_BuildIdentity(float* out);
// out = the inverse of m (out may be m); false (out untouched) for a singular matrix.
bool Matrix_Invert(float* out, const float* m);
// Angles in degrees.
void Matrix_BuildRotationX(float* out, float angle);
void Matrix_BuildRotationY(float* out, float angle);
void Matrix_BuildRotationZ(float* out, float angle);
// `axis` (3 floats) is normalised in place. A zero axis gives the identity.
void Matrix_BuildRotationAxis(float* out, float* axis, float angle);
// eye, at and up are 3 floats each.
void Matrix_BuildLookAt(float* out, const float* eye, const float* at, const float* up);
// Vertical field of view in radians. Degenerate arguments give the identity.
void Matrix_BuildPerspectiveFov(float* out, float fov, float aspect, float znear, float zfar);
void Matrix_BuildPerspective(float* out, float width, float height, float znear, float zfar);
void Matrix_BuildOrtho(float* out, float width, float height, float znear, float zfar);
