/*
 * Checks double-to-text conversion against fixed strings, against strtod reading the text back,
 * and against printf as an independent measure of the shortest digit count. Most cases call
 * Double_FormatShortest, where a digit count of 0 asks for the shortest text that still
 * round-trips. The last test passes ready-made digits to Double_FormatDigits, so layout is checked
 * apart from digit generation. The tests share no state and can run in any order.
 */
#include "runtime/value/number_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// The returned pointer must stand on the terminating NUL, which is why its distance from the
// buffer is compared with strlen. A null result becomes "<null>", so the buffer is not read after
// a refusal.
std::string Shortest(double v) {
  char buffer[256];
  char* end = Double_FormatShortest(buffer, &v, 0, sizeof buffer);
  EXPECT_NE(end, nullptr);
  if (end == nullptr) return "<null>";
  EXPECT_EQ(size_t(end - buffer), std::strlen(buffer));
  return buffer;
}

struct FormatCase {
  double value;
  const char* text;
};

TEST(NumberFormat, LayoutTable) {
  const double kInf = std::numeric_limits<double>::infinity();
  // decpt is the decimal point's place counted from the first digit, and k is the number of
  // digits. 1.5e21 has k = 2 and decpt 22, within k + 20, so it is padded with zeros; 1e21 has k =
  // 1 and the same decpt, past 21, so it turns exponential.
  const FormatCase cases[] = {
      {100, "100"},
      {0.1, "0.1"},
      {123.456, "123.456"},
      {-123.456, "-123.456"},
      {1, "1"},
      {-1, "-1"},
      {0.5, "0.5"},
      {0.000001, "0.000001"},     // decpt -5: still positional
      {0.00000015, "1.5e-7"},     // decpt -6: exponential
      {-0.00000015, "-1.5e-7"},
      {1e-7, "1e-7"},
      {1e21, "1e+21"},
      {1e20, "100000000000000000000"},
      {1.5e21, "1500000000000000000000"},  // decpt 22 = k + 20
      {1.5e22, "1.5e+22"},
      {1.25e23, "1.25e+23"},
      {4.9406564584124654e-324, "5e-324"},  // smallest subnormal
      {2.2250738585072014e-308, "2.2250738585072014e-308"},  // smallest normal
      {2.225073858507201e-308, "2.225073858507201e-308"},    // largest subnormal
      {DBL_MAX, "1.7976931348623157e+308"},
      {0.1 + 0.2, "0.30000000000000004"},
      {9007199254740992.0, "9007199254740992"},   // 2^53
      {9007199254740993.0, "9007199254740992"},   // rounds to 2^53 when parsed
      {9007199254740994.0, "9007199254740994"},
      {-9007199254740992.0, "-9007199254740992"},
      {123456789012345680000.0, "123456789012345680000"},
      {0.0, "0"},
      {-0.0, "-0"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
      {std::nan(""), "NaN"},
      {-std::nan(""), "NaN"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(Shortest(c.value), c.text) << "value " << c.value;
  }
}

TEST(NumberFormat, RoundTripsRandomBitPatterns) {
  // The fixed seed gives the same samples on every run, so a failure can be repeated.
  std::mt19937_64 random(12345);
  for (int i = 0; i < 200000; ++i) {
    uint64_t bits = random();
    // Every fourth sample is a subnormal, to cover the low exponent range.
    if (i % 4 == 0) bits &= 0x800FFFFFFFFFFFFFull;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    // Infinities and NaNs are skipped: "NaN" keeps neither sign nor payload, so the bitwise
    // comparison below could not hold.
    if (!std::isfinite(v)) continue;
    std::string text = Shortest(v);
    double back = std::strtod(text.c_str(), nullptr);
    // Comparing bytes instead of using == also catches a lost sign on zero, since 0.0 == -0.0.
    ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
    if (i % 16 == 0) {
      // Shortest: the fewest significant digits printf needs to round-trip.
      int needed = 1;
      // 17 is not probed, because 17 significant digits are enough for every double.
      for (; needed < 17; ++needed) {
        char probe[64];
        // %e prints one digit before the point, so a precision of needed - 1 gives needed
        // significant digits.
        std::snprintf(probe, sizeof probe, "%.*e", needed - 1, v);
        if (std::strtod(probe, nullptr) == v) break;
      }
      // Leading zeros of "0.000ddd" and trailing zeros of integers are layout, not digits.
      std::string mantissa = text.substr(0, text.find('e'));
      size_t first = mantissa.find_first_of("123456789");
      size_t last = mantissa.find_last_of("123456789");
      int ours = 0;
      // Zeros between the outer nonzero digits count, the point does not: "0.00102" gives 3.
      for (size_t j = first; j <= last; ++j) ours += (mantissa[j] >= '0' && mantissa[j] <= '9');
      ASSERT_EQ(ours, needed) << text;
    }
  }
}

TEST(NumberFormat, IntegersUpTo2To53PrintWithoutPointOrExponent) {
  for (double v = 1; v <= 9007199254740992.0; v = v * 3 + 1) {
    std::string text = Shortest(v);
    EXPECT_EQ(text.find_first_of(".e"), std::string::npos) << text;
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v);
  }
}

TEST(NumberFormat, SignificantDigitsMode) {
  struct Case {
    double value;
    int digits;
    const char* text;
  };
  // Rounded-off integer places are filled with zeros (123.456 to 2 digits is "120"), and trailing
  // zeros are not added to reach the count (1e21 to 3 digits stays "1e+21").
  const Case cases[] = {
      {123.456, 2, "120"}, {123.456, 4, "123.5"}, {0.1, 17, "0.10000000000000001"},
      {1e21, 3, "1e+21"},  {2.5, 1, "2"},        {-0.000123456, 3, "-0.000123"},
  };
  for (const Case& c : cases) {
    char buffer[256];
    ASSERT_NE(Double_FormatShortest(buffer, &c.value, c.digits, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, c.text);
  }
}

TEST(NumberFormat, SmallBuffersGiveNullNeverOverflow) {
  struct Case {
    double value;
    size_t size;
    bool fits;
  };
  // The size needed can exceed the text: 0.30000000000000004 takes 20 bytes with its NUL, yet 22
  // are refused.
  const Case cases[] = {
      {1.0, 9, false},                      // below digits + 10
      {1.0, 10, true},
      {std::nan(""), 10, true},
      {-std::numeric_limits<double>::infinity(), 10, true},
      {1e20, 10, false},                    // 21 characters
      {1e20, 22, true},
      {-0.000001, 10, true},                // "-0.000001" is 9 characters
      {-0.0000012, 10, false},              // "-0.0000012" is 10 characters
      {-1.2345678901234567e-100, 24, false},
      {-1.2345678901234567e-100, 25, true},  // "-1.2345678901234567e-100" + NUL
      {0.30000000000000004, 23, true},   // 17 digits need 17 + 6 bytes
      {0.30000000000000004, 22, false},
  };
  for (const Case& c : cases) {
    // Guard bytes behind the claimed size catch any write past it.
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    char* end = Double_FormatShortest(buffer, &c.value, 0, c.size);
    EXPECT_EQ(end != nullptr, c.fits) << c.value << " in " << c.size;
    // This runs after refusals too, so a failed call must also leave the bytes past its size
    // alone.
    for (size_t i = c.size; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << c.value;
  }
}

TEST(NumberFormat, DigitsLayoutDirect) {
  struct Case {
    const char* digits;
    int decpt;
    bool negative;
    const char* text;
  };
  // The digits read as a fraction scaled by ten to the decpt: "12345" with 3 is 123.45. The
  // printed exponent is decpt - 1, so 400 gives e+399, beyond what a double can hold.
  const Case cases[] = {
      {"15", 22, false, "1500000000000000000000"}, {"15", 23, false, "1.5e+22"},
      {"1", -5, false, "0.000001"},               {"1", -6, false, "1e-7"},
      {"12345", 3, true, "-123.45"},              {"7", 1, false, "7"},
      {"7", 0, false, "0.7"},                     {"123", 400, false, "1.23e+399"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    const char* end = c.digits + std::strlen(c.digits);
    ASSERT_NE(Double_FormatDigits(buffer, c.digits, end, c.decpt, c.negative, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, c.text);
  }
}

}  // namespace
