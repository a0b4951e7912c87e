// ASTC page images (the 0x5CA1AB13 kind): a 16-byte header naming the block size
// and the image size, then 16-byte blocks, decoded to 32-bit RGBA through Debian's
// ASTC codec library. 2D images only (block depth 1 and image depth 1).
#pragma once

#include <cstddef>
#include <cstdint>

struct ASTCInfo {
  int32_t blockX = 0, blockY = 0, blockZ = 0;
  int32_t width = 0, height = 0, depth = 0;
};

// False when the header is short, a block side is 0 or the image is empty.
bool ASTC_ReadHeader(const uint8_t* data, size_t length, ASTCInfo* info);
// The image as RGBA pixels (memory manager; Image_FreePixels frees them), or null
// with -1 x -1 and *why saying what was refused.
uint8_t* ASTC_Decode(const uint8_t* data, size_t length, int32_t* width, int32_t* height, const char** why);
