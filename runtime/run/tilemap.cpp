// Tilemap cell unpacking and tile-batch chunks.
#include "runtime/run/tilemap.h"

#include <cstring>

#include "runtime/platform/console.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"

namespace {
// Made at first use through ChunkPool; freed chunks go back on this pool's list, not to the heap.
CLayerPool<TileBatchChunk>* g_ChunkPool = nullptr;

CLayerPool<TileBatchChunk>& ChunkPool() {
  if (g_ChunkPool == nullptr) g_ChunkPool = new CLayerPool<TileBatchChunk>();
  return *g_ChunkPool;
}

// The copy is needed because a cell value follows a one-byte control, so it can lie at any
// address, not just a multiple of 4.
uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
}  // namespace

namespace {

// Walks the runs, handing each cell to `put` (index, value); stops once cellCount
// cells are described, at the data's end or at a second empty run in a row.
template <class Put>
PackedCells WalkRuns(const uint8_t* packed, const uint8_t* packedEnd, int64_t cellCount, Put put) {
  PackedCells result;
  const uint8_t* p = packed;
  // The count is tested only between runs, so the last run can push `described` past cellCount;
  // `put` must check its index.
  while (result.described < cellCount && p < packedEnd) {
    const uint8_t b = *p;
    // High bit set: one value repeated 1 to 128 times. 0x83 and four bytes give 4 cells and take 5
    // bytes. High bit clear: that many separate values, so 0x02 gives 2 cells and takes 9 bytes.
    if ((b & 0x80) != 0) {
      if (packedEnd - p < 5) break;
      const uint32_t cell = ReadU32(p + 1);
      const int64_t run = (b & 0x7F) + 1;
      for (int64_t i = 0; i < run; ++i) put(result.described + i, cell);
      result.described += run;
      p += 5;
      continue;
    }
    const int64_t run = b & 0x7F;
    if (run == 0) {  // an empty literal run: the next control byte follows
      ++p;
      continue;
    }
    // A run cut off by the data's end is dropped whole: `p` stays on its control byte, so `bytes`
    // leaves it out.
    if (packedEnd - p - 1 < 4 * run) break;
    for (int64_t i = 0; i < run; ++i) put(result.described + i, ReadU32(p + 1 + 4 * i));
    result.described += run;
    p += 1 + 4 * run;
  }
  result.bytes = size_t(p - packed);
  return result;
}

}  // namespace

PackedCells Tilemap_MeasureCells(const uint8_t* packed, const uint8_t* packedEnd, int64_t cellCount) {
  return WalkRuns(packed, packedEnd, cellCount, [](int64_t, uint32_t) {});
}

// Returns less than cellCount when the data ends early; the cells after that are left untouched
// here.
int32_t Tilemap_UnpackCells(const uint8_t* packed, uint32_t* cells, int32_t cellCount, const uint8_t* packedEnd) {
  int32_t written = 0;
  const PackedCells walked = WalkRuns(packed, packedEnd, cellCount, [&](int64_t at, uint32_t cell) {
    if (at < cellCount) {
      cells[at] = cell;
      ++written;
    }
  });
  // With 100 cells wanted and 130 described, 100 are written and the message ends in sz=-30.
  if (walked.described > cellCount) {
    g_Console->Output("size mismatch got %d expected %d - sz=%d\n", int32_t(walked.described), cellCount,
                           int32_t(cellCount - walked.described));
  }
  return written;
}

template <>
void CLayerPool<TileBatchChunk>::Fill(int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    auto* chunk = new TileBatchChunk();
    chunk->next = head;
    head = chunk;
    ++freeCount;
    ++madeCount;
  }
}
// An empty pool grows by growCount, which then doubles: starting from 0, it adds 32 chunks, then
// 64, then 128.
template <>
TileBatchChunk* CLayerPool<TileBatchChunk>::Alloc() {
  if (head == nullptr) {
    if (growCount <= 0) growCount = 32;
    Fill(growCount);
    growCount *= 2;
  }
  TileBatchChunk* chunk = head;
  head = chunk->next;
  chunk->next = nullptr;
  --freeCount;
  return chunk;
}
// The reset sets `used` to 0 and clears both links, so the chunk must already be out of any
// element's list.
template <>
void CLayerPool<TileBatchChunk>::Free(TileBatchChunk* chunk) {
  *chunk = TileBatchChunk();
  chunk->next = head;
  head = chunk;
  ++freeCount;
}

// The count is also the size of the next growth: after 100 here, the first Alloc that finds the
// pool empty adds 100 more, the following one 200.
void TileBatch_InitChunkPool(int32_t count) {
  ChunkPool().Fill(count);
  ChunkPool().growCount = count;
}
TileBatchChunk* TileBatch_AllocChunk() { return ChunkPool().Alloc(); }
void TileBatch_FreeChunk(TileBatchChunk* chunk) { ChunkPool().Free(chunk); }

void TileBatch_ReleaseChunks(CLayerTileBatchElement* element) {
  TileBatchChunk* chunk = element->chunkHead;
  while (chunk != nullptr) {
    // Read before the free, which overwrites the chunk's `next` with the pool's link.
    TileBatchChunk* next = chunk->next;
    TileBatch_FreeChunk(chunk);
    chunk = next;
  }
  element->chunkHead = element->chunkTail = nullptr;
  element->chunkCount = 0;
}

void TileBatch_AppendChunk(CLayerTileBatchElement* element, TileBatchChunk* chunk) {
  chunk->next = nullptr;
  chunk->prev = element->chunkTail;
  if (element->chunkTail != nullptr) element->chunkTail->next = chunk;
  else element->chunkHead = chunk;
  element->chunkTail = chunk;
  ++element->chunkCount;
}

// Rebuilds the element's chunks from its tile records. Old chunks are released first, so a
// repeated call doesn't append duplicates. Without a tile list the count is 0 and the element ends
// up started with no chunks.
void CRoom::StartTileBatch(CLayerTileBatchElement* element) {
  if (element == nullptr) return;
  TileBatch_ReleaseChunks(element);
  const int32_t count = element->tiles != nullptr ? element->tiles[0] : 0;
  element->tileCount = count;
  // The list is {i32 count, pointers}: the pointers start at the next pointer slot.
  auto* const* records = reinterpret_cast<TileRecord* const*>(element->tiles + 2);
  TileBatchChunk* chunk = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    // 40 tiles take two chunks, with `used` at 32 and 8.
    if (i % 32 == 0) {
      chunk = TileBatch_AllocChunk();
      TileBatch_AppendChunk(element, chunk);
    }
    const TileRecord& t = *records[i];
    TileBatchEntry& e = chunk->entries[i % 32];
    e.x = float(t.x);
    e.y = float(t.y);
    e.background = t.background;
    e.left = t.left;
    e.top = t.top;
    e.width = t.width;
    e.height = t.height;
    e.depth = float(t.depth);
    e.id = t.id;
    e.xscale = t.xscale;
    e.yscale = t.yscale;
    // The colour's top byte is the alpha, the rest the blend: 0x80FF0000 gives blend 0xFF0000 and
    // alpha 128/255, about 0.5.
    e.blend = t.colour & 0xFFFFFF;
    e.alpha = float(t.colour >> 24) / 255.0f;
    e.visible = 1;
    ++chunk->used;
  }
  element->started = 1;
}
