/*
 * Keeps vertex buffers in a table of pointers whose index is the slot number callers hold. Freeing
 * a buffer empties its slot for reuse and the table never shrinks, so other slot numbers and
 * record pointers stay good. A buffer draws from its own memory through the shared batch until
 * freezing moves its bytes to a device buffer and frees them. Submitting picks the path by the
 * frozen flag.
 */
#include "runtime/gfx/vertex_buffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/gfx/vertex_format.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"

int32_t g_VertexBufferCount = 0;

namespace {

constexpr const char* kTag = "Files/Buffer/Buffer_Vertex";
std::vector<VertexBuffer*> s_buffers;

void Release(VertexBuffer* vb) {
  MemoryManager::Free(vb->data);
  vb->device.FreeDeviceBuffer();
  delete vb;
}

// Vertices per primitive of the types a long run can be cut into; 0 for the rest.
int32_t SplitUnit(int32_t type) {
  // Strips and fans share vertices between neighbouring primitives, so a plain cut would lose
  // triangles or lines at the seam.
  switch (type) {
    case kPrimPointList: return 1;
    case kPrimLineList: return 2;
    case kPrimTriangleList: return 3;
    default: return 0;
  }
}

void CopyIntoBatch(int32_t type, Texture* texture, int32_t layout, const uint8_t* from, int32_t n, int32_t stride) {
  void* to = Graphics::AllocVerts(type, texture, layout, n);
  // When the batch cannot find room the run is dropped without a report.
  if (to != nullptr) std::memcpy(to, from, size_t(n) * size_t(stride));
}

}  // namespace

int32_t VertexBuffer_Create(uint32_t capacity) {
  auto* vb = new VertexBuffer;
  vb->data = static_cast<uint8_t*>(MemoryManager::Alloc(capacity, kTag, __LINE__, false));
  // A null block is a failure only when bytes were asked for; an empty buffer is valid.
  if (vb->data == nullptr && capacity != 0) {
    delete vb;
    return -1;
  }
  vb->capacity = capacity;
  for (size_t i = 0; i < s_buffers.size(); ++i) {
    if (s_buffers[i] == nullptr) {
      s_buffers[i] = vb;
      return int32_t(i);
    }
  }
  const size_t slot = s_buffers.size();
  // The table starts at 32 slots and doubles when full, so the first new index is the old size.
  // The published count changes only here.
  s_buffers.resize(slot == 0 ? 32 : slot * 2, nullptr);
  s_buffers[slot] = vb;
  g_VertexBufferCount = int32_t(s_buffers.size());
  return int32_t(slot);
}

VertexBuffer* VertexBuffer_Get(int32_t slot) {
  return slot >= 0 && size_t(slot) < s_buffers.size() ? s_buffers[size_t(slot)] : nullptr;
}

bool VertexBuffer_Delete(int32_t slot) {
  VertexBuffer* vb = VertexBuffer_Get(slot);
  if (vb == nullptr) return false;
  Release(vb);
  s_buffers[size_t(slot)] = nullptr;
  return true;
}

void VertexBuffer_DeleteAll() {
  for (VertexBuffer*& vb : s_buffers) {
    if (vb != nullptr) Release(vb);
    vb = nullptr;
  }
}

// The frozen flag stays set, which is how a later submit knows that the bytes are gone and draws
// nothing.
void VertexBuffer_FreeAllDeviceBuffers() {
  for (VertexBuffer* vb : s_buffers) {
    if (vb != nullptr) vb->device.FreeDeviceBuffer();
  }
}

int32_t VertexBuffer_CountLive(int32_t* highest, int32_t* slots) {
  int32_t live = 0;
  *highest = -1;
  for (size_t i = 0; i < s_buffers.size(); ++i) {
    if (s_buffers[i] == nullptr) continue;
    ++live;
    *highest = int32_t(i);
  }
  *slots = int32_t(s_buffers.size());
  return live;
}

int32_t VertexBuffer_GetUsage(int32_t* highest, int32_t* slots) { return VertexBuffer_CountLive(highest, slots); }

bool VertexBuffer_Resize(VertexBuffer* vb, uint32_t bytes) {
  void* grown = MemoryManager::ReAlloc(vb->data, bytes, kTag, __LINE__, false);
  // On failure the record keeps its old pointer and capacity.
  if (grown == nullptr && bytes != 0) return false;
  vb->data = static_cast<uint8_t*>(grown);
  vb->capacity = bytes;
  return true;
}

bool VertexBuffer_Reserve(VertexBuffer* vb, uint32_t bytes, int32_t stride) {
  const uint64_t needed = uint64_t(vb->writeOffset) + bytes;
  if (needed <= vb->capacity) return true;
  // With capacity 100 and stride 24 the block grows to 24 + 100 + 50 = 174 bytes; if 300 are
  // needed it grows to 300. The 64-bit sums keep the limit check below from being fooled by
  // wrapping.
  uint64_t grown = uint64_t(std::max(stride, 0)) + vb->capacity + vb->capacity / 2;
  if (grown < needed) grown = needed;
  if (grown > UINT32_MAX) return false;
  return VertexBuffer_Resize(vb, uint32_t(grown));
}

int32_t VertexBuffer_Freeze(VertexBuffer* vb) {
  if (!vb->device.CreateDeviceBuffer(vb->submitFormat, vb->vertexCount, 0)) {
    vb->device.FreeDeviceBuffer();
    vb->frozen = false;
    return -1;
  }
  // Only the bytes up to the write offset are uploaded, so the frozen path of a submit clips
  // against that offset and not the capacity.
  vb->device.UploadDeviceBuffer(vb->data, vb->writeOffset);
  vb->frozen = true;
  // The capacity stays what it was: vertex_get_buffer_size still reports it.
  MemoryManager::Free(vb->data);
  vb->data = nullptr;
  return 0;
}

bool VertexBuffer_Submit(VertexBuffer* vb, int32_t type, Texture* texture, int32_t first, int32_t number) {
  const VertexFormat* format = VertexFormat_Find(vb->submitFormat);
  if (format == nullptr) return false;
  int64_t n = number < 0 ? vb->vertexCount : number;
  // The sum is 64-bit because first is widened by n, so a huge count is clipped and does not
  // overflow.
  if (first + n > vb->vertexCount) n = int64_t(vb->vertexCount) - first;
  if (n <= 0 || first < 0) return true;
  const int32_t stride = format->vertexSize;
  if (vb->frozen) {
    // After the device went away the bytes are gone too: an empty buffer object
    // would only give the GPU reads past its end, so nothing is drawn.
    if (!vb->device.HasDeviceBuffer() || stride <= 0) return true;
    // The device holds the write-offset bytes that were uploaded, nothing past them.
    n = std::min<int64_t>(n, int64_t(vb->writeOffset) / stride - first);
    if (n <= 0) return true;
    Graphics::Flush();
    Graphics::DrawVertexBuffer(type, int32_t(n), first * stride, vb->submitFormat, texture, &vb->device);
    return true;
  }
  if (stride <= 0 || vb->data == nullptr) return true;
  // Only whole vertices of the data are drawn, however the counts were set.
  n = std::min<int64_t>(n, int64_t(vb->capacity) / stride - first);
  if (n <= 0) return true;
  const uint8_t* from = vb->data + int64_t(first) * stride;
  // Both limits are strict: a run of exactly the maximum vertex count already takes the splitting
  // path, and a strip or fan of that length is refused.
  if (n < Graphics::GetMaxVerts() && n * stride < Graphics::GetMaxBatchBytes()) {
    CopyIntoBatch(type, texture, vb->submitFormat, from, int32_t(n), stride);
    return true;
  }
  const int32_t unit = SplitUnit(type);
  if (unit == 0) {
    g_Console->Output("vertex_submit()::size exceeds maximum allowable size\n");
    return true;
  }
  int32_t chunk = std::min(Graphics::GetMaxVerts(), Graphics::GetMaxBatchBytes() / stride);
  // Rounded down to whole primitives. At stride 36 both limits give 16384 vertices, which for
  // triangles becomes 16383, so 40000 vertices go out as 16383, 16383 and 7234.
  chunk -= chunk % unit;
  if (chunk <= 0) return true;
  for (int64_t done = 0; done < n;) {
    const auto count = int32_t(std::min<int64_t>(chunk, n - done));
    CopyIntoBatch(type, texture, vb->submitFormat, from + done * stride, count, stride);
    done += count;
  }
  return true;
}
