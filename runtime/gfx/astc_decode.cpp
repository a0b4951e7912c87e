/*
 * Checks an ASTC file held in memory step by step, then expands it into a newly allocated RGBA
 * buffer. Decoding starts from the header reader, so later steps can rely on nonzero sizes and on
 * data at least one header long. Width and height are set after the last check, so a refused image
 * leaves them at -1. The codec context lives for one call, while the pixel buffer passes to the
 * caller on success.
 */
#include "runtime/gfx/astc_decode.h"

#include "runtime/gfx/image_kind.h"
#include "runtime/platform/memory_manager.h"

// The library's functions are plain C symbols of its shared object.
#define ASTCENC_DYNAMIC_LIBRARY
#include <astcenc.h>

namespace {

constexpr size_t kHeaderSize = 16;
constexpr size_t kBlockBytes = 16;

// Low byte first: the bytes 40 01 00 read as 0x000140, which is 320.
uint32_t ReadLE24(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16); }

}  // namespace

bool ASTC_ReadHeader(const uint8_t* data, size_t length, ASTCInfo* info) {
  *info = ASTCInfo{};
  // The length test must come before the magic number is read from the data.
  if (data == nullptr || length < kHeaderSize || Image_ReadLE32(data) != 0x5CA1AB13u) return false;
  info->blockX = data[4];
  info->blockY = data[5];
  info->blockZ = data[6];
  info->width = int32_t(ReadLE24(data + 7));
  info->height = int32_t(ReadLE24(data + 10));
  info->depth = int32_t(ReadLE24(data + 13));
  return info->blockX > 0 && info->blockY > 0 && info->blockZ > 0 && info->width > 0 && info->height > 0 &&
         info->depth > 0;
}

uint8_t* ASTC_Decode(const uint8_t* data, size_t length, int32_t* width, int32_t* height, const char** why) {
  *width = -1;
  *height = -1;
  *why = nullptr;
  ASTCInfo info;
  if (!ASTC_ReadHeader(data, length, &info)) {
    *why = "not a usable ASTC header";
    return nullptr;
  }
  if (info.blockZ != 1 || info.depth != 1) {
    *why = "3D images are not decoded";
    return nullptr;
  }
  if (info.width > kImageMaxSide || info.height > kImageMaxSide) {
    *why = "image too large";
    return nullptr;
  }
  // Sides round up, since a partly covered block is still stored whole: 10 by 5 pixels in 4 by 4
  // blocks take 3 * 2 = 6 blocks, or 96 bytes.
  const size_t blocks = ((size_t(info.width) + size_t(info.blockX) - 1) / size_t(info.blockX)) *
                        ((size_t(info.height) + size_t(info.blockY) - 1) / size_t(info.blockY));
  // An incomplete last block does not count. Bytes beyond the needed blocks are accepted and not
  // handed to the codec.
  if ((length - kHeaderSize) / kBlockBytes < blocks) {
    *why = "truncated block data";
    return nullptr;
  }
  astcenc_config config;
  // The library refuses block sizes the format does not define.
  if (astcenc_config_init(ASTCENC_PRF_LDR, unsigned(info.blockX), unsigned(info.blockY), 1, ASTCENC_PRE_FASTEST,
                          ASTCENC_FLG_DECOMPRESS_ONLY, &config) != ASTCENC_SUCCESS) {
    *why = "block size not defined by the format";
    return nullptr;
  }
  astcenc_context* context = nullptr;
  // One thread, which is why the decompress call passes thread index 0.
  if (astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS) {
    *why = "decoder could not start";
    return nullptr;
  }
  const size_t bytes = size_t(info.width) * size_t(info.height) * 4;
  auto* pixels = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
  if (pixels == nullptr) {
    astcenc_context_free(context);
    return nullptr;
  }
  void* slices[1] = {pixels};
  astcenc_image image{unsigned(info.width), unsigned(info.height), 1, ASTCENC_TYPE_U8, slices};
  const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
  const astcenc_error status =
      astcenc_decompress_image(context, data + kHeaderSize, blocks * kBlockBytes, &image, &swizzle, 0);
  astcenc_context_free(context);
  if (status != ASTCENC_SUCCESS) {
    MemoryManager::Free(pixels);
    *why = "damaged block data";
    return nullptr;
  }
  *width = info.width;
  *height = info.height;
  return pixels;
}
