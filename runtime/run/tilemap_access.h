// Reading tilemap elements as the tilemap builtins and the tilemap collision
// tests do: finding a tilemap by element id, unpacking cells that still lie
// packed in the game data, the tile a cell shows now (masks, animation frame
// table) and where that tile lies in the tile set's image.
#pragma once

#include <cstdint>

struct TilesetAnimation;
struct CRoom;
struct CLayerTilemapElement;

// The most cells a tilemap holds (4 bytes each): the game data's maps and those
// scripts make or resize alike.
constexpr int64_t kTilemapMaxCells = int64_t(1) << 28;

// The tilemap element with that id in the room (its kind word exactly 5, so an
// element waiting for removal is not found), or null.
CLayerTilemapElement* Tilemap_Find(CRoom* room, int32_t elementId);
// Unpacks cells that still point into the game data into owned cells; true when
// the map has cells afterwards.
bool Tilemap_EnsureCells(CLayerTilemapElement* tilemap);
// The global tile mask and the map's own mask applied to a cell.
uint32_t Tilemap_MaskedCell(const CLayerTilemapElement* tilemap, uint32_t cell);
// The image tile a cell shows in the map's current animation frame; 0 = empty.
uint32_t Tilemap_ShownTile(const CLayerTilemapElement* tilemap, const TilesetAnimation* tileset, uint32_t cell);
// The map's top-left corner in the room (its position plus its layer's offset).
void Tilemap_Origin(const CLayerTilemapElement* tilemap, float* x, float* y);

// The source rectangle of an image tile in a tile-set image of a given width.
struct TileSource {
  int32_t left, top, right, bottom;  // right and bottom exclusive
};
TileSource Tileset_TileSource(const TilesetAnimation* tileset, int32_t imageWidth, uint32_t tile);
