// Fuzz target: the packed page decoders (qoif and its bzip2 form qoz2). The first
// input byte chooses how the rest is read: as it is (any page format, by its
// magic), behind a qoif header, behind a qoz2 header, or as a bare chunk stream.
// Decoding must never read outside the input nor write outside the pixels it
// allocated, and a damaged page must come back as null with -1 x -1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/qoif_decode.h"
#include "runtime/platform/memory_manager.h"

namespace {
void Check(uint8_t* pixels, int32_t w, int32_t h) {
  if (pixels == nullptr) {
    if (w != -1 || h != -1) std::abort();
    return;
  }
  if (w <= 0 || h <= 0) std::abort();
  // Touch the last pixel: the block must hold w x h of them.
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
  if (size < 1) return 0;
  const uint8_t mode = data[0] % 4;
  const uint8_t* rest = data + 1;
  const size_t n = size - 1;
  int32_t w = 0, h = 0;
  if (mode == 0) {
    Check(Image_Decode(rest, n, &w, &h, (data[0] & 4) != 0), w, h);
  } else if (mode == 1 || mode == 2) {
    // A small page: the size comes from two input bytes, the stream from the rest.
    if (n < 2) return 0;
    std::vector<uint8_t> page(12 + n - 2, 0);
    std::memcpy(page.data(), mode == 1 ? "fioq" : "2zoq", 4);
    page[4] = uint8_t(rest[0] % 64 + 1);
    page[6] = uint8_t(rest[1] % 64 + 1);
    if (mode == 2) {
      const uint32_t unpacked = uint32_t(n) * 8 + 12;
      std::memcpy(&page[8], &unpacked, 4);
    }
    std::memcpy(page.data() + 12, rest + 2, n - 2);
    Check(ReadQOIF(page.data(), page.size(), &w, &h), w, h);
  } else {
    std::vector<uint8_t> out(16 * 16 * 4);
    QOIF_DecodeStream(rest, n, out.data(), 16 * 16);
  }
  return 0;
}
