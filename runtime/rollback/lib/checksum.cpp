#include "runtime/rollback/lib/checksum.h"

namespace Rollback {

uint32_t Fletcher32(const uint8_t* bytes, size_t length) {
  // Signed 32-bit sums of signed little-endian 16-bit words, folded every 360
  // words so they cannot overflow between folds.
  int32_t s1 = 0xFFFF, s2 = 0xFFFF;
  size_t words = length / 2;
  const uint8_t* p = bytes;
  while (words > 0) {
    size_t k = words < 360 ? words : 360;
    words -= k;
    while (k-- > 0) {
      s1 += static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
      s2 += s1;
      p += 2;
    }
    s1 = (s1 & 0xFFFF) + (s1 >> 16);
    s2 = (s2 & 0xFFFF) + (s2 >> 16);
  }
  if (length & 1) {
    s1 += *p;
    s2 += s1;
  }
  s1 = (s1 & 0xFFFF) + (s1 >> 16);
  uint32_t high = static_cast<uint32_t>((s2 & 0xFFFF) + (s2 >> 16)) & 0xFFFF;
  return (high << 16) | static_cast<uint32_t>(s1);
}

}  // namespace Rollback
