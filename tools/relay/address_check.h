// The proof that a client owns its source address. Before the relay spends a
// slot, a seat or a resend on an address, it sends that address a value only a
// receiver there can learn and waits for it to come back. The value is a keyed
// hash of the address under a secret of the current time window; each
// window's secret is derived from a master secret drawn at start, so a value
// proves its address only in the window it was made and the next one, and
// what was learned at an address (a port later handed to someone else, a
// datagram seen on the path) stops proving it soon after. The relay keeps
// nothing for an address that never answers.
#pragma once

#include <cstdint>

namespace relay {

class AddressCheck {
 public:
  static constexpr uint32_t kDefaultWindowMs = 5000;

  AddressCheck();  // a fresh master secret from the system's random source
  AddressCheck(uint64_t key0, uint64_t key1, uint32_t windowMs = kDefaultWindowMs);

  // The value to send to ip:port (ip in network order) at time now (ms).
  uint32_t ValueFor(uint32_t ip, uint16_t port, uint32_t now) const;
  // Whether a value came back in time: made in now's window or the one before.
  bool Proves(uint32_t ip, uint16_t port, uint32_t value, uint32_t now) const;
  // A value of the secret's own for a new client's first record id: nobody
  // who saw a check can tell the ids of what follows.
  uint32_t FreshId(uint32_t ip, uint16_t port, uint32_t now);
  void SetWindow(uint32_t windowMs);

 private:
  // A window's own secret, derived once: every stranger's datagram asks for
  // one, and a flood of them must cost the relay little.
  struct WindowKeys {
    bool made = false;
    uint32_t window = 0;
    uint64_t k0 = 0, k1 = 0;
  };
  uint32_t ValueIn(uint32_t ip, uint16_t port, uint32_t window) const;
  const WindowKeys& KeysOf(uint32_t window) const;

  uint64_t key0_;
  uint64_t key1_;
  uint32_t window_ = kDefaultWindowMs;
  uint64_t counter_ = 0;
  mutable WindowKeys keys_[2];  // by the window's parity: the current one and the one before
};

}  // namespace relay
