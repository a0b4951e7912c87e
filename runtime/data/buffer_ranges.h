// The two byte ranges that bulk buffer operations take: the used-part slice
// (saving, base64 encoding, compression) and the whole-buffer range (digests),
// which on a wrap buffer continues at byte 0.
#pragma once

#include <algorithm>
#include <cstdint>

#include "runtime/data/buffer.h"

struct BufferSlice {
  uint32_t start;
  uint32_t length;
};

// Offset clamped into the used part, length cut to its end (size < 0: to the end).
inline BufferSlice Buffer_UsedSlice(const IBuffer* b, int32_t offset, int32_t size) {
  const int64_t used = b->usedSize;
  if (used == 0) return {0, 0};
  const int64_t start = std::clamp<int64_t>(offset, 0, used - 1);
  const int64_t length = size < 0 || start + size > used ? used - start : size;
  return {uint32_t(start), uint32_t(length)};
}

// Calls piece(bytes, count) over the whole-buffer range of (offset, size).
template <class Piece>
void Buffer_ForEachRangePiece(const IBuffer* b, int32_t offset, int32_t size, Piece piece) {
  const int64_t z = b->size;
  if (z == 0 || b->data == nullptr) return;
  int64_t length = size < 0 ? z : size;
  int64_t at;
  if (b->type == BUFFER_WRAP) {
    at = ((int64_t(offset) % z) + z) % z;
  } else {
    at = std::clamp<int64_t>(offset, 0, z - 1);
    length = std::min(length, z - at);
  }
  while (length > 0) {
    const int64_t n = std::min(length, z - at);
    piece(b->data + at, n);
    length -= n;
    at = 0;
  }
}
