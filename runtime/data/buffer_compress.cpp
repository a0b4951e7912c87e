// zlib compression of the used part of a buffer, and decompression of a whole
// used part as one zlib stream, each into a new block.
#include <zlib.h>

#include <algorithm>

#include "runtime/data/buffer.h"
#include "runtime/data/buffer_ranges.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"

uint8_t* IBuffer::Compress(int32_t offset, int32_t sliceSize, int32_t* outLength) {
  *outLength = 0;
  const BufferSlice slice = Buffer_UsedSlice(this, offset, sliceSize);
  if (slice.length == 0) return nullptr;
  const uLong n = slice.length;
  uLongf capacity = std::max<uLong>(n + n / 100 + 12, compressBound(n));
  auto* out = static_cast<uint8_t*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, false));
  if (out == nullptr) return nullptr;
  if (compress(out, &capacity, data + slice.start, n) != Z_OK || capacity > uLongf(INT32_MAX)) {
    MemoryManager::Free(out);
    return nullptr;
  }
  if (void* shrunk = MemoryManager::ReAlloc(out, capacity, __FILE__, __LINE__, false)) out = static_cast<uint8_t*>(shrunk);
  *outLength = int32_t(capacity);
  return out;
}

uint8_t* IBuffer::Decompress(int32_t* outLength) {
  *outLength = 0;
  if (usedSize == 0 || data == nullptr) return nullptr;
  z_stream z{};
  z.next_in = data;
  z.avail_in = usedSize;
  const int init = inflateInit(&z);
  if (init != Z_OK) {
    g_Console->Output("inflateInit failed with error:%d\n", init);
    return nullptr;
  }
  // The block grows by a fixed step; it never passes what a buffer can hold.
  const int64_t step = std::max<int64_t>(8192, int64_t(usedSize) * 2);
  int64_t capacity = std::min<int64_t>(step, INT32_MAX);
  auto* out = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(capacity), __FILE__, __LINE__, false));
  int result = Z_OK;
  while (out != nullptr) {
    z.next_out = out + z.total_out;
    z.avail_out = uInt(capacity - int64_t(z.total_out));
    result = inflate(&z, Z_NO_FLUSH);
    if (result == Z_STREAM_END || result != Z_OK) break;
    if (z.avail_out == 0) {
      if (capacity >= INT32_MAX) {
        result = Z_BUF_ERROR;
        break;
      }
      capacity = std::min<int64_t>(capacity + step, INT32_MAX);
      void* grown = MemoryManager::ReAlloc(out, size_t(capacity), __FILE__, __LINE__, false);
      if (grown == nullptr) {
        result = Z_MEM_ERROR;
        break;
      }
      out = static_cast<uint8_t*>(grown);
    }
  }
  const int64_t produced = int64_t(z.total_out);
  if (result != Z_STREAM_END) {
    g_Console->Output("inflate failed with error:%d %s\n", result, z.msg != nullptr ? z.msg : "");
    inflateEnd(&z);
    MemoryManager::Free(out);
    return nullptr;
  }
  inflateEnd(&z);
  *outLength = int32_t(produced);
  return out;
}
