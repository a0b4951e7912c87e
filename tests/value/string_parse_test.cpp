#include "runtime/value/string_parse.h"

#include <gtest/gtest.h>

#include <functional>

#include "script/script_test_support.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

// Runs a test body with the strict-number option set as asked, restoring it.
class StrictOption {
 public:
  explicit StrictOption(bool strict) : saved_(g_StrictNumberParse) { g_StrictNumberParse = strict; }
  ~StrictOption() { g_StrictNumberParse = saved_; }

 private:
  bool saved_;
};

struct RealCase {
  const char* text;
  bool strictOk;
  bool lenientOk;
  double value;  // the value in out (also after a failure that parsed a prefix)
};

TEST(StringParse, RealTable) {
  const double kInf = std::numeric_limits<double>::infinity();
  const RealCase cases[] = {
      {"12", true, true, 12},
      {"-12.5", true, true, -12.5},
      {"  +3e2", true, true, 300},
      {"1.5e-7", true, true, 1.5e-7},
      {"0x1F", true, true, 31},
      {"0x1f", true, true, 31},
      {"0x1_F", true, true, 31},
      {"0x1__F", true, true, 31},
      {"0x1_f", false, true, 1},   // lower case does not start a group
      {"0x1_Af", true, true, 0x1AF},  // but a group's run takes both cases
      {"0x_1", false, false, 0},   // no digit after the prefix
      {"0x", false, false, 0},
      {"0x1_", true, true, 1},     // trailing underscores end the text
      {"0xFFFFFFFFFFFFFFFF", true, true, 18446744073709551615.0},
      {"0x1FFFFFFFFFFFFFFFF", true, true, 18446744073709551615.0},  // more than 64 bits saturates
      {"0X1F", true, true, 31},    // not the prefix: the decimal conversion reads hex itself
      // After a prefix the platform's conversion reads the first run: blanks, a
      // sign and another "0x" may come first.
      {"0x 1F", true, true, 31},
      {"0x+1F", true, true, 31},
      {"0x0x1F", true, true, 31},
      {"0x-1", true, true, 18446744073709551615.0},
      {"0b 101", true, true, 5},
      {"0b1010_1010", true, true, 170},
      {"0b2", false, false, 0},
      {"0b1_2", false, true, 1},
      {"0b", false, false, 0},
      {"1_000_000", false, true, 1},  // the decimal conversion stops at '_'
      {"ref 12", true, true, 12},
      {"ref x", false, false, 0},
      {"ref ", false, false, 0},
      {"12abc", false, true, 12},
      {"abc", false, false, 0},
      {"", false, false, 0},
      {"inf", true, true, kInf},
      {"-Infinity", true, true, -kInf},
      {"1e999", true, true, kInf},
      {"1e-400", true, true, 0},
      {"4.9406564584124654e-324", true, true, 4.9406564584124654e-324},
      {"9007199254740993", true, true, 9007199254740992.0},
  };
  for (const RealCase& c : cases) {
    for (bool strict : {true, false}) {
      StrictOption option(strict);
      double value = -99;
      bool ok = String_ParseReal(c.text, &value);
      EXPECT_EQ(ok, strict ? c.strictOk : c.lenientOk) << '"' << c.text << "\" strict " << strict;
      EXPECT_EQ(value, c.value) << '"' << c.text << "\" strict " << strict;
    }
  }
  double nan = 0;
  EXPECT_TRUE(String_ParseReal("nan", &nan));
  EXPECT_TRUE(std::isnan(nan));
  EXPECT_FALSE(String_ParseReal(nullptr, &nan));
}

struct IntCase {
  const char* text;
  bool strictOk;
  bool lenientOk;
  int64_t value;  // checked on success
};

TEST(StringParse, Int64Table) {
  const IntCase cases[] = {
      {"1_000_000", true, true, 1000000},
      {"-1_000_000", true, true, -1000000},
      {"-1_5", true, true, -15},  // the sign covers every group
      {"  42", true, true, 42},
      {"+7", true, true, 7},
      {"9223372036854775807", true, true, INT64_MAX},
      {"-9223372036854775808", true, true, INT64_MIN},
      {"18446744073709551615", true, true, -1},  // unsigned 64-bit text wraps
      {"18446744073709551616", true, true, -1},  // beyond 64 bits: the run saturates
      {"1_844674407370955161_6", true, true, 0},  // groups wrap
      {"0x7FFFFFFFFFFFFFFF", true, true, INT64_MAX},
      {"0xFFFF_FFFF", true, true, 0xFFFFFFFF},
      {"0b1_0000_0000", true, true, 256},
      {"0x -2", true, true, -2},
      {"12abc", false, true, 12},
      {"1.5", false, true, 1},
      {"1_x", false, true, 1},
      {"ref 12", false, false, 0},
      {"0x", false, false, 0},
      {"-", false, false, 0},
      {"", false, false, 0},
  };
  for (const IntCase& c : cases) {
    for (bool strict : {true, false}) {
      StrictOption option(strict);
      int64_t value = -99;
      bool ok = String_ParseInt64(c.text, &value);
      ASSERT_EQ(ok, strict ? c.strictOk : c.lenientOk) << '"' << c.text << "\" strict " << strict;
      if (ok) {
        EXPECT_EQ(value, c.value) << c.text;
      }
    }
  }
}

TEST(StringParse, Int32TableIsAlwaysStrict) {
  StrictOption lenient(false);
  const IntCase cases[] = {
      {"123", true, true, 123},
      {"-2147483648", true, true, INT32_MIN},
      {"2147483648", true, true, INT32_MIN},  // wraps to 32 bits
      {"4294967297", true, true, 1},
      {"0xFFFFFFFF", true, true, -1},
      {"0x1_0000_0001", true, true, 1},
      {"0b101", true, true, 5},
      {"0x -1_0", true, true, -16},
      {"12abc", false, false, 0},
      {"12 ", false, false, 0},
      {"", false, false, 0},
      {"99999999999999999999", true, true, -1},   // saturates at 2^63 - 1, then 32 bits
      {"-99999999999999999999", true, true, 0},   // saturates at -2^63
  };
  for (const IntCase& c : cases) {
    int32_t value = -99;
    bool ok = String_ParseInt32(c.text, &value);
    ASSERT_EQ(ok, c.strictOk) << '"' << c.text << '"';
    if (ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(StringParse, BoolTable) {
  struct Case {
    const char* text;
    bool ok;
    bool value;
  };
  const Case cases[] = {
      {"TRUE", true, true}, {"true", true, true}, {"False", true, false}, {"0.6", true, true},
      {"0.5", true, false}, {"1", true, true},    {"-3", true, false},    {"yes", false, false},
      {"", false, false},   {"truex", false, false},
  };
  for (const Case& c : cases) {
    bool value = !c.value;
    ASSERT_EQ(String_ParseBool(c.text, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(StringParse, ReportingConversions) {
  // Reported failures are runtime errors: raised as script exceptions in a game.
  script_test::EnableRaising();
  const struct {
    const char* what;
    std::function<void(bool*)> call;
    const char* message;
  } cases[] = {
      {"real", [](bool* f) { String_ToReal("abc", true, f); }, "unable to convert string \"abc\" to float"},
      {"int64", [](bool* f) { String_ToInt64("1.5x", true, f); }, "unable to convert string \"1.5x\" to int64"},
      {"bool", [](bool* f) { String_ToBool("maybe", true, f); }, "unable to convert string \"maybe\" to bool"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool failed = false;
    EXPECT_EQ(script_test::ErrorOf([&] { c.call(&failed); }), c.message);
  }

  // Not asked to report: no error, still failed; success leaves the flag alone.
  bool failed = false;
  EXPECT_EQ(String_ToReal("2.5", false, &failed), 2.5);
  EXPECT_EQ(script_test::ErrorOf([&] { String_ToReal("x", false, &failed); }), "");
  EXPECT_TRUE(failed);
  failed = false;
  EXPECT_EQ(String_ToInt64("0x10", true, &failed), 16);
  EXPECT_TRUE(String_ToBool("TRUE", true, &failed));
  EXPECT_FALSE(failed);
}

TEST(StringParse, IntToStringRadixTable) {
  struct Case {
    int32_t value;
    int radix;
    const char* text;
  };
  const Case cases[] = {
      {-255, 16, "-ff"},  {255, 2, "11111111"},     {0, 10, "0"},
      {35, 36, "z"},      {INT32_MIN, 10, "-2147483648"},
      {INT32_MIN, 2, "-10000000000000000000000000000000"},
      {5, 1, ""},         {5, 37, ""},
  };
  for (const Case& c : cases) {
    char buffer[40];
    EXPECT_STREQ(IntToString(c.value, buffer, c.radix), c.text);
  }
}

}  // namespace
