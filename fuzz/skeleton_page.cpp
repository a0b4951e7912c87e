// Fuzz target: the image file of a skeleton's atlas page, decoded as a load
// does by its first bytes (PNG, GIF, JPEG, qoif/qoz2, "RAW " texels; ASTC is
// refused). Whatever the bytes, a decoded page holds exactly its width times
// height pixels, and a refused one holds none.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "runtime/skeleton/skeleton_sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A GIF's whole screen is made before its frames are read: a few bytes can ask
  // for hundreds of megapixels, slow and large under the sanitizers, not a fault.
  if (size >= 10 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F' &&
      int64_t(data[6] | data[7] << 8) * int64_t(data[8] | data[9] << 8) > int64_t(4096) * 4096) {
    return 0;
  }
  // An exact-size copy, so that any read past the end is caught.
  const std::vector<char> bytes(data, data + size);
  SkeletonPageImage image;
  if (!Skeleton_DecodePage(bytes.data(), bytes.size(), "page", &image)) {
    if (!image.pixels.empty()) std::abort();
    return 0;
  }
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != size_t(image.width) * size_t(image.height) * 4) {
    std::abort();
  }
  return 0;
}
