#include "runtime/gfx/vertex_buffer_stub.h"

// Stub: vertex buffers are not built yet.
VertexBuffer* VertexBuffer_Get(int32_t) { return nullptr; }
