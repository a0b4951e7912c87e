// The frame tileset of the game's screen rooms: a border of tiles drawn around
// a room (corner and edge pieces placed with the mirror, flip and rotate bits of
// the cells) and a band of fill tiles across its middle.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/builder/image.h"

namespace orvgame {

constexpr int kFrameTile = 16;    // tile width and height in pixels
constexpr int kFrameTileCount = 4;  // 0 empty, 1 corner, 2 edge, 3 fill

// kFrameTileCount tiles in one row.
orvbuild::Image FrameTilesetImage();
// columns x rows cells, row by row.
std::vector<uint32_t> FrameCells(int columns, int rows);

}  // namespace orvgame
