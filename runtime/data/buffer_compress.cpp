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
  // The block starts at twice the input (at least 8192 bytes) and doubles, so
  // the copies of its growth stay linear; one byte past the bound shows a stream
  // that would pass it.
  static_assert(kBufferDecompressMaxBytes == int64_t(256) << 20, "the message below names the bound");
  const int64_t ceiling = kBufferDecompressMaxBytes + 1;
  int64_t capacity = std::min<int64_t>(std::max<int64_t>(8192, int64_t(usedSize) * 2), ceiling);
  auto* out = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(capacity), __FILE__, __LINE__, false));
  int result = Z_OK;
  const char* why = nullptr;
  while (out != nullptr) {
    z.next_out = out + z.total_out;
    z.avail_out = uInt(capacity - int64_t(z.total_out));
    result = inflate(&z, Z_NO_FLUSH);
    if (result != Z_OK) break;
    if (int64_t(z.total_out) > kBufferDecompressMaxBytes) {
      result = Z_BUF_ERROR;
      why = "the decompressed data passes 256 MB";
      break;
    }
    if (z.avail_out == 0) {
      capacity = std::min<int64_t>(capacity * 2, ceiling);
      void* grown = MemoryManager::ReAlloc(out, size_t(capacity), __FILE__, __LINE__, false);
      if (grown == nullptr) {
        result = Z_MEM_ERROR;
        break;
      }
      out = static_cast<uint8_t*>(grown);
    }
  }
  if (result == Z_STREAM_END && int64_t(z.total_out) > kBufferDecompressMaxBytes) {
    result = Z_BUF_ERROR;
    why = "the decompressed data passes 256 MB";
  }
  const int64_t produced = int64_t(z.total_out);
  if (result != Z_STREAM_END) {
    if (why == nullptr) why = z.msg != nullptr ? z.msg : "";
    g_Console->Output("inflate failed with error:%d %s\n", result, why);
    inflateEnd(&z);
    MemoryManager::Free(out);
    return nullptr;
  }
  inflateEnd(&z);
  *outLength = int32_t(produced);
  return out;
}
