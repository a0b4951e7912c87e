// Test helper: WebSocket frames built byte by byte, as a peer would send them.
#pragma once

#include <cstdint>
#include <string>

namespace wstest {

// One frame; `key` masks it unless it is 0 (which sends it unmasked).
// `announce` overrides the length written in the header (for frames that lie).
inline std::string Frame(int opcode, bool fin, const std::string& payload, uint32_t key = 0x11223344,
                         uint64_t announce = ~0ull) {
  const uint64_t length = announce == ~0ull ? payload.size() : announce;
  std::string out;
  out += char((fin ? 0x80 : 0) | opcode);
  const char maskBit = key != 0 ? char(0x80) : 0;
  if (length <= 125) {
    out += char(maskBit | char(length));
  } else if (length < 65536) {
    out += char(maskBit | 126);
    out += char(length >> 8);
    out += char(length);
  } else {
    out += char(maskBit | 127);
    for (int shift = 56; shift >= 0; shift -= 8) out += char(length >> shift);
  }
  const uint8_t keyBytes[4] = {uint8_t(key >> 24), uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)};
  if (key != 0) out.append(reinterpret_cast<const char*>(keyBytes), 4);
  for (size_t i = 0; i < payload.size(); ++i) out += char(key != 0 ? uint8_t(payload[i]) ^ keyBytes[i & 3] : payload[i]);
  return out;
}

}  // namespace wstest
