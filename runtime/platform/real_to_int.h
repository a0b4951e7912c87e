#pragma once
// Whole numbers from script reals. A plain cast of NaN, an infinity or a value
// outside the target's range is undefined behaviour; these truncate toward zero,
// saturate at the type's limits and give 0 for NaN, so a bad script value makes a
// defined (if useless) number instead of a sanitizer abort or a garbage count.
#include <cmath>
#include <cstdint>
#include <limits>

template <typename Int>
constexpr Int Real_ToInt(double d) {
  static_assert(std::numeric_limits<Int>::is_integer);
  if (d != d) return 0;
  // The limits as doubles: the lower one is exact (a power of two or zero); the
  // upper one may round up to the next power of two, so compare with >=.
  constexpr double lo = double(std::numeric_limits<Int>::min());
  constexpr double hi = double(std::numeric_limits<Int>::max());
  if (d <= lo) return std::numeric_limits<Int>::min();
  if (d >= hi) return std::numeric_limits<Int>::max();
  return Int(d);
}

constexpr int32_t Real_ToInt32(double d) { return Real_ToInt<int32_t>(d); }
constexpr int64_t Real_ToInt64(double d) { return Real_ToInt<int64_t>(d); }
constexpr uint32_t Real_ToUint32(double d) { return Real_ToInt<uint32_t>(d); }
