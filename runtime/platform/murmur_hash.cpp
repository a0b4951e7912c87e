/*
 * Hashes a byte range in one pass: whole four-byte groups are mixed into the running state, then
 * the leftover bytes, and last the length and a final scramble.
 */
#include "runtime/platform/murmur_hash.h"

namespace {

inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

constexpr uint32_t kC1 = 0xCC9E2D51u;
constexpr uint32_t kC2 = 0x1B873593u;

inline uint32_t MixKey(uint32_t k) {
  k *= kC1;
  k = Rotl(k, 15);
  return k * kC2;
}

}  // namespace

uint32_t Hash_MurmurHash3(const void* bytes, size_t length, uint32_t seed) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  // A null pointer hashes as empty input, whatever length was passed.
  if (p == nullptr) length = 0;
  uint32_t h = seed;

  const size_t blocks = length / 4;
  for (size_t i = 0; i < blocks; ++i) {
    const uint8_t* b = p + i * 4;
    // Building the word low byte first gives the same hash on either byte order and needs no
    // alignment.
    const uint32_t k = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                       (uint32_t(b[3]) << 24);
    h ^= MixKey(k);
    h = Rotl(h, 13);
    h = h * 5 + 0xE6546B64u;
  }

  // Remaining one to three bytes, as unsigned.
  const uint8_t* tail = p + blocks * 4;
  uint32_t k = 0;
  // A length of 7 leaves three bytes, and the fall-through gathers them into one key.
  switch (length & 3) {
    case 3: k ^= uint32_t(tail[2]) << 16; [[fallthrough]];
    case 2: k ^= uint32_t(tail[1]) << 8; [[fallthrough]];
    case 1:
      k ^= tail[0];
      h ^= MixKey(k);
      break;
    default: break;
  }

  // Final avalanche; the length is folded in as 32 bits.
  h ^= uint32_t(length);
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}
