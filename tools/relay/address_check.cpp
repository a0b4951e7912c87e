// SipHash-2-4 of the six address bytes: a keyed hash whose outputs for chosen
// inputs tell nothing about the key, so seeing the values of one's own
// addresses does not help to compute another address's.
#include "tools/relay/address_check.h"

#include <random>

namespace relay {

namespace {

constexpr uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  uint64_t v0, v1, v2, v3;
  void Round() {
    v0 += v1;
    v1 = Rotl(v1, 13);
    v1 ^= v0;
    v0 = Rotl(v0, 32);
    v2 += v3;
    v3 = Rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = Rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = Rotl(v1, 17);
    v1 ^= v2;
    v2 = Rotl(v2, 32);
  }
};

// The hash of a message shorter than eight bytes (one final block).
uint64_t SipHashShort(uint64_t k0, uint64_t k1, uint64_t message, uint64_t length) {
  SipState s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
             k1 ^ 0x7465646279746573ull};
  const uint64_t last = (length << 56) | message;
  s.v3 ^= last;
  s.Round();
  s.Round();
  s.v0 ^= last;
  s.v2 ^= 0xff;
  for (int i = 0; i < 4; i++) s.Round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

uint64_t RandomWord(std::random_device& source) { return uint64_t(source()) << 32 | source(); }

}  // namespace

AddressCheck::AddressCheck() {
  std::random_device source;
  key0_ = RandomWord(source);
  key1_ = RandomWord(source);
}

uint32_t AddressCheck::ValueFor(uint32_t ip, uint16_t port) const {
  const uint64_t message = uint64_t(ip) | uint64_t(port) << 32;
  return uint32_t(SipHashShort(key0_, key1_, message, 6));
}

}  // namespace relay
