// Graphics back-end entry points used by the process entry and the splash
// (stubs until the graphics back end lands).
#pragma once

#include <cstddef>
#include <cstdint>

// "-intel": two workaround flags; Graphics::Clear reads the first.
extern bool g_GR_IntelClearWorkaround;
extern bool g_GR_IntelWorkaround;
// Set when GR_D3D_EndFrame left the buffer swap to the main loop.
extern bool g_GR_SwapLeftToMainLoop;

void GR_D3D_StartFrame();
void GR_D3D_EndFrame(bool swap);
void GR_Draw_Clear(uint32_t colour);
void GR_D3D_SetViewport(int x, int y, int width, int height);
void GR_D3D_SetView(int x, int y, int width, int height, float angle);

class Texture {
 public:
  // Makes a device texture from encoded image bytes; false when it cannot.
  static bool CreateFromFile(const void* data, size_t length, Texture** out, int flags, int mips);
};

namespace Graphics {
// Reserves `count` vertices of `stride` bytes in the batch; null when unavailable.
void* AllocVerts(int primitiveType, Texture* texture, int stride, int count);
}  // namespace Graphics
