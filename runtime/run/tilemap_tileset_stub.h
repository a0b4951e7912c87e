// Tile sets (background assets) as tilemap animation reads them. Stub until the
// world builtins land: a table that tests fill.
#pragma once

#include <cstdint>

struct TilesetAnimation {
  int32_t frameCount = 0;     // animation frames
  int64_t frameTimeUs = 0;    // microseconds per frame
};

// The tile set's animation, or null when there is no such tile set.
const TilesetAnimation* Background_Get(int32_t index);
void TilesetStub_Set(int32_t index, const TilesetAnimation& animation);
void TilesetStub_Reset();
