/*
 * Computes an MD5 digest over input that may arrive in pieces of any length. Md5_Init must come
 * first; Md5_Update hashes full 64-byte blocks and keeps the remainder in the context, and
 * Md5_Final pads through Md5_Update and writes out the state. The bit count doubles as the fill
 * level of the pending block, so the two must change together.
 */
#include "runtime/platform/md5.h"

#include <cstring>

namespace {

// floor(|sin(i + 1)| * 2^32)
constexpr uint32_t kSine[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE,
    0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE,
    0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA,
    0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED,
    0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C,
    0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05,
    0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039,
    0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1,
    0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};

// Left-rotation amounts, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must lie in 1..31, since a shift by 32 is undefined; kShift holds 4 to 23.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    // Assembled byte by byte as little-endian, so neither the host's byte order nor the block's
    // alignment matters.
    x[i] = uint32_t(block[i * 4]) | (uint32_t(block[i * 4 + 1]) << 8) |
           (uint32_t(block[i * 4 + 2]) << 16) | (uint32_t(block[i * 4 + 3]) << 24);
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    uint32_t f;
    int g;
    // g picks the message word. The multipliers 5, 3 and 7 are odd, so each round uses all sixteen
    // words once. Step 17 is in round 1 and takes word (5 * 17 + 1) & 15 = 6.
    switch (round) {
      case 0: f = (b & c) | (~b & d); g = i; break;
      case 1: f = (b & d) | (c & ~d); g = (5 * i + 1) & 15; break;
      case 2: f = b ^ c ^ d; g = (3 * i + 5) & 15; break;
      default: f = c ^ (b | ~d); g = (7 * i) & 15; break;
    }
    const uint32_t next = b + Rotl(a + f + kSine[i] + x[g], kShift[round][i & 3]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // The block's result is added to the previous state, which chains the blocks together.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void Md5_Init(Md5Context* ctx) {
  ctx->state[0] = 0x67452301u;
  ctx->state[1] = 0xEFCDAB89u;
  ctx->state[2] = 0x98BADCFEu;
  ctx->state[3] = 0x10325476u;
  ctx->bitCount[0] = ctx->bitCount[1] = 0;
  std::memset(ctx->block, 0, sizeof ctx->block);
  std::memset(ctx->digest, 0, sizeof ctx->digest);
}

void Md5_Update(Md5Context* ctx, const void* bytes, size_t length) {
  if (bytes == nullptr || length == 0) return;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  // Bytes already waiting in block; it has to be read before the count below is advanced.
  size_t fill = (ctx->bitCount[0] >> 3) & 63;

  // 64-bit bit count in two words; it wraps modulo 2^64 as the definition says.
  const uint64_t bits = (uint64_t(ctx->bitCount[1]) << 32 | ctx->bitCount[0]) + (uint64_t(length) << 3);
  ctx->bitCount[0] = uint32_t(bits);
  ctx->bitCount[1] = uint32_t(bits >> 32);

  // Tops up a pending block first. With 60 bytes waiting and 100 arriving, 4 complete it, 64 are
  // hashed straight from the input and 32 are kept.
  if (fill != 0) {
    const size_t take = length < 64 - fill ? length : 64 - fill;
    std::memcpy(ctx->block + fill, p, take);
    fill += take;
    p += take;
    length -= take;
    if (fill < 64) return;
    Transform(ctx->state, ctx->block);
  }
  while (length >= 64) {
    Transform(ctx->state, p);
    p += 64;
    length -= 64;
  }
  if (length > 0) std::memcpy(ctx->block, p, length);
}

void Md5_Final(Md5Context* ctx) {
  uint8_t lengthBytes[8];
  // The length is saved before padding, because the Md5_Update calls below advance bitCount.
  for (int i = 0; i < 4; ++i) {
    lengthBytes[i] = uint8_t(ctx->bitCount[0] >> (8 * i));
    lengthBytes[4 + i] = uint8_t(ctx->bitCount[1] >> (8 * i));
  }
  const size_t fill = (ctx->bitCount[0] >> 3) & 63;
  // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes. A fill of 3 takes 53 bytes; a
  // fill of 60 takes 60 and spills into another block. The result is 1 to 64, so the 0x80 marker
  // is always included and kPadding is never overrun.
  const size_t padLength = fill < 56 ? 56 - fill : 120 - fill;
  static const uint8_t kPadding[64] = {0x80};
  Md5_Update(ctx, kPadding, padLength);
  Md5_Update(ctx, lengthBytes, 8);
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 4; ++k) ctx->digest[i * 4 + k] = uint8_t(ctx->state[i] >> (8 * k));
  }
}
