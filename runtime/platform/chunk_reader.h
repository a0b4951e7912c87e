// Bounds-checked reading of one chunk of the game data block: every field read is
// checked against the chunk, every text offset against the block, so a damaged file
// can never make a reader step outside the memory it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <climits>
#include <cstring>

// The text at a file offset: null for offset 0, an offset outside the block, or a
// text that runs to the end of the block without its NUL.
inline const char* GameData_TextAt(const uint8_t* block, size_t blockSize, uint32_t offset) {
  if (offset == 0 || block == nullptr || offset >= blockSize) return nullptr;
  const void* nul = std::memchr(block + offset, 0, blockSize - offset);
  return nul != nullptr ? reinterpret_cast<const char*>(block + offset) : nullptr;
}

// Unchecked little-endian fields at a byte offset, for readers that have already
// checked the record against its bounds.
namespace chunk_le {
inline uint32_t U32(const uint8_t* p, size_t at) {
  uint32_t v;
  std::memcpy(&v, p + at, 4);
  return v;
}
inline int32_t I32(const uint8_t* p, size_t at) { return int32_t(U32(p, at)); }
inline float F32(const uint8_t* p, size_t at) {
  float v;
  std::memcpy(&v, p + at, 4);
  return v;
}
// The whole part of a float field as an i32: NaN gives 0, values beyond the i32
// range give its nearest end (a file's float may hold any bits).
inline int32_t TruncF32(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return int32_t(v);
}
}  // namespace chunk_le

struct ChunkReader {
  const uint8_t* block;
  size_t blockSize;
  const uint8_t* data;  // chunk data (inside the block)
  uint32_t length;      // chunk data length
  const char* tag;      // for the damage message
  mutable bool damaged = false;

  bool Has(uint64_t offset, uint64_t bytes) const { return offset + bytes <= length; }
  // Each reader gives 0 for a field outside the chunk and marks the chunk damaged.
  uint8_t U8(uint64_t offset) const { return Check(offset, 1) ? data[offset] : 0; }
  uint32_t U32(uint64_t offset) const {
    uint32_t v = 0;
    if (Check(offset, 4)) std::memcpy(&v, data + offset, 4);
    return v;
  }
  uint64_t U64(uint64_t offset) const {
    uint64_t v = 0;
    if (Check(offset, 8)) std::memcpy(&v, data + offset, 8);
    return v;
  }
  float F32(uint64_t offset) const {
    float v = 0;
    if (Check(offset, 4)) std::memcpy(&v, data + offset, 4);
    return v;
  }
  // The text whose file offset is stored at `offset` (null: none or outside the block).
  const char* Text(uint64_t offset) const { return GameData_TextAt(block, blockSize, U32(offset)); }
  // The u32 count at `at` of the table of `entrySize`-byte entries that follows it;
  // a table running past the chunk is cut to what fits and the chunk marked damaged.
  uint32_t TableCount(uint64_t at, uint64_t entrySize) const {
    const uint32_t count = U32(at);
    if (Has(at + 4, uint64_t(count) * entrySize)) return count;
    damaged = true;
    return length >= at + 4 ? uint32_t((length - at - 4) / entrySize) : 0;
  }
  // A file offset of a record of `bytes` bytes that lies wholly inside the block.
  bool RecordInBlock(uint32_t fileOffset, uint64_t bytes) const {
    return fileOffset != 0 && uint64_t(fileOffset) + bytes <= blockSize;
  }
  // A file offset of a record of `bytes` bytes that lies wholly inside this chunk.
  bool RecordInChunk(uint32_t fileOffset, uint64_t bytes) const {
    const uint64_t begin = uint64_t(data - block);
    return fileOffset != 0 && fileOffset >= begin && uint64_t(fileOffset) + bytes <= begin + length;
  }
  // A u32 count at `offset` followed by that many u32 words; the count is cut to
  // what the chunk holds (and the chunk marked damaged) when it claims more.
  int32_t CountedTable(uint64_t offset, const uint8_t** table) const {
    uint64_t count = U32(offset);
    const uint64_t room = length > offset + 4 ? (length - offset - 4) / 4 : 0;
    if (count > room) {
      damaged = true;
      count = room;
    }
    *table = data + offset + 4;
    return static_cast<int32_t>(count);
  }

 private:
  bool Check(uint64_t offset, uint64_t bytes) const {
    if (Has(offset, bytes)) return true;
    damaged = true;
    return false;
  }
};

// What a reader may build from one chunk. Every record it turns into engine data
// spends its size here; a sound file uses each record once, so twice the chunk's
// length is never reached, while a damaged file whose offsets point at the same
// records again and again runs out instead of multiplying work and memory.
struct ChunkBudget {
  uint64_t bytes;
  explicit ChunkBudget(uint32_t chunkLength) : bytes(2 * uint64_t(chunkLength)) {}
  // For what a reader takes from anywhere in the block (texts it reads or copies,
  // records that need not lie in its chunk): each is read about once, so twice
  // the block's size is the limit.
  static ChunkBudget ForBlock(size_t blockSize) {
    return ChunkBudget(uint32_t(blockSize < UINT32_MAX ? blockSize : UINT32_MAX));
  }
  // False (and nothing left) when the budget cannot pay for `n` more bytes.
  bool Spend(uint64_t n) {
    if (n > bytes) {
      bytes = 0;
      return false;
    }
    bytes -= n;
    return true;
  }
  // The text at a file offset, paid for with its NUL: null when there is none,
  // or when it is longer than what is left. What was scanned is paid for either
  // way, so a reader whose texts ran out scans the block no further.
  const char* Text(const uint8_t* block, size_t blockSize, uint32_t offset) {
    if (offset == 0 || block == nullptr || offset >= blockSize) return nullptr;
    const size_t room = blockSize - offset;
    const size_t scan = bytes < room ? size_t(bytes) : room;
    const void* nul = std::memchr(block + offset, 0, scan);
    if (nul == nullptr) {
      bytes -= scan;
      return nullptr;
    }
    bytes -= uint64_t(static_cast<const uint8_t*>(nul) - (block + offset)) + 1;
    return reinterpret_cast<const char*>(block + offset);
  }
};

// Prints the damage message once per chunk (through the main console).
void ChunkReader_ReportDamage(const ChunkReader& reader);
