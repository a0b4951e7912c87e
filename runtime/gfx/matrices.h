// The five transform matrices every program receives as kw_Matrices, and the
// fixed light set of the lit built-in programs.
#pragma once

#include <cstdint>

enum MatrixSlot : int32_t {
  kMatrixView = 0,
  kMatrixProjection = 1,
  kMatrixWorld = 2,
  kMatrixWorldView = 3,
  kMatrixWorldViewProjection = 4,
  kMatrixCount = 5,
};

void GR_SetMatrix(int32_t slot, const float* matrix);
void GR_GetMatrix(int32_t slot, float* out);
const float* GR_GetMatrixPointer(int32_t slot);
void GR_SetMatrices(const float* world, const float* view, const float* projection);
// Incremented by every matrix change.
uint32_t GR_GetMatrixGeneration();
// Set when the view or projection changed; the frustum computation clears it.
bool GR_FrustumStale();
void GR_ClearFrustumStale();

struct FixedLights {
  float ambient[4];        // red, green, blue / 255, alpha 1 (the built-in programs)
  uint32_t ambientColour;  // as given, alpha byte included (script shaders unpack it)
  float colour[8][4];
  float position[8][4];
  float range[8];
  int32_t kind[8];    // 0 directional, 1 point
  uint32_t enabled;   // bit i for light i
  int32_t count;      // larger of enabled directional and enabled point lights
};
const FixedLights& GR_GetLights();
// Clears the whole light set (all black, disabled).
void GR_ResetLights();

namespace Graphics {
void SetAmbientLight(uint32_t colour);
void DefineDirectionalLight(int32_t index, uint32_t colour, float x, float y, float z);
void DefinePointLight(int32_t index, uint32_t colour, float x, float y, float z, float range);
void EnableLight(int32_t index, bool on);
}  // namespace Graphics
