// Vector artwork in sprite records is outside input: both payload forms must
// be read, or refused, without reading past the data, and the sprite freed.
// The first byte picks the form (even: animation, odd: shape list, its version
// in the upper bits).
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/sprite/sprite.h"
#include "runtime/sprite/vector_shape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // An exact-size copy, so that any read past the end is caught.
  std::vector<uint8_t> payload(data + 1, data + size);
  CSprite sprite;
  std::string error;
  if ((data[0] & 1) == 0) {
    sprite.LoadVectorSWF(payload.data(), payload.size(), 0, 0, &error);
  } else {
    sprite.LoadVectorSVG(payload.data(), payload.size(), 0, 0, int32_t(data[0] >> 1), &error);
  }
  return 0;
}
