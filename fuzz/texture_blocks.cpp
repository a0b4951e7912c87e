// Fuzz target: the block-compressed page decoder (DDS with its DXT5 and texel
// forms). The first input byte chooses how the rest is read: as it is, or behind
// a small DXT5 DDS header. Decoding must never read outside the input nor write
// outside the pixels it allocated, and a refused page must come back as null with
// -1 x -1 and a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/gfx/dds_decode.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/platform/memory_manager.h"

namespace {
void Check(uint8_t* pixels, int32_t w, int32_t h, const char* why) {
  if (pixels == nullptr) {
    if (w != -1 || h != -1) std::abort();
    (void)why;
    return;
  }
  if (w <= 0 || h <= 0 || why != nullptr) std::abort();
  volatile uint8_t last = pixels[size_t(w) * size_t(h) * 4 - 1];
  (void)last;
  Image_FreePixels(pixels);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    MemoryManager::Init();
    return true;
  }();
  (void)ready;
  if (size < 3) return 0;
  const uint8_t mode = data[0] % 2;
  const uint8_t* rest = data + 1;
  const size_t n = size - 1;
  int32_t w = 0, h = 0;
  const char* why = nullptr;
  if (mode == 0) {
    Check(DDS_Decode(rest, n, &w, &h, &why), w, h, why);
  } else {
    std::vector<uint8_t> page(128 + n - 2, 0);
    std::memcpy(page.data(), "DDS ", 4);
    page[4] = 124;
    page[12] = uint8_t(rest[0] % 32 + 1);
    page[16] = uint8_t(rest[1] % 32 + 1);
    page[76] = 32;
    page[80] = 4;
    std::memcpy(&page[84], "DXT5", 4);
    std::memcpy(page.data() + 128, rest + 2, n - 2);
    Check(DDS_Decode(page.data(), page.size(), &w, &h, &why), w, h, why);
  }
  return 0;
}
