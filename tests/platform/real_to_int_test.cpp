/*
 * Checks that converting a double to a 32-bit or 64-bit integer drops the fraction, clamps
 * out-of-range values to the nearest limit and gives 0 for NaN.
 */
#include "runtime/platform/real_to_int.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
  double in;
  int32_t i32;
  int64_t i64;
  uint32_t u32;
};

TEST(RealToInt, TruncatesSaturatesAndGivesZeroForNaN) {
  // 9223372036854775807.0 is rounded to 2^63 when stored as a double, one past INT64_MAX, so that
  // row also needs clamping; a plain cast would be undefined there.
  const Case cases[] = {
      {0.0, 0, 0, 0u},
      {2.9, 2, 2, 2u},
      {-2.9, -2, -2, 0u},
      {2147483647.5, INT32_MAX, 2147483647, 2147483647u},
      {-2147483648.9, INT32_MIN, -2147483648LL, 0u},
      {4294967295.0, INT32_MAX, 4294967295LL, UINT32_MAX},
      {1e300, INT32_MAX, INT64_MAX, UINT32_MAX},
      {-1e300, INT32_MIN, INT64_MIN, 0u},
      {9223372036854775807.0, INT32_MAX, INT64_MAX, UINT32_MAX},
      {kInf, INT32_MAX, INT64_MAX, UINT32_MAX},
      {-kInf, INT32_MIN, INT64_MIN, 0u},
      {kNaN, 0, 0, 0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Real_ToInt32(c.in), c.i32);
    EXPECT_EQ(Real_ToInt64(c.in), c.i64);
    EXPECT_EQ(Real_ToUint32(c.in), c.u32);
  }
}

}  // namespace
