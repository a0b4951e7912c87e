// Tilemap cells (one u32 per cell, run-length packed in the game data) and tile
// batches (single tiles grouped 32 to a pooled chunk).
#pragma once

#include <cstddef>
#include <cstdint>

struct CLayerTileBatchElement;

// Cell word.
constexpr uint32_t TILE_CELL_INDEX = 0x7FFFF;
constexpr uint32_t TILE_CELL_MIRROR = 0x10000000;
constexpr uint32_t TILE_CELL_FLIP = 0x20000000;
constexpr uint32_t TILE_CELL_ROTATE = 0x40000000;
inline bool Tile_IsEmpty(uint32_t cell) { return (cell & TILE_CELL_INDEX) == 0; }
inline uint32_t Tile_GetIndex(uint32_t cell) { return cell & TILE_CELL_INDEX; }
// tile_set_index / tile_set_empty keep bits 19-31.
inline uint32_t Tile_SetIndex(uint32_t cell, uint32_t index) { return (cell & ~TILE_CELL_INDEX) | (index & TILE_CELL_INDEX); }

// What the packed runs at `packed` hold before `packedEnd`, read up to cellCount
// cells: the cells they describe (the last run may reach past cellCount) and the
// bytes they take. A literal run of 0 cells is skipped, but a second one in a row
// ends the data: packed cells never need two, and a block of zeros would otherwise
// be walked to its end.
struct PackedCells {
  int64_t described = 0;
  size_t bytes = 0;
};
PackedCells Tilemap_MeasureCells(const uint8_t* packed, const uint8_t* packedEnd, int64_t cellCount);
// Unpacks run-length packed cells into exactly cellCount cells; returns the cells
// written. Nothing at or after `packedEnd` is read. Runs that describe more cells
// than the array holds are cut at its end and reported on the console.
int32_t Tilemap_UnpackCells(const uint8_t* packed, uint32_t* cells, int32_t cellCount, const uint8_t* packedEnd);

// 48-byte tile record of the room data (tile lists of tile batches).
struct TileRecord {
  int32_t x, y;
  int32_t background;
  int32_t left, top, width, height;
  int32_t depth;
  int32_t id;
  float xscale, yscale;
  uint32_t colour;
};
static_assert(sizeof(TileRecord) == 48, "tile record layout");

struct TileBatchEntry {
  float x, y;
  int32_t background;
  int32_t left, top, width, height;
  float depth;
  int32_t id;
  float xscale, yscale;
  uint32_t blend;
  float alpha;
  uint8_t visible;
};

struct TileBatchChunk {
  TileBatchEntry entries[32];
  uint32_t used = 0;
  TileBatchChunk* next = nullptr;
  TileBatchChunk* prev = nullptr;
};

void TileBatch_InitChunkPool(int32_t count);
TileBatchChunk* TileBatch_AllocChunk();
void TileBatch_FreeChunk(TileBatchChunk* chunk);
// Returns every chunk of the element to the pool.
void TileBatch_ReleaseChunks(CLayerTileBatchElement* element);
// Appends a chunk to the element's chunk list.
void TileBatch_AppendChunk(CLayerTileBatchElement* element, TileBatchChunk* chunk);
