// Tile sets (background assets) as tilemap animation, drawing and collision read
// them. Stub until tilesets land: a table that the BGND reader stub and tests fill.
#pragma once

#include <cstdint>

struct TPageEntry;

struct TilesetAnimation {
  int32_t frameCount = 0;     // animation frames per tile
  int64_t frameTimeUs = 0;    // microseconds per frame
  // What drawing reads.
  const TPageEntry* entry = nullptr;  // the image on its page (game data), or null
  int32_t textureId = -1;             // the image as a whole texture when there is no entry
  int32_t imageWidth = 0, imageHeight = 0;
  int32_t tileWidth = 0, tileHeight = 0;
  int32_t borderX = 0, borderY = 0;
  uint32_t columns = 1;
  int32_t tileCount = 0;
  const uint32_t* tileFrames = nullptr;  // tileCount x frameCount tile ids (game data)
  int32_t spriteIndex = -1;              // the sprite whose frames give the tiles' collision shapes
};

// The tile set, or null when there is no such tile set.
const TilesetAnimation* Background_Get(int32_t index);
void TilesetStub_Set(int32_t index, const TilesetAnimation& animation);
void TilesetStub_Reset();
