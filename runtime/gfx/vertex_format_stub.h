// Vertex formats as the vertex batch uses them. Stub until vertex formats land:
// formats are registered by whoever builds them (tests), found by handle.
#pragma once

#include <cstdint>

// Element usages: 1 position, 2 colour, 3 normal, 4 texture coordinate.
struct VertexElement {
  int32_t type;    // 1..4 floats, 5 colour, 6 four bytes
  int32_t usage;
  int32_t offset;  // bytes from the vertex start
};

// One device-layout entry per element.
struct VertexDeviceElement {
  uint32_t glType;
  int32_t components;
  bool normalised;
  int32_t usageIndex;
};

constexpr int32_t kMaxVertexElements = 16;

struct VertexFormat {
  int32_t handle = 0;
  int32_t elementCount = 0;
  VertexElement elements[kMaxVertexElements] = {};
  int32_t vertexSize = 0;
  VertexDeviceElement* device = nullptr;

  void BuildDeviceLayout();
  void FreeDeviceLayout();
};

// The format of a handle (bit 0x1000000 set), or null.
VertexFormat* VertexFormat_Find(int32_t handle);
// Stub-only: makes a format findable by its handle (null handle removes nothing).
void VertexFormat_Register(VertexFormat* format);
void VertexFormat_Unregister(VertexFormat* format);
