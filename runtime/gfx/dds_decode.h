// DDS texture data: the header as the device texture reads it, and level 0
// decoded to 32-bit RGBA for the block formats decoded here (DXT5) and for
// uncompressed texels. BC7 and the custom block format are refused with a reason.
#pragma once

#include <cstddef>
#include <cstdint>

// Format codes of the header's four-character code.
enum : int32_t {
  kDDSFormatDXT5 = 5,     // "DXT5"
  kDDSFormatDefault = 6,  // "DX10" with any DXGI format but BC7: 8-bit RGBA texels
  kDDSFormatBC7 = 16,     // "DX10" with DXGI format 98
  kDDSFormatCustom = 17,  // FF FF FF FF, with two words of its own
};

struct DDSInfo {
  int32_t width = 0, height = 0;
  int32_t mipCount = 0;
  int32_t format = 0;
  uint32_t custom[2] = {0, 0};  // the words at 32 and 36 for the custom format
  size_t dataOffset = 0;        // 128, or 148 after the DX10 header
  size_t dataSize = 0;
};

// False when the data is not a usable DDS (magic, header size 124, pixel-format
// size 32 with flags exactly 4, a known four-character code, non-zero sides).
bool DDS_ReadHeader(const uint8_t* data, size_t length, DDSInfo* info);
// Level 0 as RGBA pixels (memory manager; Image_FreePixels frees them), or null
// with -1 x -1 and *why saying what was refused.
uint8_t* DDS_Decode(const uint8_t* data, size_t length, int32_t* width, int32_t* height, const char** why);
