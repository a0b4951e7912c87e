/*
 * Converts between 32-bit floats and half precision using integer operations on the bit patterns.
 * Narrowing rounds; widening is exact for every finite half.
 */
#include "extensions/quelnet/protocol/wire.h"

namespace quelnet {

uint16_t FloatToHalf(float f) {
  uint32_t x = FloatBits(f);
  uint16_t sign = uint16_t((x >> 16) & 0x8000u);
  uint32_t exp = (x >> 23) & 0xFFu;
  uint32_t man = x & 0x7FFFFFu;
  // A NaN's payload is dropped, but one mantissa bit is set so that it does not turn into
  // infinity.
  if (exp == 0xFF) return uint16_t(sign | 0x7C00u | (man != 0 ? 0x200u : 0u));
  int e = int(exp) - 127 + 15;
  if (e >= 31) return uint16_t(sign | 0x7C00u);
  if (e <= 0) {
    // Subnormal half (or zero): shift the mantissa with its implicit bit in.
    if (e < -10) return sign;
    man |= 0x800000u;
    // The shift runs from 14 at e = 0 to 24 at e = -10, where only the rounding below can still
    // give a nonzero result.
    uint32_t shift = uint32_t(14 - e);
    uint32_t half = man >> shift;
    uint32_t rest = man & ((1u << shift) - 1u);
    uint32_t mid = 1u << (shift - 1);
    if (rest > mid || (rest == mid && (half & 1u))) ++half;
    return uint16_t(sign | half);
  }
  // For 65520.0f this gives 0x7BFF with a remainder of exactly half; the tie rounds up to 0x7C00,
  // infinity.
  uint32_t half = (uint32_t(e) << 10) | (man >> 13);
  uint32_t rest = man & 0x1FFFu;
  if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;  // may carry into the exponent
  return uint16_t(sign | half);
}

float HalfToFloat(uint16_t h) {
  uint32_t sign = uint32_t(h & 0x8000u) << 16;
  uint32_t exp = (h >> 10) & 0x1Fu;
  uint32_t man = h & 0x3FFu;
  if (exp == 0) {
    if (man == 0) return BitsFloat(sign);
    // Subnormal: normalise.
    int e = -1;
    // Ends because man is nonzero here; h = 0x0001 takes ten shifts, leaving e = 9 and exponent
    // 103, which is 2^-24.
    do {
      ++e;
      man <<= 1;
    } while ((man & 0x400u) == 0);
    return BitsFloat(sign | (uint32_t(127 - 15 - e) << 23) | ((man & 0x3FFu) << 13));
  }
  if (exp == 31) return BitsFloat(sign | 0x7F800000u | (man << 13));
  return BitsFloat(sign | ((exp - 15 + 127) << 23) | (man << 13));
}

}  // namespace quelnet
