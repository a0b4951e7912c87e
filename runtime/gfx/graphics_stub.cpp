#include "runtime/gfx/graphics_stub.h"

bool g_GR_IntelClearWorkaround = false;
bool g_GR_IntelWorkaround = false;
bool g_GR_SwapLeftToMainLoop = false;

// Stubs until the graphics back end lands: no device exists, nothing is drawn.
void GR_D3D_StartFrame() {}
void GR_D3D_EndFrame(bool) {}
void GR_Draw_Clear(uint32_t) {}
void GR_D3D_SetViewport(int, int, int, int) {}
void GR_D3D_SetView(int, int, int, int, float) {}

// Stub until the graphics back end lands: no texture can be made.
bool Texture::CreateFromFile(const void*, size_t, Texture** out, int, int) {
  if (out != nullptr) *out = nullptr;
  return false;
}

// Stub until the graphics back end lands: there is no vertex batch.
void* Graphics::AllocVerts(int, Texture*, int, int) { return nullptr; }
