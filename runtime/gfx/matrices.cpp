/*
 * Keeps the transform matrices and the fixed light set that draws read. A matrix setter flushes
 * pending drawing, stores the matrix, rebuilds the world-view and world-view-projection products,
 * and sends all five matrices to the applied shader. It then raises the generation counter and may
 * mark the frustum stale, so users of the matrices can notice the change. The light functions only
 * edit the shared light set, and those that change a light's kind or enabled bit recount it.
 */
#include "runtime/gfx/matrices.h"

#include <cstring>

#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/platform/matrix.h"

namespace {
float s_matrices[kMatrixCount][16] = {};
uint32_t s_generation = 0;
bool s_frustumStale = true;
FixedLights s_lights = {};

void Recompute(int32_t slot) {
  // The projection has no part in world-view, so that product is rebuilt only for the other slots.
  // World-view must come first because the next product reads it.
  if (slot != kMatrixProjection) {
    Matrix_Multiply(s_matrices[kMatrixWorldView], s_matrices[kMatrixWorld], s_matrices[kMatrixView]);
  }
  Matrix_Multiply(s_matrices[kMatrixWorldViewProjection], s_matrices[kMatrixWorldView],
                  s_matrices[kMatrixProjection]);
  if (slot == kMatrixProjection) {
    Graphics::ApplyRenderState(kRS_CullMode, Graphics::GetFixedFunctionState().cullMode);
  }
}

void SetOne(int32_t slot, const float* m) {
  // Batched draws must go out before the copy, or they would be drawn with the new matrices.
  Graphics::Flush();
  std::memcpy(s_matrices[slot], m, sizeof s_matrices[slot]);
  Recompute(slot);
  Shader* applied = Shader_GetApplied();
  if (applied != nullptr) Shader_SetUniformMatrix(applied->handles[kSH_Matrices], kMatrixCount, &s_matrices[0][0]);
  ++s_generation;
  // A world change leaves the frustum alone, as it depends on view and projection only.
  if (slot == kMatrixView || slot == kMatrixProjection) s_frustumStale = true;
}

void ToFloats(uint32_t colour, float* out) {
  out[0] = static_cast<float>(colour & 0xFF) / 255.0f;
  out[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  out[3] = 1.0f;
}

void Recount() {
  int32_t directional = 0;
  int32_t point = 0;
  for (int i = 0; i < 8; ++i) {
    if ((s_lights.enabled & (1u << i)) == 0) continue;
    if (s_lights.kind[i] == 0) ++directional;
    if (s_lights.kind[i] == 1) ++point;
  }
  // Three enabled directional and two enabled point lights give 3, not 5.
  s_lights.count = directional > point ? directional : point;
}
}  // namespace

void GR_SetMatrix(int32_t slot, const float* matrix) {
  if (!Graphics::IsInitialised() || slot < 0 || slot >= kMatrixCount || matrix == nullptr) return;
  SetOne(slot, matrix);
}

void GR_GetMatrix(int32_t slot, float* out) {
  if (slot < 0 || slot >= kMatrixCount) return;
  std::memcpy(out, s_matrices[slot], sizeof s_matrices[slot]);
}

const float* GR_GetMatrixPointer(int32_t slot) {
  if (slot < 0 || slot >= kMatrixCount) return nullptr;
  // This points into the live table, so a later set shows through it.
  return s_matrices[slot];
}

void GR_SetMatrices(const float* world, const float* view, const float* projection) {
  if (!Graphics::IsInitialised()) return;
  if (world != nullptr) SetOne(kMatrixWorld, world);
  if (view != nullptr) SetOne(kMatrixView, view);
  if (projection != nullptr) SetOne(kMatrixProjection, projection);
}

uint32_t GR_GetMatrixGeneration() { return s_generation; }
bool GR_FrustumStale() { return s_frustumStale; }
void GR_ClearFrustumStale() { s_frustumStale = false; }

const FixedLights& GR_GetLights() { return s_lights; }
void GR_ResetLights() { s_lights = {}; }

namespace Graphics {
void SetAmbientLight(uint32_t colour) {
  ToFloats(colour, s_lights.ambient);
  s_lights.ambientColour = colour;
}

void DefineDirectionalLight(int32_t index, uint32_t colour, float x, float y, float z) {
  // The index wraps into the eight slots: 9 becomes 1 and -1 becomes 7.
  const int i = index & 7;
  ToFloats(colour, s_lights.colour[i]);
  // The fourth component is 0 for a direction and 1 for a point light's position.
  const float p[4] = {x, y, z, 0.0f};
  std::memcpy(s_lights.position[i], p, sizeof p);
  s_lights.range[i] = 1000000.0f;
  s_lights.kind[i] = 0;
  Recount();
}

void DefinePointLight(int32_t index, uint32_t colour, float x, float y, float z, float range) {
  const int i = index & 7;
  ToFloats(colour, s_lights.colour[i]);
  const float p[4] = {x, y, z, 1.0f};
  std::memcpy(s_lights.position[i], p, sizeof p);
  // The stored range stays above zero, whatever was passed.
  s_lights.range[i] = range > 0.0f ? range : 0.001f;
  s_lights.kind[i] = 1;
  Recount();
}

void EnableLight(int32_t index, bool on) {
  const uint32_t bit = 1u << (index & 7);
  if (on) {
    s_lights.enabled |= bit;
  } else {
    s_lights.enabled &= ~bit;
  }
  Recount();
}
}  // namespace Graphics
