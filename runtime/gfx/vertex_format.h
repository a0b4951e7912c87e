// Vertex formats: the layout of one vertex of a script-built vertex buffer, an
// ordered list of typed elements packed without gaps, kept in a table by handle
// (0x1000000 | sequence number, never reused in a run). The batch sets its
// attribute pointers from a format's device layout; the vertex builder checks
// written elements against its element mask.
#pragma once

#include <cstddef>
#include <cstdint>

// Element types: 1..4 floats, 5 colour (four bytes, normalised), 6 four bytes.
// Usages: 1 position, 2 colour, 3 normal, 4 texture coordinate; custom elements
// may carry up to 14 (5 and 6 are stored as 4).
struct VertexElement {
  int32_t offset;  // bytes from the vertex start
  int32_t type;
  int32_t usage;
  uint32_t bit;    // 1 << element index
};

// One device-layout entry per element.
struct VertexDeviceElement {
  uint32_t glType;
  int32_t components;
  bool normalised;
  int32_t usageIndex;
};

constexpr int32_t kMaxVertexElements = 32;

int32_t VertexFormat_TypeSize(int32_t type);
int32_t VertexFormat_TypeWords(int32_t type);
int32_t VertexFormat_TypeAlign(int32_t type);

struct VertexFormat {
  int32_t handle = 0;
  int32_t elementCount = 0;
  VertexElement elements[kMaxVertexElements] = {};
  VertexDeviceElement* device = nullptr;
  uint32_t elementMask = 0;
  int32_t vertexSize = 0;  // the stride
  uint32_t usageMask = 0;

  // Appends an element at the current stride (false when 32 exist already).
  bool AddElement(int32_t type, int32_t usage);
  bool Equals(const VertexFormat& other) const;
  // Reverses the bytes of every element word of `count` vertices from `start`
  // of a block of `size` bytes (negative: unknown), wrapping around it when asked.
  void SwapByteOrder(uint8_t* data, int32_t count, int32_t start, int32_t size, bool wrap) const;
  void BuildDeviceLayout();
  void FreeDeviceLayout();
};

// Handles issued so far bound the reference check: every handle is below it.
extern int32_t g_VertexFormatCount;

// The format of a handle (bit 0x1000000 set), or null.
VertexFormat* VertexFormat_Find(int32_t handle);
bool VertexFormat_Exists(int32_t handle);
// Gives the format the next handle and takes it into the table (the table owns
// it from then on); the handle.
int32_t VertexFormat_Insert(VertexFormat* format);
// Frees a format of the table (its device layout too).
void VertexFormat_Free(VertexFormat* format);
// Flushes the batch and frees every format (shutdown).
void VertexFormat_FreeAll();
// Tests: makes a caller-owned format findable under its own handle, and forgets it.
void VertexFormat_Register(VertexFormat* format);
void VertexFormat_Unregister(VertexFormat* format);
