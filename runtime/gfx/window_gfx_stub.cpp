#include "runtime/gfx/window_gfx_stub.h"

#include "runtime/gfx/graphics_stub.h"

// Stub until the graphics back end lands: a placeholder object stands for the
// render target so that screen creation succeeds without a device.
Texture* Texture_CreateRenderTarget(int32_t width, int32_t height, int32_t, int32_t) {
  if (width <= 0 || height <= 0) return nullptr;
  return new Texture();
}

// Stub until the graphics back end lands: frees the placeholder.
void Texture_Free(Texture* texture) { delete texture; }

// Stub until the graphics back end lands: no image can be decoded.
uint8_t* PNG_Decode(const void*, size_t, int32_t* width, int32_t* height, int32_t) {
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = 0;
  return nullptr;
}

// Stub until the graphics back end lands: nothing was decoded.
void PNG_FreePixels(uint8_t*) {}
