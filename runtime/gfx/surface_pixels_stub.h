// Surface pixel transfers by texture id, as the buffer transfers use them:
// the surface queries are the surface table's (surface.h); these forward to the
// pixel transfers of the device textures.
#pragma once

#include <cstdint>

#include "runtime/gfx/surface.h"

namespace Graphics {
// A new block of w x h pixels in the texture's format, or null; the caller frees it.
uint8_t* ReadSurfacePixels(int64_t texture, int32_t x, int32_t y, int32_t w, int32_t h);
// The whole depth texture as floats in -1..1, or null.
float* ReadDepthPixels(int64_t texture);
// Uploads w x h pixels into a texture; false on failure.
bool UploadPixels(int64_t texture, const uint8_t* bytes, int32_t w, int32_t h);
// Writes a whole depth texture from floats in -1..1; false on failure.
bool WriteDepthPixels(const float* values, int64_t texture);
}  // namespace Graphics
