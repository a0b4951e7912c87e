// Tile sets (background assets) as tilemaps read them: the tile grid of the
// image, the animation of each tile and the sprite whose frames give the tiles'
// collision shapes. Stub until backgrounds and tile sets land: a table that tests
// fill (the frame table is the caller's storage).
#pragma once

#include <cstdint>

struct CBackground {
  int32_t tileWidth = 0, tileHeight = 0;
  int32_t horizontalSeparator = 0, verticalSeparator = 0;  // output gaps between tiles
  uint32_t columns = 0;
  int32_t framesPerTile = 0;
  int32_t tileCount = 0;
  int32_t spriteIndex = -1;
  int64_t frameLength = 0;              // microseconds per animation frame
  const uint32_t* tileFrames = nullptr;  // [tile * framesPerTile + frame] = tile shown
};

// The tile set, or null when there is no such tile set.
CBackground* Background_Get(int32_t index);
void TilesetStub_Set(int32_t index, const CBackground& tileset);
void TilesetStub_Reset();
