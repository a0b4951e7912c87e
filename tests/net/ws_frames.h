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

// The first frame of `bytes` as its receiver sees it: byte 0, whether it was
// masked, and the payload unmasked. Frames of up to 125 payload bytes.
struct SmallFrame {
  uint8_t first = 0;
  bool masked = false;
  std::string payload;
};
inline SmallFrame ReadSmallFrame(const std::string& bytes) {
  SmallFrame f;
  if (bytes.size() < 2) return f;
  f.first = uint8_t(bytes[0]);
  f.masked = (uint8_t(bytes[1]) & 0x80) != 0;
  const size_t length = uint8_t(bytes[1]) & 0x7F;
  const size_t start = 2 + (f.masked ? 4 : 0);
  if (length > 125 || bytes.size() < start + length) return f;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t key = f.masked ? uint8_t(bytes[2 + (i & 3)]) : 0;
    f.payload += char(uint8_t(bytes[start + i]) ^ key);
  }
  return f;
}

}  // namespace wstest
