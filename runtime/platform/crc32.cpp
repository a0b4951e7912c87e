/*
 * Computes the CRC a byte at a time from a compile-time table; buffers and strings go through the
 * same step, so equal bytes give equal values either way.
 */
#include "runtime/platform/crc32.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> BuildTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t entry = i;
    for (int bit = 0; bit < 8; ++bit) {
      // Index 128 shifts down seven times to 1, and the eighth round turns it into 0xEDB88320.
      entry = (entry & 1u) ? (entry >> 1) ^ 0xEDB88320u : entry >> 1;
    }
    table[i] = entry;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = BuildTable();
bool g_TableBuilt = false;

// One lookup replaces eight single-bit rounds for the low byte.
inline uint32_t Step(uint32_t crc, uint8_t byte) {
  return (crc >> 8) ^ kTable[(crc ^ byte) & 0xFFu];
}

}  // namespace

void CRC32_InitTable() {
  g_TableBuilt = true;
}

bool CRC32_TableBuilt() { return g_TableBuilt; }

uint32_t CRC32_Update(uint32_t crc, const void* bytes, int64_t length) {
  // The register comes back unchanged, so a chain may include empty blocks.
  if (bytes == nullptr || length <= 0) return crc;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  for (int64_t i = 0; i < length; ++i) crc = Step(crc, p[i]);
  return crc;
}

uint32_t CRC32_Buffer(const void* bytes, int64_t length) { return CRC32_Update(0xFFFFFFFFu, bytes, length); }

uint32_t CRC32_HashString(const char* text) {
  uint32_t crc = 0xFFFFFFFFu;
  if (text == nullptr) return crc;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    crc = Step(crc, *p);
  }
  return crc;
}
