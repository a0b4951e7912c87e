// Stub until vertex buffers and vertex formats land.
#include "runtime/gfx/gfx_usage_stub.h"

int32_t g_VertexBufferCount = 0;
int32_t g_VertexFormatCount = 0;

int32_t VertexBuffer_GetUsage(int32_t* highest, int32_t* slots) {
  *highest = -1;
  *slots = 0;
  return 0;
}
