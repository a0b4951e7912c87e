#include "runtime/gfx/surface_pixels_stub.h"

// Stubs: surfaces are not built yet.
bool GR_Surface_Exists(int32_t) { return false; }
int32_t GR_Surface_GetWidth(int32_t) { return -1; }
int32_t GR_Surface_GetHeight(int32_t) { return -1; }
int32_t GR_Surface_GetFormat(int32_t) { return 0; }
int64_t GR_Surface_GetTexture(int32_t) { return -1; }
int64_t GR_Surface_GetDepthTexture(int32_t) { return -1; }

namespace Graphics {
uint8_t* ReadSurfacePixels(int64_t, int32_t, int32_t, int32_t, int32_t) { return nullptr; }
float* ReadDepthPixels(int64_t) { return nullptr; }
bool UploadPixels(int64_t, const uint8_t*, int32_t, int32_t) { return false; }
bool WriteDepthPixels(const float*, int64_t) { return false; }
}  // namespace Graphics
