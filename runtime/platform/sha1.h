// SHA-1 (FIPS 180-1) for the hash builtins, buffer digests, the WebSocket
// handshake and the secure map save.
#pragma once

#include <cstddef>
#include <cstdint>

struct Sha1Context {
  uint32_t state[5];
  uint32_t lengthHigh;    // message length in bits, high word
  uint32_t lengthLow;     // message length in bits, low word
  uint8_t block[64];
  int blockIndex;         // bytes of `block` filled
  bool computed;          // Sha1_Final has finished the digest
  bool corrupted;         // input arrived after the result, or the length overflowed
  uint8_t digest[20];     // valid once Sha1_Final returned 1
};

void Sha1_Init(Sha1Context* ctx);
// Length 0 does nothing. Input after Sha1_Final, into a corrupted context, or that
// overflows the 64-bit bit count marks the context corrupted and is dropped.
void Sha1_Update(Sha1Context* ctx, const void* bytes, size_t length);
// 1 with the digest in ctx->digest (repeat calls give the same digest); 0 when corrupted.
int Sha1_Final(Sha1Context* ctx);
