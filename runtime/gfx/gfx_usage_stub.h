// Table sizes of the graphics back end that handle checks and resource counts
// read. Stub until vertex buffers and vertex formats land: the tables are
// empty. (The surface counts are the surface table's, in surface.h.)
#pragma once

#include <cstdint>

#include "runtime/gfx/surface.h"

extern int32_t g_VertexBufferCount;
extern int32_t g_VertexFormatCount;

// Slots in use; *highest (-1 when none) and *slots as the data-structure tables.
int32_t VertexBuffer_GetUsage(int32_t* highest, int32_t* slots);
