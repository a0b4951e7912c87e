// MD5 message digest (RFC 1321) for the hash builtins and buffer digests.
#pragma once

#include <cstddef>
#include <cstdint>

struct Md5Context {
  uint32_t state[4];       // A, B, C, D
  uint32_t bitCount[2];    // message length in bits: [0] low word, [1] high word
  uint8_t block[64];       // input not yet hashed
  uint8_t digest[16];      // filled by Md5_Final: words A..D, little-endian
};

void Md5_Init(Md5Context* ctx);
void Md5_Update(Md5Context* ctx, const void* bytes, size_t length);
// Pads, finishes and leaves the digest in ctx->digest. Start again with Md5_Init.
void Md5_Final(Md5Context* ctx);
