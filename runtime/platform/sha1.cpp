/*
 * Computes a SHA-1 digest incrementally: input bytes collect in a 64-byte block, and each full
 * block is mixed into the five state words. The context carries everything between calls, so it
 * must be initialised first, then fed any number of times, then finished. Another message needs a
 * fresh initialisation.
 */
#include "runtime/platform/sha1.h"

#include <cstring>

namespace {

// n must be 1 to 31; 0 or 32 would shift by the full word width, which is undefined.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void ProcessBlock(Sha1Context* ctx) {
  uint32_t w[80];
  for (int t = 0; t < 16; ++t) {
    // Bytes are joined big-endian whatever the host order: 61 62 63 80 in hex becomes 0x61626380.
    w[t] = (uint32_t(ctx->block[t * 4]) << 24) | (uint32_t(ctx->block[t * 4 + 1]) << 16) |
           (uint32_t(ctx->block[t * 4 + 2]) << 8) | uint32_t(ctx->block[t * 4 + 3]);
  }
  for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

  uint32_t a = ctx->state[0], b = ctx->state[1], c = ctx->state[2], d = ctx->state[3],
           e = ctx->state[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    const uint32_t temp = Rotl(a, 5) + f + e + w[t] + k;
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = temp;
  }
  ctx->state[0] += a;
  ctx->state[1] += b;
  ctx->state[2] += c;
  ctx->state[3] += d;
  ctx->state[4] += e;
  ctx->blockIndex = 0;
}

}  // namespace

void Sha1_Init(Sha1Context* ctx) {
  ctx->state[0] = 0x67452301u;
  ctx->state[1] = 0xEFCDAB89u;
  ctx->state[2] = 0x98BADCFEu;
  ctx->state[3] = 0x10325476u;
  ctx->state[4] = 0xC3D2E1F0u;
  ctx->lengthHigh = ctx->lengthLow = 0;
  std::memset(ctx->block, 0, sizeof ctx->block);
  ctx->blockIndex = 0;
  ctx->computed = false;
  ctx->corrupted = false;
  std::memset(ctx->digest, 0, sizeof ctx->digest);
}

void Sha1_Update(Sha1Context* ctx, const void* bytes, size_t length) {
  if (length == 0 || bytes == nullptr) return;
  if (ctx->computed) {
    ctx->corrupted = true;
    return;
  }
  if (ctx->corrupted) return;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < length; ++i) {
    ctx->block[ctx->blockIndex++] = p[i];
    ctx->lengthLow += 8;
    // The low word wraps to 0 after 2^29 bytes (8 x 2^29 = 2^32 bits) and carries into the high
    // word.
    if (ctx->lengthLow == 0 && ++ctx->lengthHigh == 0) {
      ctx->corrupted = true;  // more than 2^64 - 1 bits
      return;
    }
    if (ctx->blockIndex == 64) ProcessBlock(ctx);
  }
}

int Sha1_Final(Sha1Context* ctx) {
  if (ctx->corrupted) return 0;
  if (!ctx->computed) {
    // 0x80, zeros up to 56 bytes modulo 64, then the big-endian bit count.
    ctx->block[ctx->blockIndex++] = 0x80;
    // A 55-byte tail leaves the index at 56 and fits with the length; a 56-byte tail leaves 57 and
    // needs a second block.
    if (ctx->blockIndex > 56) {
      while (ctx->blockIndex < 64) ctx->block[ctx->blockIndex++] = 0;
      ProcessBlock(ctx);
    }
    while (ctx->blockIndex < 56) ctx->block[ctx->blockIndex++] = 0;
    for (int i = 0; i < 4; ++i) {
      ctx->block[56 + i] = uint8_t(ctx->lengthHigh >> (24 - 8 * i));
      ctx->block[60 + i] = uint8_t(ctx->lengthLow >> (24 - 8 * i));
    }
    ProcessBlock(ctx);
    // The message is gone once the digest exists.
    std::memset(ctx->block, 0, sizeof ctx->block);
    ctx->lengthHigh = ctx->lengthLow = 0;
    // Big-endian again: byte 5 is state[1] shifted right by 16.
    for (int i = 0; i < 20; ++i) ctx->digest[i] = uint8_t(ctx->state[i >> 2] >> (8 * (3 - (i & 3))));
    ctx->computed = true;
  }
  return 1;
}
