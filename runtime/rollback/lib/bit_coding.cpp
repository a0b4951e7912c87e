/*
 * Packs small values into a byte stream and takes them out again, each side advancing its own bit
 * offset. Reading back with the same sequence of widths as was written returns the same values.
 */
#include "runtime/rollback/lib/bit_coding.h"

#include "runtime/rollback/lib/support.h"

namespace Rollback {

uint8_t BitReader::Read(int32_t number_of_bits) {
  ROLLBACK_ASSERT(number_of_bits <= 8 && _offset + number_of_bits <= _total_number_of_bits);
  uint8_t result = 0;
  for (int32_t i = 0; i < number_of_bits; i++, _offset++) {
    // Offset 10, for example, is bit 2 of byte 1.
    if (data[_offset / 8] & (1u << (_offset % 8))) result |= static_cast<uint8_t>(1u << i);
  }
  return result;
}

void BitWriter::Write(uint32_t val, int32_t number_of_bits) {
  ROLLBACK_ASSERT(number_of_bits <= 8 && val < (1u << number_of_bits) && _offset + number_of_bits <= _size);
  for (int32_t i = 0; i < number_of_bits; i++, _offset++) {
    uint8_t mask = static_cast<uint8_t>(1u << (_offset % 8));
    if (val & (1u << i)) {
      data[_offset / 8] |= mask;
    } else {
      // Zeros are stored too, so the buffer need not be cleared beforehand.
      data[_offset / 8] &= static_cast<uint8_t>(~mask);
    }
  }
}

}  // namespace Rollback
