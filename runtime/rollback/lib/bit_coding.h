// Bit-level reading and writing of compressed input messages, least significant
// bit of each byte first. Callers keep within the sizes they set up.
#pragma once

#include <cstdint>

namespace Rollback {

struct BitReader {
  const uint8_t* data = nullptr;
  int32_t _total_number_of_bits = 0;
  int32_t _offset = 0;
  // Up to 8 bits; bit i of the result is the i-th bit read.
  uint8_t Read(int32_t number_of_bits);
  // Whether that many bits are left (readers of received streams ask first).
  bool CanRead(int32_t number_of_bits) const { return _offset + number_of_bits <= _total_number_of_bits; }
};

struct BitWriter {
  uint8_t* data = nullptr;
  int64_t _size = 0;  // capacity in bits
  int32_t _offset = 0;
  // Stores the low number_of_bits (up to 8) of val, which must fit in them.
  void Write(uint32_t val, int32_t number_of_bits);
};

}  // namespace Rollback
