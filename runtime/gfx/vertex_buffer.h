// Vertex buffers: script-owned blocks of vertices laid out by a vertex format
// (vertex_format.h), kept in a table of slots. The builder fills a buffer vertex
// by vertex between begin and end; submitting copies the vertices into the
// batch, or draws them from a device buffer once the buffer is frozen.
#pragma once

#include <cstdint>

#include "runtime/gfx/gl_device.h"

class Texture;

struct VertexBuffer {
  uint8_t* data = nullptr;  // the vertex bytes; null once frozen
  uint32_t capacity = 0;
  uint32_t writeOffset = 0;  // bytes written: the start of the vertex being written
  int32_t elementCounter = 0;    // elements of the current vertex (unchecked writers)
  int32_t elementsPerVertex = 0;
  uint32_t writtenMask = 0;  // element bits of the current vertex (checked writers)
  int32_t vertexCount = 0;
  bool frozen = false;
  int32_t activeFormat = -1;  // the format between begin and end
  int32_t submitFormat = -1;  // the format the data was finished with
  DeviceVertexBuffer device;  // present only while frozen
};

// Slots of the table (occupied or not); a reference below it names a slot.
extern int32_t g_VertexBufferCount;

// A new buffer of `capacity` bytes in the first free slot; -1 when its memory
// could not be had.
int32_t VertexBuffer_Create(uint32_t capacity);
// The record of a slot, or null.
VertexBuffer* VertexBuffer_Get(int32_t slot);
bool VertexBuffer_Delete(int32_t slot);
void VertexBuffer_DeleteAll();
// Device shutdown: the device buffers go, the records stay.
void VertexBuffer_FreeAllDeviceBuffers();
// Occupied slots; *highest the last one (-1 when none) and *slots the slot count.
int32_t VertexBuffer_CountLive(int32_t* highest, int32_t* slots);
int32_t VertexBuffer_GetUsage(int32_t* highest, int32_t* slots);

// Resizes the data to exactly `bytes` (keeping what fits); false when memory failed.
bool VertexBuffer_Resize(VertexBuffer* vb, uint32_t bytes);
// Makes room for `bytes` more at the write offset: a new vertex grows the block
// to stride + capacity * 1.5. False when memory failed.
bool VertexBuffer_Reserve(VertexBuffer* vb, uint32_t bytes, int32_t stride);
// 0 when frozen, -1 when the device buffer could not be made (data kept).
int32_t VertexBuffer_Freeze(VertexBuffer* vb);
// Draws `number` vertices (negative: all) from `first`, clipped to the vertices
// there are. The caller checked the slot, the finished state and the type.
// False when the submit format is gone.
bool VertexBuffer_Submit(VertexBuffer* vb, int32_t type, Texture* texture, int32_t first, int32_t number);
