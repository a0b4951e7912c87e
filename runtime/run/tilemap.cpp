// Tilemap cell unpacking and tile-batch chunks.
#include "runtime/run/tilemap.h"

#include <cstring>

#include "runtime/platform/console.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"

namespace {
CLayerPool<TileBatchChunk>* g_ChunkPool = nullptr;

CLayerPool<TileBatchChunk>& ChunkPool() {
  if (g_ChunkPool == nullptr) g_ChunkPool = new CLayerPool<TileBatchChunk>();
  return *g_ChunkPool;
}

uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
}  // namespace

int32_t Tilemap_UnpackCells(const uint8_t* packed, uint32_t* cells, int32_t cellCount, const uint8_t* packedEnd) {
  int32_t remaining = cellCount;
  int32_t written = 0;
  int32_t described = 0;
  const uint8_t* p = packed;
  while (remaining > 0) {
    if (packedEnd != nullptr && p >= packedEnd) break;
    const uint8_t b = *p++;
    int32_t run;
    if ((b & 0x80) != 0) {
      run = (b & 0x7F) + 1;
      if (packedEnd != nullptr && p + 4 > packedEnd) break;
      const uint32_t cell = ReadU32(p);
      p += 4;
      for (int32_t i = 0; i < run && written < cellCount; ++i) cells[written++] = cell;
    } else {
      run = b & 0x7F;
      if (packedEnd != nullptr && p + 4 * size_t(run) > packedEnd) break;
      for (int32_t i = 0; i < run; ++i) {
        if (written < cellCount) cells[written++] = ReadU32(p);
        p += 4;
      }
    }
    described += run;
    remaining -= run;
  }
  if (remaining < 0) {
    g_DebugConsole->Output("size mismatch got %d expected %d - sz=%d\n", described, cellCount, remaining);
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
template <>
void CLayerPool<TileBatchChunk>::Free(TileBatchChunk* chunk) {
  *chunk = TileBatchChunk();
  chunk->next = head;
  head = chunk;
  ++freeCount;
}

void TileBatch_InitChunkPool(int32_t count) {
  ChunkPool().Fill(count);
  ChunkPool().growCount = count;
}
TileBatchChunk* TileBatch_AllocChunk() { return ChunkPool().Alloc(); }
void TileBatch_FreeChunk(TileBatchChunk* chunk) { ChunkPool().Free(chunk); }

void TileBatch_ReleaseChunks(CLayerTileBatchElement* element) {
  TileBatchChunk* chunk = element->chunkHead;
  while (chunk != nullptr) {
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

void CRoom::StartTileBatch(CLayerTileBatchElement* element) {
  if (element == nullptr) return;
  TileBatch_ReleaseChunks(element);
  const int32_t count = element->tiles != nullptr ? element->tiles[0] : 0;
  element->tileCount = count;
  // The list is {i32 count, pointers}: the pointers start at the next pointer slot.
  auto* const* records = reinterpret_cast<TileRecord* const*>(element->tiles + 2);
  TileBatchChunk* chunk = nullptr;
  for (int32_t i = 0; i < count; ++i) {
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
    e.blend = t.colour & 0xFFFFFF;
    e.alpha = float(t.colour >> 24) / 255.0f;
    e.visible = 1;
    ++chunk->used;
  }
  element->started = 1;
}
