/*
 * Adapts pixel transfers addressed by a 64-bit texture id to the overloads that take a device
 * texture. Each call resolves its id through DeviceOf first, and a null there ends it with null or
 * false before a transfer starts.
 */
#include "runtime/gfx/surface_pixels_stub.h"

#include "runtime/gfx/pixel_transfer.h"
#include "runtime/gfx/texture_table.h"

#include <climits>

namespace {
Texture* DeviceOf(int64_t texture) {
  // The range test precedes the cast, so 4294967296 gives null instead of wrapping to texture 0.
  return texture >= 0 && texture <= INT32_MAX ? GR_Texture_GetDevice(int32_t(texture)) : nullptr;
}
}  // namespace

namespace Graphics {
uint8_t* ReadSurfacePixels(int64_t texture, int32_t x, int32_t y, int32_t w, int32_t h) {
  Texture* t = DeviceOf(texture);
  return t != nullptr ? ReadSurfacePixels(t, x, y, w, h) : nullptr;
}
float* ReadDepthPixels(int64_t texture) {
  Texture* t = DeviceOf(texture);
  return t != nullptr ? ReadDepthPixels(t) : nullptr;
}
bool UploadPixels(int64_t texture, const uint8_t* bytes, int32_t w, int32_t h) {
  Texture* t = DeviceOf(texture);
  if (t == nullptr) return false;
  WriteSurfacePixels(bytes, t, 0, 0, w, h);
  return true;
}
bool WriteDepthPixels(const float* values, int64_t texture) {
  Texture* t = DeviceOf(texture);
  return t != nullptr && WriteDepthPixels(values, t);
}
}  // namespace Graphics
