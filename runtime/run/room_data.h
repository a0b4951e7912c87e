// The bounds a ROOM chunk is read within: records (rooms and their lists, layers,
// elements, packed tilemap cells) lie inside the chunk, texts anywhere in the game
// data block. Offsets are file offsets, 0 meaning none. Every record that becomes
// engine data spends its size from the chunk's budget (chunk_reader.h), so a file
// that points at the same records many times cannot multiply what is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/platform/chunk_reader.h"

struct RoomData {
  const uint8_t* block;
  size_t blockSize;
  uint64_t chunkBegin;  // file offset of the chunk's first data byte
  uint64_t chunkEnd;    // one past its last
  ChunkBudget* budget;
  // Pays for the texts read and copied: one long text named by many records is
  // not copied for each (null: texts are not paid for).
  ChunkBudget* texts = nullptr;
  mutable bool damaged = false;

  // The record of `bytes` bytes at `offset` inside the chunk; null for offset 0 and
  // (marking the data damaged) for a record that leaves the chunk.
  const uint8_t* At(uint64_t offset, uint64_t bytes) const {
    if (offset == 0) return nullptr;
    if (offset < chunkBegin || offset + bytes > chunkEnd) {
      damaged = true;
      return nullptr;
    }
    return block + offset;
  }
  // The text at `offset` (null: none, outside the block, without its end or, marking
  // the data damaged, more than the texts' budget can pay for).
  const char* Text(uint32_t offset) const {
    if (texts == nullptr) return GameData_TextAt(block, blockSize, offset);
    const char* text = texts->Text(block, blockSize, offset);
    if (text == nullptr && offset != 0 && texts->bytes == 0) damaged = true;
    return text;
  }
  // A list {u32 count, count u32 offsets} inside the chunk. An offset of 0 is an
  // empty list; a list that leaves the chunk is damage and also read as empty.
  bool List(uint32_t offset, uint32_t* count, const uint8_t** items) const {
    *count = 0;
    *items = nullptr;
    if (offset == 0) return true;
    const uint8_t* head = At(offset, 4);
    if (head == nullptr) return false;
    uint32_t n;
    std::memcpy(&n, head, 4);
    if (At(offset + 4, 4 * uint64_t(n)) == nullptr && n != 0) return false;
    *count = n;
    *items = head + 4;
    return true;
  }
  // Pays for `bytes` of built data; false (and the data damaged) once spent.
  bool Spend(uint64_t bytes) const {
    if (budget == nullptr || budget->Spend(bytes)) return true;
    damaged = true;
    return false;
  }
};
