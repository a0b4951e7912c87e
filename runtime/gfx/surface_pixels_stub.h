// Surfaces and their pixel transfers as the buffer transfers use them. Stub
// until surfaces land: no surface exists.
#pragma once

#include <cstdint>

bool GR_Surface_Exists(int32_t id);
int32_t GR_Surface_GetWidth(int32_t id);
int32_t GR_Surface_GetHeight(int32_t id);
// Format index of the colour texture (0 when unknown).
int32_t GR_Surface_GetFormat(int32_t id);
// Texture ids; -1 when unknown or absent.
int64_t GR_Surface_GetTexture(int32_t id);
int64_t GR_Surface_GetDepthTexture(int32_t id);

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
