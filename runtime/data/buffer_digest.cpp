// Digests and base64 of buffer bytes.
#include <cstdio>

#include "runtime/data/buffer.h"
#include "runtime/data/buffer_ranges.h"
#include "runtime/platform/base64.h"
#include "runtime/platform/crc32.h"
#include "runtime/platform/md5.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/sha1.h"
#include "runtime/script/string_helpers.h"

namespace {

void SetHex(RValue* out, const uint8_t* digest, int n) {
  // Room for the longest digest used here: 20 bytes give 40 digits, plus the terminator.
  char text[41];
  // The size 3 covers two digits and a terminator, which the next byte's digits overwrite.
  for (int i = 0; i < n; ++i) std::snprintf(text + i * 2, 3, "%02x", digest[i]);
  text[n * 2] = '\0';
  RValue_Free(out);
  RValue_SetString(out, text);
}

}  // namespace

// A buffer of size 0 leaves `out` untouched, whereas SHA1 below then stores the digest of no
// bytes.
void IBuffer::MD5(RValue* out, int32_t offset, int32_t rangeSize) {
  if (size == 0) return;
  Md5Context ctx;
  Md5_Init(&ctx);
  // A wrapped range arrives in several pieces; feeding them to one context gives the digest of the
  // joined bytes.
  Buffer_ForEachRangePiece(this, offset, rangeSize,
                           [&ctx](const uint8_t* p, int64_t n) { Md5_Update(&ctx, p, size_t(n)); });
  Md5_Final(&ctx);
  SetHex(out, ctx.digest, 16);
}

void IBuffer::SHA1(RValue* out, int32_t offset, int32_t rangeSize) {
  Sha1Context ctx;
  Sha1_Init(&ctx);
  Buffer_ForEachRangePiece(this, offset, rangeSize,
                           [&ctx](const uint8_t* p, int64_t n) { Sha1_Update(&ctx, p, size_t(n)); });
  Sha1_Final(&ctx);
  SetHex(out, ctx.digest, 20);
}

void IBuffer::CRC32(RValue* out, int32_t offset, int32_t rangeSize) {
  // The running value carries over from piece to piece and is stored without a final inversion
  // here, so an empty range gives 4294967295. A double holds any 32-bit value exactly.
  uint32_t crc = 0xFFFFFFFFu;
  Buffer_ForEachRangePiece(this, offset, rangeSize,
                           [&crc](const uint8_t* p, int64_t n) { crc = CRC32_Update(crc, p, n); });
  RValue_Free(out);
  RValue_SetReal(out, double(crc));
}

void IBuffer::Base64Encode(RValue* out, int32_t offset, int32_t sliceSize) {
  const BufferSlice slice = Buffer_UsedSlice(this, offset, sliceSize);
  // Four characters for each started group of three bytes, plus the terminator: 5 bytes need 4 * 2
  // + 1 = 9.
  const size_t capacity = 4 * ((size_t(slice.length) + 2) / 3) + 1;
  auto* text = static_cast<char*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, false));
  if (text == nullptr) return;
  base64_encode(slice.length > 0 ? data + slice.start : nullptr, slice.length, text, capacity);
  RValue_Free(out);
  RValue_SetString(out, text);
  MemoryManager::Free(text);
}

// True means that at least one byte was decoded; the result of the copy into the buffer doesn't
// enter into it. The decoded length only sizes the temporary block, which is freed on both
// outcomes.
bool IBuffer::Base64Decode(const char* text, int32_t offset, int32_t count) {
  const int n = base64_decoded_length(text);
  if (n <= 0) return false;
  auto* bytes = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(n), __FILE__, __LINE__, false));
  if (bytes == nullptr) return false;
  // Decoding stops at the first '=' or foreign character: only those bytes go in.
  const int decoded = base64_decode(text, size_t(n), bytes, false);
  if (decoded > 0) {
    CopyFromMemory(this, bytes, decoded, 0, count, offset, type == BUFFER_GROW || size == 0, type == BUFFER_WRAP,
                   false);
  }
  MemoryManager::Free(bytes);
  return decoded > 0;
}
