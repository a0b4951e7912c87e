#include "runtime/rollback/lib/checksum.h"

namespace Rollback {

namespace {

// The sums are signed 32-bit values that peers let wrap: they are kept
// unsigned (wrapping is defined there) and read as signed for the folds'
// arithmetic shifts.
uint32_t Fold(uint32_t sum) { return (sum & 0xFFFF) + static_cast<uint32_t>(static_cast<int32_t>(sum) >> 16); }

}  // namespace

uint32_t Fletcher32(const uint8_t* bytes, size_t length) {
  // Sums of signed little-endian 16-bit words, folded every 360 words. Within
  // a block the running sums are plain wrapping sums, so four words are taken
  // at a time: s1 gains their sum, s2 gains four times s1 and each word
  // weighted by the number of sums it enters (4, 3, 2, 1). The values are
  // those of adding the words one by one.
  uint32_t s1 = 0xFFFF, s2 = 0xFFFF;
  size_t words = length / 2;
  const uint8_t* p = bytes;
  const auto word = [](const uint8_t* at) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(at[0] | (at[1] << 8))));
  };
  while (words > 0) {
    size_t k = words < 360 ? words : 360;
    words -= k;
    for (; k >= 4; k -= 4, p += 8) {
      const uint32_t w0 = word(p), w1 = word(p + 2), w2 = word(p + 4), w3 = word(p + 6);
      const uint32_t two = w0 + w1, three = two + w2, four = three + w3;
      s2 += (s1 << 2) + four + three + two + w0;
      s1 += four;
    }
    for (; k > 0; k--, p += 2) {
      s1 += word(p);
      s2 += s1;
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
