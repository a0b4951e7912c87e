/*
 * Turns a DDS image in memory into a newly allocated buffer of 8-bit RGBA texels for its top mip
 * level. DDS_ReadHeader checks the container and sorts the payload into a format; DDS_Decode calls
 * it first and relies on its offset, size and positive dimensions. Two formats yield pixels: plain
 * texels are copied straight across, while DXT5 data is expanded one 4x4 block at a time into a
 * scratch array and then copied into place. The payload's size is checked before memory is
 * allocated.
 */
#include "runtime/gfx/dds_decode.h"

#include <cstring>

#include "runtime/gfx/image_kind.h"
#include "runtime/platform/memory_manager.h"

namespace {

// Puts the first character in the lowest byte, matching a little-endian read of the file: "DXT5"
// gives 0x35545844.
constexpr uint32_t FourCC(const char* c) {
  return uint32_t(uint8_t(c[0])) | (uint32_t(uint8_t(c[1])) << 8) | (uint32_t(uint8_t(c[2])) << 16) |
         (uint32_t(uint8_t(c[3])) << 24);
}

constexpr uint32_t kDxgiBC7 = 98;

// 5:6:5 colour to 8-bit channels (bit replication, as the format defines).
void Expand565(uint32_t c, uint8_t out[3]) {
  const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  out[0] = uint8_t((r << 3) | (r >> 2));
  out[1] = uint8_t((g << 2) | (g >> 4));
  out[2] = uint8_t((b << 3) | (b >> 2));
}

// One 16-byte block: 8 bytes of interpolated alpha, then a 4-colour block.
void DecodeBlockDXT5(const uint8_t* block, uint8_t texels[16][4]) {
  uint8_t alpha[8];
  alpha[0] = block[0];
  alpha[1] = block[1];
  // The order of the two endpoints picks the palette. 200 then 60 gives six blends, the first
  // (6*200 + 60) / 7 = 180; 60 then 200, or equal values, gives four blends plus fixed 0 and 255.
  if (alpha[0] > alpha[1]) {
    for (int i = 1; i < 7; ++i) alpha[i + 1] = uint8_t(((7 - i) * alpha[0] + i * alpha[1]) / 7);
  } else {
    for (int i = 1; i < 5; ++i) alpha[i + 1] = uint8_t(((5 - i) * alpha[0] + i * alpha[1]) / 5);
    alpha[6] = 0;
    alpha[7] = 255;
  }
  // The sixteen 3-bit indices are gathered into one integer because some straddle bytes: texel 5
  // uses bits 15 to 17.
  uint64_t alphaBits = 0;
  for (int i = 0; i < 6; ++i) alphaBits |= uint64_t(block[2 + i]) << (8 * i);

  const uint8_t* c = block + 8;
  uint8_t colours[4][3];
  Expand565(Image_ReadLE16(c), colours[0]);
  Expand565(Image_ReadLE16(c + 2), colours[1]);
  // The alpha block's colour half always uses the four-colour form.
  for (int k = 0; k < 3; ++k) {
    colours[2][k] = uint8_t((2 * colours[0][k] + colours[1][k]) / 3);
    colours[3][k] = uint8_t((colours[0][k] + 2 * colours[1][k]) / 3);
  }
  const uint32_t indices = Image_ReadLE32(c + 4);
  for (int i = 0; i < 16; ++i) {
    const uint8_t* colour = colours[(indices >> (2 * i)) & 3];
    texels[i][0] = colour[0];
    texels[i][1] = colour[1];
    texels[i][2] = colour[2];
    texels[i][3] = alpha[(alphaBits >> (3 * i)) & 7];
  }
}

}  // namespace

// Resets info first, but a later failure can leave some fields filled, so use them only after
// true.
bool DDS_ReadHeader(const uint8_t* data, size_t length, DDSInfo* info) {
  *info = DDSInfo{};
  if (data == nullptr || length < 128 || std::memcmp(data, "DDS ", 4) != 0) return false;
  if (Image_ReadLE32(data + 4) != 124) return false;
  if (Image_ReadLE32(data + 76) != 32 || Image_ReadLE32(data + 80) != 4) return false;
  info->height = int32_t(Image_ReadLE32(data + 12));
  info->width = int32_t(Image_ReadLE32(data + 16));
  info->mipCount = int32_t(Image_ReadLE32(data + 28));
  const uint32_t code = Image_ReadLE32(data + 84);
  if (code == FourCC("DXT5")) {
    info->format = kDDSFormatDXT5;
    info->dataOffset = 128;
  } else if (code == FourCC("DX10")) {
    // The DX10 form adds 20 bytes after the 128-byte start, so the length is checked again before
    // they are read.
    if (length < 148) return false;
    info->format = Image_ReadLE32(data + 128) == kDxgiBC7 ? kDDSFormatBC7 : kDDSFormatDefault;
    info->dataOffset = 148;
  } else if (code == 0xFFFFFFFFu) {
    info->format = kDDSFormatCustom;
    info->custom[0] = Image_ReadLE32(data + 32);
    info->custom[1] = Image_ReadLE32(data + 36);
    info->dataOffset = 128;
  } else {
    return false;
  }
  info->dataSize = length - info->dataOffset;
  // Sides of 2^31 or more turn negative in the casts above and are refused here along with zero.
  return info->width > 0 && info->height > 0;
}

// The caller owns the returned buffer. Width and height stay -1 unless decoding succeeds, and why
// stays null when an allocation fails, so test the returned pointer rather than why.
uint8_t* DDS_Decode(const uint8_t* data, size_t length, int32_t* width, int32_t* height, const char** why) {
  *width = -1;
  *height = -1;
  *why = nullptr;
  DDSInfo info;
  if (!DDS_ReadHeader(data, length, &info)) {
    *why = "not a usable DDS header";
    return nullptr;
  }
  const int32_t w = info.width, h = info.height;
  if (w > kImageMaxSide || h > kImageMaxSide) {
    *why = "image too large";
    return nullptr;
  }
  const size_t texels = size_t(w) * size_t(h);
  const uint8_t* payload = data + info.dataOffset;
  if (info.format == kDDSFormatBC7) {
    *why = "BC7 blocks are not decoded on this platform";
    return nullptr;
  }
  if (info.format == kDDSFormatCustom) {
    *why = "custom block format";
    return nullptr;
  }
  if (info.format == kDDSFormatDefault) {
    // Level 0 as 8-bit RGBA texels.
    if (info.dataSize < texels * 4) {
      *why = "truncated texel data";
      return nullptr;
    }
    auto* pixels = static_cast<uint8_t*>(MemoryManager::Alloc(texels * 4, __FILE__, __LINE__, false));
    if (pixels == nullptr) return nullptr;
    std::memcpy(pixels, payload, texels * 4);
    *width = w;
    *height = h;
    return pixels;
  }
  // Rounds up to whole blocks: a width of 10 needs 3.
  const size_t blocksX = (size_t(w) + 3) / 4, blocksY = (size_t(h) + 3) / 4;
  // Dividing the size avoids overflow in a multiplication by 16 and ignores an incomplete last
  // block: 47 bytes count as 2.
  if (info.dataSize / 16 < blocksX * blocksY) {
    *why = "truncated block data";
    return nullptr;
  }
  auto* pixels = static_cast<uint8_t*>(MemoryManager::Alloc(texels * 4, __FILE__, __LINE__, false));
  if (pixels == nullptr) return nullptr;
  uint8_t block[16][4];
  for (size_t by = 0; by < blocksY; ++by) {
    for (size_t bx = 0; bx < blocksX; ++bx) {
      DecodeBlockDXT5(payload + (by * blocksX + bx) * 16, block);
      // Edge blocks of a side that is not a multiple of 4 are cut.
      for (size_t y = 0; y < 4 && by * 4 + y < size_t(h); ++y) {
        for (size_t x = 0; x < 4 && bx * 4 + x < size_t(w); ++x) {
          // Block texels run row by row, as in the image. At width 10, block column 2 supplies
          // only columns 8 and 9.
          std::memcpy(pixels + ((by * 4 + y) * size_t(w) + bx * 4 + x) * 4, block[y * 4 + x], 4);
        }
      }
    }
  }
  *width = w;
  *height = h;
  return pixels;
}
