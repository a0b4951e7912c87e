#include "runtime/rollback/lib/checksum.h"

namespace Rollback {

namespace {

// The sums are signed 32-bit values that peers let wrap: they are kept
// unsigned (wrapping is defined there) and read as signed for the folds'
// arithmetic shifts.
uint32_t Fold(uint32_t sum) { return (sum & 0xFFFF) + static_cast<uint32_t>(static_cast<int32_t>(sum) >> 16); }

}  // namespace

uint32_t Fletcher32(const uint8_t* bytes, size_t length) {
  // Sums of signed little-endian 16-bit words, folded every 360 words.
  uint32_t s1 = 0xFFFF, s2 = 0xFFFF;
  size_t words = length / 2;
  const uint8_t* p = bytes;
  while (words > 0) {
    size_t k = words < 360 ? words : 360;
    words -= k;
    while (k-- > 0) {
      s1 += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(p[0] | (p[1] << 8))));
      s2 += s1;
      p += 2;
    }
    s1 = Fold(s1);
    s2 = Fold(s2);
  }
  if (length & 1) {
    s1 += *p;
    s2 += s1;
  }
  s1 = Fold(s1);
  return ((Fold(s2) & 0xFFFF) << 16) | s1;
}

}  // namespace Rollback
