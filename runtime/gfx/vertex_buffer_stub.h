// Vertex buffers as the buffer transfers read them. Stub until vertex buffers
// land: the table is empty.
#pragma once

#include <cstdint>

struct VertexBuffer {
  uint8_t* data;           // the vertex bytes; null once frozen
  uint32_t capacity;
  uint32_t writeOffset;
  int32_t elementCounter;
  int32_t elementsPerVertex;
  uint32_t writtenMask;
  int32_t vertexCount;
  bool frozen;
  int32_t activeFormat;
  int32_t submitFormat;    // -1 until the data was finished
};

// The record of a slot, or null.
VertexBuffer* VertexBuffer_Get(int32_t slot);
