// SipHash-2-4, a keyed hash whose outputs for chosen inputs tell nothing about
// the key: seeing the values of one's own addresses does not help to compute
// another address's, nor the value of a later window, nor the secret of one.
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
  void Block(uint64_t m) {
    v3 ^= m;
    Round();
    Round();
    v0 ^= m;
  }
};

// The hash of one full eight-byte word followed by `tail` (fewer than eight
// bytes of it, `tailLength` counted in the final block with the total length).
uint64_t SipHash(uint64_t k0, uint64_t k1, uint64_t word, uint64_t tail, uint64_t tailLength) {
  SipState s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
             k1 ^ 0x7465646279746573ull};
  s.Block(word);
  s.Block(((8 + tailLength) << 56) | tail);
  s.v2 ^= 0xff;
  for (int i = 0; i < 4; i++) s.Round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

uint64_t RandomWord(std::random_device& source) { return uint64_t(source()) << 32 | source(); }

// Domains of the hashed words, so a window's secret, a check and an id never
// come from the same input.
constexpr uint64_t kWindowKey0 = 1, kWindowKey1 = 2, kCheck = 3, kId = 4;

}  // namespace

AddressCheck::AddressCheck() {
  std::random_device source;
  key0_ = RandomWord(source);
  key1_ = RandomWord(source);
}

AddressCheck::AddressCheck(uint64_t key0, uint64_t key1, uint32_t windowMs) : key0_(key0), key1_(key1) {
  SetWindow(windowMs);
}

void AddressCheck::SetWindow(uint32_t windowMs) {
  window_ = windowMs > 0 ? windowMs : 1;
  keys_[0] = keys_[1] = WindowKeys{};
}

// The window's own secret, rotated with the window.
const AddressCheck::WindowKeys& AddressCheck::KeysOf(uint32_t window) const {
  WindowKeys& keys = keys_[window & 1];
  if (!keys.made || keys.window != window) {
    keys.made = true;
    keys.window = window;
    keys.k0 = SipHash(key0_, key1_, window, kWindowKey0, 1);
    keys.k1 = SipHash(key0_, key1_, window, kWindowKey1, 1);
  }
  return keys;
}

uint32_t AddressCheck::ValueIn(uint32_t ip, uint16_t port, uint32_t window) const {
  const WindowKeys& keys = KeysOf(window);
  const uint64_t address = uint64_t(ip) | uint64_t(port) << 32;
  return uint32_t(SipHash(keys.k0, keys.k1, address, kCheck, 1));
}

uint32_t AddressCheck::ValueFor(uint32_t ip, uint16_t port, uint32_t now) const {
  return ValueIn(ip, port, now / window_);
}

bool AddressCheck::Proves(uint32_t ip, uint16_t port, uint32_t value, uint32_t now) const {
  const uint32_t window = now / window_;
  return value == ValueIn(ip, port, window) || (window > 0 && value == ValueIn(ip, port, window - 1));
}

uint32_t AddressCheck::FreshId(uint32_t ip, uint16_t port, uint32_t now) {
  const uint64_t address = uint64_t(ip) | uint64_t(port) << 32;
  const uint64_t salt = SipHash(key1_, key0_, counter_++, now, 4);
  return uint32_t(SipHash(key0_, key1_, address ^ salt, kId, 1));
}

}  // namespace relay
