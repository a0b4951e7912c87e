// The proof that a client owns its source address. Before the relay spends a
// slot, a seat or a resend on an address, it sends that address a value only a
// receiver there can learn and waits for it to come back. The value is a keyed
// hash of the address under a secret drawn at start, so the relay keeps nothing
// for an address that never answers.
#pragma once

#include <cstdint>

namespace relay {

class AddressCheck {
 public:
  AddressCheck();  // a fresh secret from the system's random source
  AddressCheck(uint64_t key0, uint64_t key1) : key0_(key0), key1_(key1) {}

  // The value to send to ip:port (ip in network order) and expect back.
  uint32_t ValueFor(uint32_t ip, uint16_t port) const;

 private:
  uint64_t key0_;
  uint64_t key1_;
};

}  // namespace relay
