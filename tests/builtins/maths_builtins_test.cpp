// Maths and random builtins: one table of calls and results, the values that
// min, max and choose return unchanged, seeded sequences, and the error texts.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "builtin_test_support.h"
#include "runtime/builtins/maths_builtins.h"
#include "runtime/rollback/rollback_flags.h"

using namespace builtin_test;

namespace {

constexpr double kPi = 3.141592653589793;
// NaN and infinity serve as both arguments and expected results in the tables below.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

class MathsBuiltins : public ::testing::Test {
 protected:
  void SetUp() override { SetUpBuiltins(); }
  // ErrorTexts makes the seed read-only. Clearing the flag here, and not at the end of that test,
  // restores it however the test ends; otherwise later tests could not set a seed.
  void TearDown() override { g_RandomSeedReadOnly = false; }
};

// A real result; NaN compares equal to NaN here.
void ExpectReal(const char* name, std::vector<double> args, double expected) {
  std::vector<RValue> values;
  for (double a : args) values.push_back(Real(a));
  Held r = Call(name, values);
  // A failed ASSERT returns from this helper only, so the caller carries on with its next row.
  ASSERT_EQ(RValue_Kind(r.get()), VALUE_REAL) << name;
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(r->real)) << name;
  } else {
    // Allows a few units in the last place, takes equal infinities as equal, and does not tell
    // -0.0 from 0.
    EXPECT_DOUBLE_EQ(r->real, expected) << name;
  }
}

TEST_F(MathsBuiltins, Results) {
  const struct {
    const char* name;
    std::vector<double> args;
    double result;
  } cases[] = {
      {"round", {2.5}, 2},        {"round", {3.5}, 4},          {"round", {-2.5}, -2},
      {"round", {0.5}, 0},        {"round", {kInf}, kInf},      {"round", {kNaN}, kNaN},
      {"round", {1e19}, -9223372036854775808.0},
      {"floor", {-1.5}, -2},      {"ceil", {-1.5}, -1},         {"frac", {-1.5}, -0.5},
      {"sign", {-0.0}, 0},        {"sign", {kNaN}, -1},         {"sign", {3}, 1},
      {"abs", {-0.0}, 0},         {"abs", {-4}, 4},
      {"sqrt", {-0.000001}, 0},   {"sqrt", {16}, 4},            {"sqr", {-3}, 9},
      {"exp", {0}, 1},            {"ln", {0}, -kInf},           {"ln", {-1}, kNaN},
      {"log2", {8}, 3},           {"log10", {1000}, 3},         {"logn", {2, 8}, 3},
      {"power", {2, 10}, 1024},
      {"sin", {kPi / 2}, 1},      {"cos", {0}, 1},              {"tan", {0}, 0},
      {"dsin", {90}, 1},          {"dcos", {180}, -1},          {"dtan", {45}, std::tan(45 * kPi / 180)},
      {"arcsin", {1.000001}, kPi / 2}, {"arccos", {-1}, kPi},   {"darcsin", {0.5}, 30.000000000000004},
      {"darccos", {0}, 90},       {"arctan", {1}, kPi / 4},     {"darctan", {1}, 45},
      {"arctan2", {1, 0}, kPi / 2}, {"darctan2", {-1, 0}, -90},
      {"degtorad", {180}, kPi},   {"radtodeg", {kPi}, 180},
      {"mean", {}, 0},            {"mean", {1, 2, 6}, 3},
      {"median", {1, 2, 3, 4}, 3}, {"median", {5}, 5},          {"median", {}, 0},
      {"median", {9, 1, 5}, 5},
      {"clamp", {5, 10, 0}, 0},   {"clamp", {kNaN, 0, 1}, kNaN}, {"clamp", {5, kNaN, 7}, 5},
      {"clamp", {-3, 0, 1}, 0},
      {"lerp", {10, 20, 0.25}, 12.5},
      {"max", {}, 0},             {"min", {kNaN, 1}, kNaN},     {"min", {1, kNaN}, 1},
      {"random_range", {10, 10}, 10},
      {"irandom", {0}, 0},
  };
  for (const auto& c : cases) ExpectReal(c.name, c.args, c.result);
}

// The sort behind median is an order whatever the values: every order of the
// arguments gives one median, NaNs sorting after the numbers.
TEST_F(MathsBuiltins, MedianOfEveryArgumentOrderIsOne) {
  const std::vector<double> args = {kNaN, 1, kInf, 2, kInf};
  // Indices are permuted instead of the values: NaN has no place in the order next_permutation
  // relies on, and the two infinities would count as one. Five distinct indices give all 120
  // orders.
  std::vector<int> perm = {0, 1, 2, 3, 4};
  do {
    std::vector<double> ordered;
    for (int i : perm) ordered.push_back(args[size_t(i)]);
    ExpectReal("median", ordered, kInf);  // of 1, 2, inf, inf, NaN
  } while (std::next_permutation(perm.begin(), perm.end()));
  ExpectReal("median", {kNaN, 3, kNaN}, kNaN);  // of 3, NaN, NaN
  ExpectReal("median", {kNaN, 3, 1}, 3);        // of 1, 3, NaN
  ExpectReal("median", {3, kNaN, 1}, 3);
}

// These builtins hand back one of their arguments, kind included, so the checks look at kinds as
// well as numbers.
TEST_F(MathsBuiltins, ChosenValuesComeBackUnchanged) {
  // min picks the earliest of equals, and returns that argument itself.
  Held m = Call("min", {Real(3), I64(1), Real(1)});
  EXPECT_EQ(RValue_Kind(m.get()), VALUE_INT64);
  EXPECT_EQ(m->i64, 1);
  // The string is compared with 3 as a number and wins as the smaller, but comes back as the text
  // it was.
  Held s = Call("min", {Str("2"), Real(3)});
  EXPECT_EQ(Text(s), "2");
  // The int64 7 and the real 7 are equal, and the earlier one is returned.
  Held big = Call("max", {Real(1), I64(7), Real(7)});
  EXPECT_EQ(RValue_Kind(big.get()), VALUE_INT64);
  EXPECT_EQ(RValue_Kind(Call("choose").get()), VALUE_REAL);
  // With a single candidate the outcome does not depend on the random state.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Text(Call("choose", {Str("a")})), "a");

  EXPECT_EQ(RValue_Kind(Call("bool", {Real(2)}).get()), VALUE_BOOL);
  Held i = Call("int64", {Real(7.9)});
  EXPECT_EQ(RValue_Kind(i.get()), VALUE_INT64);
  // The fraction is cut off, not rounded: 7.9 becomes 7.
  EXPECT_EQ(i->i64, 7);
  EXPECT_EQ(Call("real", {Str("12.5")})->real, 12.5);
  EXPECT_EQ(RValue_Kind(Call("ptr", {Real(0)}).get()), VALUE_PTR);
}

TEST_F(MathsBuiltins, RandomRangesAndSeeds) {
  Call("random_set_seed", {Real(42)});
  EXPECT_EQ(Call("random_get_seed")->real, 42);
  std::vector<double> first;
  for (int i = 0; i < 8; ++i) first.push_back(Call("random", {Real(100)})->real);
  Call("random_set_seed", {Real(42)});
  // Setting the same seed again must replay the same eight numbers in the same order.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Call("random", {Real(100)})->real, first[size_t(i)]);

  // Each drawn value stays inside its range, and over many draws every
  // whole value of the range turns up.
  const struct {
    const char* name;
    std::vector<double> args;
    std::set<double> values;  // every whole value expected; empty: a real range
    double lo, hi;
  } ranges[] = {
      {"irandom", {-3}, {-3, -2, -1, 0}, -3, 0},
      {"irandom", {2.9}, {0, 1, 2}, 0, 2},
      {"irandom_range", {5, 2}, {2, 3, 4, 5}, 2, 5},
      {"random_range", {5, 1}, {}, 1, 5},
      {"random", {2}, {}, 0, 2},
  };
  // Bounds may come in either order, and irandom cuts its limit to a whole number, so 2.9 draws
  // from 0 to 2. The widest whole range has four values, so 400 draws leave practically no chance
  // of missing one.
  for (const auto& r : ranges) {
    SCOPED_TRACE(r.name);
    std::set<double> seen;
    for (int i = 0; i < 400; ++i) {
      std::vector<RValue> args;
      for (double a : r.args) args.push_back(Real(a));
      const double v = Call(r.name, args)->real;
      EXPECT_GE(v, r.lo);
      if (r.values.empty()) {
        // A real range leaves out its upper end, while a whole-number range includes it.
        EXPECT_LT(v, r.hi);
      } else {
        EXPECT_LE(v, r.hi);
      }
      seen.insert(v);
    }
    if (!r.values.empty()) {
      // Comparing the sets also catches a fractional value, which the bounds alone would let
      // through.
      EXPECT_EQ(seen, r.values);
    }
  }

  // randomize reports the seed it set.
  const double seed = Call("randomize")->real;
  EXPECT_EQ(Call("random_get_seed")->real, seed);
  // The typed shortcut and the builtin draw alike.
  Call("random_set_seed", {Real(7)});
  const double viaBuiltin = Call("irandom_range", {Real(1), Real(1000)})->real;
  // The same seed is set before each draw, because the first draw has already moved the generator
  // on.
  Call("random_set_seed", {Real(7)});
  EXPECT_EQ(Random_IntRange(1, 1000), viaBuiltin);
}

TEST_F(MathsBuiltins, ErrorTexts) {
  const struct {
    const char* name;
    double arg;
    const char* error;
  } cases[] = {
      {"sqrt", -0.1, "Cannot apply sqrt to negative number."},
      {"sqrt", kNaN, "Cannot apply sqrt to NaN"},
      {"arccos", 1.1, "Error in function arccos()."},
      {"darccos", -1.1, "Error in function arccos()."},
      {"arcsin", kNaN, "Error in function arcsin()."},
      {"darcsin", 2, "Error in function arcsin()."},
  };
  // The inputs lie clearly outside the domain: sqrt(-0.1) is an error, while the results table has
  // -0.000001 giving 0. Likewise 1.000001 is still accepted by arcsin. The degree versions report
  // the name of the radian ones.
  for (const auto& c : cases) EXPECT_NE(ErrorOf(c.name, {Real(c.arg)}).find(c.error), std::string::npos) << c.name;
  // From here on both ways of setting a seed must refuse; TearDown clears the flag.
  g_RandomSeedReadOnly = true;
  EXPECT_NE(ErrorOf("randomize", {}).find("The random number seed is set to be read-only"), std::string::npos);
  EXPECT_NE(ErrorOf("random_set_seed", {Real(1)}).find("The random number seed is set to be read-only"),
            std::string::npos);
  EXPECT_NE(ErrorOf("abs", {Str("x")}).find("abs argument 1 incorrect type"), std::string::npos);
}

}  // namespace
