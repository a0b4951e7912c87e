// Number conversions of the interpreter that never invoke undefined behaviour:
// truncations that saturate as the processor's own conversion does (out of range
// and NaN give the lowest value), and integer division that survives the one
// overflowing quotient. Internal.
#pragma once

#include <cmath>
#include <cstdint>

inline int64_t VM_ToInt64(double d) {
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
  return int64_t(d);
}

inline int32_t VM_ToInt32(double d) {
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
  return int32_t(d);
}

// i / j (j != 0), truncated towards zero, at 32 or 64 bits.
inline int64_t VM_DivideInt(int64_t i, int64_t j, bool narrow) {
  if (narrow) {
    const int32_t a = int32_t(i);
    const int32_t b = int32_t(j);
    return b == -1 ? int32_t(0u - uint32_t(a)) : a / b;
  }
  return j == -1 ? int64_t(0ull - uint64_t(i)) : i / j;
}

// i % j (j != 0), with the sign of the dividend.
inline int64_t VM_RemainderInt(int64_t i, int64_t j, bool narrow) {
  if (j == -1) return 0;
  return narrow ? int32_t(i) % int32_t(j) : i % j;
}
