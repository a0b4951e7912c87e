// Table sizes of the graphics back end that handle checks and resource counts
// read. Stub until vertex buffers, vertex formats and surfaces land: the
// tables are empty.
#pragma once

#include <cstdint>

extern int32_t g_VertexBufferCount;
extern int32_t g_VertexFormatCount;
extern int32_t g_SurfaceCount;
// Surfaces that exist now.
extern int32_t g_SurfaceLiveCount;

// Slots in use; *highest (-1 when none) and *slots as the data-structure tables.
int32_t VertexBuffer_GetUsage(int32_t* highest, int32_t* slots);
