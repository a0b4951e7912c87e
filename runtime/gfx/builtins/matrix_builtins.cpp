/*
 * Reads script arrays of 16 numbers into local float matrices, computes on those, and writes the
 * outcome to a new array or to one the caller supplies. Matrices are row by row and vertices are
 * row vectors, so translation sits in items 12 to 14 and the left factor of a product applies
 * first. Setting the view or projection also rederives the view area from the pair. The stack is
 * separate from the back end's matrices: its handlers share one fixed array and a depth, and
 * MatrixStack_Reset has to put the identity at its base before first use.
 */
#include "runtime/gfx/builtins/matrix_builtins.h"

#include <cmath>
#include <cstring>

#include "runtime/builtins/builtin_support.h"
#include "runtime/debug/debugger_link_status.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/matrix.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

// Gives the handlers the one signature the row table takes; maybe_unused covers those that ignore
// the result or the arguments.
#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

namespace {

// Pi over 180: script angles are in degrees, the maths library takes radians.
constexpr float kDegToRad = 0.017453292f;
constexpr int kStackSize = 51;
// Entries 0 to s_depth are live and s_depth is the index of the top, not a count. With 51 entries
// there is room for 50 pushes above the base.
float s_stack[kStackSize][16];
int32_t s_depth = 0;

// Null stands for "not an array", which lets callers test the type and then the length on one
// pointer.
ArrayRef* ArrayOf(const RValue& v) { return RValue_Kind(&v) == VALUE_ARRAY ? v.arr : nullptr; }

// Reads 16 items without looking at the length, so callers check it first.
void Read16(const ArrayRef* a, float out[16]) {
  for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(RValue_ToReal(&a->items[i]));
}

void WriteReals(ArrayRef* a, const float* m, int n) {
  for (int i = 0; i < n; ++i) {
    RValue* item = &a->items[i];
    // The array may be one the script supplied, whose items can hold strings or arrays; the old
    // value is released before the number replaces it.
    RValue_Free(item);
    RValue_SetReal(item, m[i]);
  }
}

void NewArray(RValue& result, const float* m, int n) {
  ArrayRef* a = Array_NewValue(&result, n);
  if (a != nullptr) WriteReals(a, m, n);
}

// The result of a builder: into the optional array at `at`, else a new array.
void Output(RValue& result, int argc, RValue* args, int at, const float m[16], const char* name) {
  // `at` is the index of the optional argument, so for matrix_build, with at = 9, a tenth argument
  // selects this branch. An unsuitable one is an error and not a reason to fall back to a new
  // array.
  if (argc > at) {
    ArrayRef* a = ArrayOf(args[at]);
    if (a == nullptr || a->length != 16) {
      Code_Error("%s::Illegal result matrix, expecting an array with 16 elements", name);
      return;
    }
    // Inputs were copied to local floats before the maths, so the destination may be one of the
    // source arrays, as in matrix_multiply(a, b, a).
    WriteReals(a, m, 16);
    return;
  }
  NewArray(result, m, 16);
}

// For builders with one optional output argument: `a` is the count without it and `b` the count
// with it.
bool CountIs(int argc, int a, int b, const char* name) {
  if (argc == a || argc == b) return true;
  Code_Error("%s::Illegal argument count expected %d or %d got %d", name, a, b, argc);
  return false;
}

// Returns -1 once the error is raised; callers test for a negative value before using the kind.
int32_t MatrixKind(const RValue* args) {
  const int32_t kind = QkGetInt32(args, 0);
  if (kind < 0 || kind > 2) {
    Code_Error("Illegal matrix type");
    return -1;
  }
  return kind;
}

// Rebuilds what the view area needs from a view and projection pair. Where a matrix has no
// inverse, the identity stands in, so the back end is still given defined values.
void Derive(const float* view, const float* projection) {
  float inverseView[16];
  float viewProjection[16];
  float inverseViewProjection[16];
  if (!Matrix_Invert(inverseView, view)) Matrix_BuildIdentity(inverseView);
  Matrix_Multiply(viewProjection, view, projection);
  if (!Matrix_Invert(inverseViewProjection, viewProjection)) Matrix_BuildIdentity(inverseViewProjection);
  GR_D3D_DeriveViewArea(view, projection, inverseView, inverseViewProjection);
}

BUILTIN(F_MatrixGet) {
  if (argc != 1 && argc != 2) {
    Code_Error("matrix_get::Illegal argument count expected 1 or 2 got %d", argc);
    return;
  }
  const int32_t kind = MatrixKind(args);
  if (kind < 0) return;
  float m[16];
  GR_GetMatrix(kind, m);
  Output(result, argc, args, 1, m, "matrix_get");
}

BUILTIN(F_MatrixSet) {
  const int32_t kind = MatrixKind(args);
  if (kind < 0) return;
  ArrayRef* a = ArrayOf(args[1]);
  if (a == nullptr) {
    Code_Error("Illegal argument type, expecting matrix");
    return;
  }
  if (a->length != 16) {
    Code_Error("Illegal matrix");
    return;
  }
  float m[16];
  Read16(a, m);
  // The world matrix plays no part in the view area, so nothing is derived for it.
  if (kind == kMatrixWorld) {
    GR_SetMatrix(kMatrixWorld, m);
  } else if (kind == kMatrixProjection) {
    float view[16];
    GR_GetMatrix(kMatrixView, view);
    GR_SetMatrix(kMatrixProjection, m);
    // Derives from the script's own matrix, not one fetched back from the device, so there is no y
    // flip to undo here.
    Derive(view, m);
  } else {
    float projection[16];
    GR_GetMatrix(kMatrixProjection, projection);
    // The back buffer's projection carries a y flip the view area must not see.
    if (GR_Surface_GetTarget() < 0) {
      // Negates items 1, 5, 9 and 13, the column that produces clip-space y. Only the local copy
      // changes; the device keeps its projection.
      for (int r = 0; r < 4; ++r) projection[r * 4 + 1] = -projection[r * 4 + 1];
    }
    GR_SetMatrix(kMatrixView, m);
    Derive(m, projection);
  }
}

BUILTIN(F_MatrixBuildIdentity) {
  float m[16];
  Matrix_BuildIdentity(m);
  NewArray(result, m, 16);
}

BUILTIN(F_MatrixBuild) {
  if (!CountIs(argc, 9, 10, "matrix_build")) return;
  const float x = QkGetFloat(args, 0), y = QkGetFloat(args, 1), z = QkGetFloat(args, 2);
  const float ra = QkGetFloat(args, 3) * kDegToRad, rb = QkGetFloat(args, 4) * kDegToRad,
              rc = QkGetFloat(args, 5) * kDegToRad;
  const float kx = QkGetFloat(args, 6), ky = QkGetFloat(args, 7), kz = QkGetFloat(args, 8);
  const float ca = std::cos(ra), sa = std::sin(ra), cb = std::cos(rb), sb = std::sin(rb), cc = std::cos(rc),
              sc = std::sin(rc);
  // A row vector is turned about y, then x, then z, then scaled along the resulting axes and moved
  // by the last row. Each scale factor multiplies a column, so it acts after the rotation. With
  // only the third angle at 90 and unit scales, (1, 0, 0) goes to (0, -1, 0).
  const float m[16] = {(cb * cc + sa * sb * sc) * kx, (sa * sb * cc - cb * sc) * ky, ca * sb * kz, 0,
                       ca * sc * kx, ca * cc * ky, -sa * kz, 0,
                       (sa * cb * sc - sb * cc) * kx, (sb * sc + sa * cb * cc) * ky, ca * cb * kz, 0,
                       x, y, z, 1};
  Output(result, argc, args, 9, m, "matrix_build");
}

void Normalise(float v[3]) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int i = 0; i < 3; ++i) v[i] /= l;
}
// `out` must not be `a` or `b`, since components are written while the inputs are still being
// read.
void Cross(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

BUILTIN(F_MatrixBuildLookat) {
  if (!CountIs(argc, 9, 10, "matrix_build_lookat")) return;
  float p[9];
  for (int i = 0; i < 9; ++i) p[i] = QkGetFloat(args, i);
  const float* eye = p;
  // The nine arguments are eye, target and up; forward runs from the eye to the target.
  float f[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]};
  float u[3] = {p[6], p[7], p[8]};
  Normalise(f);
  Normalise(u);
  float r[3];
  // Up cross forward, in this order, gives a left-handed view: up (0, 1, 0) and forward (0, 0, 1)
  // give right (1, 0, 0).
  Cross(u, f, r);
  Normalise(r);
  float up[3];
  // The up vector passed in need not be at right angles to forward, so it is rebuilt from the two
  // axes that are.
  Cross(f, r, up);
  Normalise(up);
  // The axes fill the columns, and the last row carries the eye to the origin.
  const float m[16] = {r[0], up[0], f[0], 0, r[1], up[1], f[1], 0, r[2], up[2], f[2], 0,
                       -Dot(r, eye), -Dot(up, eye), -Dot(f, eye), 1};
  Output(result, argc, args, 9, m, "matrix_build_lookat");
}

BUILTIN(F_MatrixBuildOrtho) {
  const char* name = "matrix_build_projection_ortho";
  if (!CountIs(argc, 4, 5, name)) return;
  const float w = QkGetFloat(args, 0), h = QkGetFloat(args, 1), zn = QkGetFloat(args, 2), zf = QkGetFloat(args, 3);
  float m[16];
  Matrix_BuildIdentity(m);
  // A zero size or equal depth planes would divide by zero; the identity is returned for them,
  // with no error.
  if (w != 0.0f && h != 0.0f && zn != zf) {
    std::memset(m, 0, sizeof m);
    m[0] = 2.0f / w;
    m[5] = 2.0f / h;
    // Depth is mapped to 0 to 1. With zn = 1 and zf = 101, m[10] is 0.01 and m[14] is -0.01, so z
    // = 1 gives 0 and z = 101 gives 1.
    m[10] = 1.0f / (zf - zn);
    m[14] = zn / (zn - zf);
    m[15] = 1.0f;
  }
  Output(result, argc, args, 4, m, name);
}

void Perspective(float m[16], float sx, float sy, float zn, float zf) {
  Matrix_BuildIdentity(m);
  // Equal planes would divide by zero below, so the identity is kept.
  if (zn == zf) return;
  std::memset(m, 0, 16 * sizeof(float));
  m[0] = sx;
  m[5] = sy;
  m[10] = zf / (zf - zn);
  // Copies view-space z into w for the perspective divide. With zn = 1 and zf = 101, m[10] is 1.01
  // and m[14] is -1.01: z = 1 gives 0 / 1 = 0, and z = 101 gives 101 / 101 = 1.
  m[11] = 1.0f;
  m[14] = -zn * zf / (zf - zn);
}

BUILTIN(F_MatrixBuildPerspective) {
  const char* name = "matrix_build_projection_perspective";
  if (!CountIs(argc, 4, 5, name)) return;
  const float w = QkGetFloat(args, 0), h = QkGetFloat(args, 1), zn = QkGetFloat(args, 2), zf = QkGetFloat(args, 3);
  // Unlike the orthographic builder, a zero size raises an error here and leaves no result.
  if (w == 0.0f || h == 0.0f) {
    Code_Error("matrix_build_projection_perspective() - can't have width or height of zero");
    return;
  }
  float m[16];
  // Width and height are measured at the near plane, hence the factor zn.
  Perspective(m, 2.0f * zn / w, 2.0f * zn / h, zn, zf);
  Output(result, argc, args, 4, m, name);
}

BUILTIN(F_MatrixBuildPerspectiveFov) {
  const char* name = "matrix_build_projection_perspective_fov";
  if (!CountIs(argc, 4, 5, name)) return;
  const float fov = QkGetFloat(args, 0), aspect = QkGetFloat(args, 1), zn = QkGetFloat(args, 2),
              zf = QkGetFloat(args, 3);
  if (fov == 0.0f || aspect == 0.0f) {
    Code_Error("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
    return;
  }
  // The angle is the full vertical one, so half of it is used. For 90 degrees t is 1 and the y
  // scale 1; an aspect of 2 then gives an x scale of 0.5.
  const float t = std::tan(fov * kDegToRad / 2.0f);
  float m[16];
  Perspective(m, 1.0f / t / aspect, 1.0f / t, zn, zf);
  Output(result, argc, args, 4, m, name);
}

BUILTIN(F_MatrixMultiply) {
  if (argc != 2 && argc != 3) {
    Code_Error("Illegal argument count expected 2 or 3 got %d", argc);
    return;
  }
  ArrayRef* a = ArrayOf(args[0]);
  ArrayRef* b = ArrayOf(args[1]);
  if (a == nullptr || b == nullptr) {
    Code_Error("Illegal argument type expected array");
    return;
  }
  if (a->length != 16 || b->length != 16) {
    Code_Error("Illegal matrix expected array with 16 elements");
    return;
  }
  float ma[16], mb[16], m[16];
  Read16(a, ma);
  Read16(b, mb);
  // The first argument is the left factor: its transform is applied before the second's.
  Matrix_Multiply(m, ma, mb);
  Output(result, argc, args, 2, m, "matrix_multiply");
}

BUILTIN(F_MatrixTransformVertex) {
  ArrayRef* a = argc > 0 ? ArrayOf(args[0]) : nullptr;
  if (a == nullptr) {
    Code_Error("Illegal argument type");
    return;
  }
  // A wrong count or a short array ends the call without an error and without setting a result.
  if (argc < 4 || argc > 6 || a->length < 16) return;
  float m[16];
  Read16(a, m);
  const float x = QkGetFloat(args, 1), y = QkGetFloat(args, 2), z = QkGetFloat(args, 3);
  if (argc == 4) {
    // The short form takes w as 1, so the last row is added whole, and returns three numbers.
    const float v[3] = {x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
                        x * m[2] + y * m[6] + z * m[10] + m[14]};
    NewArray(result, v, 3);
    return;
  }
  // Passing undefined for w means 1, which lets a script reach the sixth argument without choosing
  // a w.
  const float w = RValue_Kind(&args[4]) == VALUE_UNDEFINED ? 1.0f : QkGetFloat(args, 4);
  float v[4];
  for (int c = 0; c < 4; ++c) v[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + w * m[12 + c];
  ArrayRef* out = ArrayOf(args[argc - 1]);
  // With five arguments the last one is w itself, so only a sixth can be the destination. A sixth
  // that is not an array is ignored and a new array is returned.
  if (argc == 6 && out != nullptr) {
    if (out->length != 4) {
      Code_Error("matrix_transform_vertex::Illegal result matrix, expecting an array with 4 elements");
      return;
    }
    WriteReals(out, v, 4);
    return;
  }
  NewArray(result, v, 4);
}

BUILTIN(F_MatrixInverse) {
  if (argc != 1 && argc != 2) {
    Code_Error("matrix_inverse: Illegal argument count expected 1 got %d", argc);
    return;
  }
  ArrayRef* a = ArrayOf(args[0]);
  if (a == nullptr) {
    Code_Error("matrix_inverse: Illegal argument type expected array");
    return;
  }
  if (a->length != 16) {
    Code_Error("matrix_inverse: Illegal matrix expected array with 16 elements");
    return;
  }
  float m[16];
  Read16(a, m);
  float inverse[16];
  // A matrix with no inverse yields undefined rather than an error, and a supplied result array is
  // left as it was.
  if (!Matrix_Invert(inverse, m)) {
    RValue_Free(&result);
    RValue_SetUndefined(&result);
    return;
  }
  Output(result, argc, args, 1, inverse, "matrix_inverse");
}

BUILTIN(F_DrawFlush) {
  Result_SetReal(result, 0);
  Graphics::Flush();
}

// Device copies of every texture not marked to keep are dropped; their images
// stay and are uploaded again when next drawn.
BUILTIN(F_DrawTextureFlush) {
  Result_SetReal(result, 0);
  // Queued drawing goes out first, as it may still use textures the next call drops.
  Graphics::Flush();
  GR_Texture_ReleaseAll(false);
  if (g_GameHeader.flagByte == 0) Debug_PostText(4, "Flushed all textures");
}

// A matrix argument of the stack builtins, or false after the error.
bool StackMatrix(const RValue& v, float m[16], const char* notArray, const char* notValid) {
  ArrayRef* a = ArrayOf(v);
  if (a == nullptr) {
    // The text is passed as an argument to "%s", so it is not itself read as a format.
    Code_Error("%s", notArray);
    return false;
  }
  if (a->length != 16) {
    Code_Error("%s", notValid);
    return false;
  }
  Read16(a, m);
  return true;
}

BUILTIN(F_MatrixStackPush) {
  // The new entry goes to s_depth + 1, so 49 is the last depth that can still be pushed from.
  if (s_depth >= kStackSize - 1) {
    Code_Error("matrix_stack_push() - stack is full");
    return;
  }
  if (argc == 0) {
    std::memcpy(s_stack[s_depth + 1], s_stack[s_depth], sizeof s_stack[0]);
  } else {
    float m[16];
    if (!StackMatrix(args[0], m, "matrix_stack_push() - argument must be matrix", "matrix_stack_push() - matrix not valid")) {
      return;
    }
    // The pushed matrix is the left factor: it applies first, then what was already on top. The
    // product goes to the next entry, so neither operand is overwritten while it is read.
    Matrix_Multiply(s_stack[s_depth + 1], m, s_stack[s_depth]);
  }
  // Raised last, so a refused argument leaves the stack unchanged.
  ++s_depth;
}

BUILTIN(F_MatrixStackPop) {
  if (s_depth > 0) {
    --s_depth;
  } else {
    // The base entry cannot be removed; popping at depth 0 turns it back into the identity,
    // without an error.
    Matrix_BuildIdentity(s_stack[0]);
  }
}

BUILTIN(F_MatrixStackSet) {
  if (argc != 1) {
    Code_Error("matrix_stack_set() - expects matrix");
    return;
  }
  float m[16];
  if (!StackMatrix(args[0], m, "matrix_stack_set() - expects matrix", "matrix_stack_set() - Illegal matrix")) return;
  // Replaces the top outright; unlike a push, nothing is multiplied and the depth stays.
  std::memcpy(s_stack[s_depth], m, sizeof m);
}

BUILTIN(F_MatrixStackClear) { MatrixStack_Reset(); }
BUILTIN(F_MatrixStackTop) { NewArray(result, s_stack[s_depth], 16); }
// Empty means depth 0. The base entry is still there, and matrix_stack_top returns it.
BUILTIN(F_MatrixStackIsEmpty) { Result_SetReal(result, s_depth == 0 ? 1.0 : 0.0); }

const BuiltinRow kRows[] = {
    {"matrix_get", F_MatrixGet, -1},
    {"matrix_set", F_MatrixSet, 2},
    {"matrix_build_identity", F_MatrixBuildIdentity, 0},
    {"matrix_build", F_MatrixBuild, -1},
    {"matrix_build_lookat", F_MatrixBuildLookat, -1},
    {"matrix_build_projection_ortho", F_MatrixBuildOrtho, -1},
    {"matrix_build_projection_perspective", F_MatrixBuildPerspective, -1},
    {"matrix_build_projection_perspective_fov", F_MatrixBuildPerspectiveFov, -1},
    {"matrix_multiply", F_MatrixMultiply, -1},
    {"matrix_transform_vertex", F_MatrixTransformVertex, 4},
    {"matrix_inverse", F_MatrixInverse, -1},
    {"draw_texture_flush", F_DrawTextureFlush, 0},
    {"draw_flush", F_DrawFlush, 0},
    {"matrix_stack_push", F_MatrixStackPush, 0},
    {"matrix_stack_pop", F_MatrixStackPop, 0},
    {"matrix_stack_set", F_MatrixStackSet, 1},
    {"matrix_stack_clear", F_MatrixStackClear, 0},
    {"matrix_stack_top", F_MatrixStackTop, 0},
    {"matrix_stack_is_empty", F_MatrixStackIsEmpty, 0},
};

}  // namespace

BuiltinGroup Matrix_Builtins() { return BuiltinGroup_Of(kRows); }

// Only the base is rewritten. Higher entries keep old values, but a push overwrites an entry
// before it becomes the top.
void MatrixStack_Reset() {
  s_depth = 0;
  Matrix_BuildIdentity(s_stack[0]);
}
