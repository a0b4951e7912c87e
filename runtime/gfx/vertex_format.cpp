/*
 * Keeps vertex layouts in one hash table by handle and reverses the bytes of vertex data laid out
 * by them. A format is filled with AddElement, then Insert issues its handle, takes ownership and
 * builds its device layout, and Find serves lookups through a one-entry cache. Each function that
 * changes the table also drops that cache, which could otherwise return a deleted format or a
 * stale null.
 */
#include "runtime/gfx/vertex_format.h"

#include <unordered_map>

#include "runtime/gfx/gl_device.h"

// The next handle to be issued, with the 0x1000000 bit, rather than a plain count: 0x1000001 after
// the first insert.
int32_t g_VertexFormatCount = 0;

namespace {

struct Entry {
  VertexFormat* format;
  // False for registered formats: Free and FreeAll still free their device layout, but the object
  // stays the caller's.
  bool owned;
};

std::unordered_map<int32_t, Entry> s_formats;
int32_t s_nextSequence = 0;
// The last lookup (null included): the batch asks for the same handle draw after draw.
int32_t s_cachedHandle = -1;
VertexFormat* s_cached = nullptr;

void ForgetCache() {
  s_cachedHandle = -1;
  s_cached = nullptr;
}

uint32_t Swap32(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }

}  // namespace

// Types outside 1..6 give 0, so such an element adds nothing to the stride and SwapByteOrder
// passes over it.
int32_t VertexFormat_TypeSize(int32_t type) { return type >= 1 && type <= 4 ? 4 * type : type == 5 || type == 6 ? 4 : 0; }
int32_t VertexFormat_TypeWords(int32_t type) { return VertexFormat_TypeSize(type) / 4; }
int32_t VertexFormat_TypeAlign(int32_t type) { return type >= 1 && type <= 6 ? 4 : 0; }

// Adding types 3 and 5 gives offsets 0 and 12, bits 1 and 2, and a stride of 16. The limit of 32
// elements matches the 32 bits of the mask.
bool VertexFormat::AddElement(int32_t type, int32_t usage) {
  if (elementCount >= kMaxVertexElements) return false;
  VertexElement& e = elements[elementCount];
  e.type = type;
  e.usage = usage;
  e.offset = vertexSize;
  e.bit = 1u << elementCount;
  elementMask |= e.bit;
  vertexSize += VertexFormat_TypeSize(type);
  if (usage >= 0 && usage < 32) usageMask |= 1u << usage;
  ++elementCount;
  return true;
}

bool VertexFormat::Equals(const VertexFormat& other) const {
  if (elementCount != other.elementCount) return false;
  for (int32_t i = 0; i < elementCount; ++i) {
    const VertexElement &a = elements[i], &b = other.elements[i];
    if (a.offset != b.offset || a.type != b.type || a.usage != b.usage || a.bit != b.bit) return false;
  }
  return true;
}

void VertexFormat::SwapByteOrder(uint8_t* data, int32_t count, int32_t start, int32_t size, bool wrap) const {
  if (data == nullptr || vertexSize <= 0 || count <= 0 || (wrap && size <= 0)) return;
  const int64_t stride = vertexSize;
  bool wrapping = false;
  if (wrap) {
    // At most one pass round the block, since a word reversed twice would be back in its old
    // order.
    if (stride * count > size) count = int32_t(size / stride);
    wrapping = start + stride * count > size;
    if (wrapping) start %= size;
  }
  if (!wrapping && size >= 0 && start + stride * count > size) count = int32_t((size - start) / stride);
  int64_t vertex = start;
  for (int32_t v = 0; v < count; ++v) {
    for (int32_t e = 0; e < elementCount; ++e) {
      const int32_t words = VertexFormat_TypeWords(elements[e].type);
      for (int32_t w = 0; w < words; ++w) {
        const int64_t at = vertex + elements[e].offset + 4 * w;
        // A vertex may straddle the end: with size 32, stride 12 and start 24, its third word
        // falls at 32 and is reversed in bytes 0..3, and the next vertex starts at 4.
        if (wrapping) {
          uint8_t* b[4];
          for (int k = 0; k < 4; ++k) b[k] = data + (at + k) % size;
          const uint8_t t0 = *b[0], t1 = *b[1];
          *b[0] = *b[3], *b[1] = *b[2], *b[2] = t1, *b[3] = t0;
        } else {
          uint32_t word;
          __builtin_memcpy(&word, data + at, 4);
          word = Swap32(word);
          __builtin_memcpy(data + at, &word, 4);
        }
      }
    }
    vertex = wrapping ? (vertex + stride) % size : vertex + stride;
  }
}

VertexFormat* VertexFormat_Find(int32_t handle) {
  if (handle == s_cachedHandle) return s_cached;
  const auto it = s_formats.find(handle);
  s_cachedHandle = handle;
  s_cached = it != s_formats.end() ? it->second.format : nullptr;
  return s_cached;
}

bool VertexFormat_Exists(int32_t handle) { return VertexFormat_Find(handle) != nullptr; }

int32_t VertexFormat_Insert(VertexFormat* format) {
  format->handle = 0x1000000 | s_nextSequence++;
  g_VertexFormatCount = 0x1000000 | s_nextSequence;
  s_formats[format->handle] = {format, true};
  ForgetCache();
  format->BuildDeviceLayout();
  return format->handle;
}

void VertexFormat_Free(VertexFormat* format) {
  if (format == nullptr) return;
  const auto it = s_formats.find(format->handle);
  // A format that merely carries the handle of another one in the table is left alone.
  if (it == s_formats.end() || it->second.format != format) return;
  const bool owned = it->second.owned;
  s_formats.erase(it);
  ForgetCache();
  format->FreeDeviceLayout();
  if (owned) delete format;
}

void VertexFormat_FreeAll() {
  // Queued draws may still need these device layouts, so they go out before anything is freed.
  Graphics::Flush();
  for (auto& [handle, entry] : s_formats) {
    entry.format->FreeDeviceLayout();
    if (entry.owned) delete entry.format;
  }
  s_formats.clear();
  ForgetCache();
}

void VertexFormat_Register(VertexFormat* format) {
  if (format == nullptr) return;
  s_formats[format->handle] = {format, false};
  ForgetCache();
}

void VertexFormat_Unregister(VertexFormat* format) {
  const auto it = s_formats.find(format->handle);
  if (it != s_formats.end() && it->second.format == format) s_formats.erase(it);
  ForgetCache();
}
