// A cursor that walks records laid back to back inside one chunk of the game
// data block. Every field read is checked against the chunk and every count
// against the bytes left, so a damaged chunk stops the reader (marked damaged)
// instead of letting it step outside its data or loop on a huge count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/platform/chunk_reader.h"

struct ChunkCursor {
  const uint8_t* block;
  size_t blockSize;
  uint64_t chunkBegin;  // file offsets of the chunk's data
  uint64_t chunkEnd;
  uint64_t at;          // file offset of the next field
  ChunkBudget* texts;   // pays for the texts read (any may be named many times)
  bool damaged = false;

  bool Fail() {
    damaged = true;
    return false;
  }
  // Moves to a record at a file offset that must lie inside the chunk.
  bool Seek(uint32_t fileOffset) {
    if (fileOffset < chunkBegin || fileOffset >= chunkEnd) return Fail();
    at = fileOffset;
    return true;
  }
  bool Has(uint64_t bytes) const { return !damaged && at + bytes <= chunkEnd; }
  bool U32(uint32_t* out) {
    if (!Has(4)) return Fail();
    std::memcpy(out, block + at, 4);
    at += 4;
    return true;
  }
  bool I32(int32_t* out) {
    uint32_t v = 0;
    if (!U32(&v)) return false;
    *out = int32_t(v);
    return true;
  }
  bool F32(float* out) {
    uint32_t v = 0;
    if (!U32(&v)) return false;
    std::memcpy(out, &v, 4);
    return true;
  }
  bool Skip(uint64_t bytes) {
    if (!Has(bytes)) return Fail();
    at += bytes;
    return true;
  }
  // A count of records of at least `minBytes` each that must fit in what is left.
  bool Count(int32_t* out, uint64_t minBytes) {
    if (!I32(out)) return false;
    if (*out < 0 || uint64_t(*out) * minBytes > chunkEnd - at) return Fail();
    return true;
  }
  // A text named by the next field: null for offset 0; a text outside the block,
  // without its end, or beyond what the budget allows damages the chunk.
  bool Text(const char** out) {
    uint32_t offset = 0;
    if (!U32(&offset)) return false;
    *out = nullptr;
    if (offset == 0) return true;
    *out = texts->Text(block, blockSize, offset);
    return *out != nullptr || Fail();
  }
  // Rounds up to a multiple of 4 counted from the file origin.
  bool Align4() {
    const uint64_t aligned = (at + 3) & ~uint64_t(3);
    if (aligned > chunkEnd) return Fail();
    at = aligned;
    return true;
  }
};

// Walks a chunk that starts with a table of record offsets: `reserve(count)` once,
// then for each non-zero slot `read(cursor)` with the cursor at the record and
// bounded by what the records' budget has left (a new record, or null when it is
// damaged), then `place(record, slot)` (false when the record could not be placed;
// it then owns nothing). A damaged chunk is reported once under `tag` and the load
// goes on with what was whole.
template <class Reserve, class Read, class Place>
void ChunkCursor_ReadRecordTable(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize,
                                 const char* tag, Reserve reserve, Read read, Place place) {
  ChunkBudget texts = ChunkBudget::ForBlock(blockSize);
  ChunkBudget records(length);
  const uint64_t begin = uint64_t(chunk - block);
  ChunkCursor c{block, blockSize, begin, begin + length, begin, &texts};
  int32_t count = 0;
  bool damaged = !c.Skip(4) || !c.Count(&count, 4);
  if (damaged) count = 0;
  reserve(count);
  const uint64_t table = c.at;
  for (int32_t i = 0; i < count; ++i) {
    ChunkCursor slot = c;
    slot.at = table + 4 * uint64_t(i);
    uint32_t offset = 0;
    slot.U32(&offset);
    if (offset == 0) continue;
    ChunkCursor r = c;
    if (!r.Seek(offset)) {
      damaged = true;
      continue;
    }
    // A record may read no further than the budget left.
    if (r.chunkEnd - offset > records.bytes) r.chunkEnd = offset + records.bytes;
    auto* record = read(r);
    if (record == nullptr || !records.Spend(r.at - offset)) {
      delete record;
      damaged = true;
      continue;
    }
    if (!place(record, i)) damaged = true;
  }
  if (damaged) {
    ChunkReader report{block, blockSize, chunk, length, tag};
    report.damaged = true;
    ChunkReader_ReportDamage(report);
  }
}
