/*
 * Pins the random generator to exact words and draws, so a change to its arithmetic shows up at
 * once. Its state is shared by the whole process and holds 16 words, an index and the seed. Every
 * test therefore seeds before it draws and then compares draws or saved states. The first test
 * also checks a snapshot taken before main.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/platform/random.h"

namespace {

// Captured during static initialisation, before any test draws.
const RandomState g_StateAtStart = [] {
  // C++ fixes no order between dynamic initialisers in different source files, so the generator's
  // starting state must not depend on one that could run after this.
  RandomState s;
  Random_SaveState(&s);
  return s;
}();

// Returns n successive words and moves the shared generator on by n draws; some callers want just
// that effect and drop the result.
std::vector<uint32_t> Draw(int n) {
  std::vector<uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(Random_NextUInt32());
  return out;
}

TEST(Random, StartsSeededWithSetSeedZero) {
  EXPECT_EQ(g_StateAtStart.seed, 0u);
  EXPECT_EQ(g_StateAtStart.index, 0u);
  // x = (x * 214013 + 2531011) >> 16 from 0: 38, 162, 567, ...
  EXPECT_EQ(g_StateAtStart.words[0], 0x26u);
  // The shifted value is fed back: 38 * 214013 + 2531011 = 10663505, and 10663505 >> 16 = 162,
  // which is 0xA2.
  EXPECT_EQ(g_StateAtStart.words[1], 0xA2u);
  EXPECT_EQ(g_StateAtStart.words[2], 0x237u);
  RandomState seeded;
  Random_SetSeed(0);
  Random_SaveState(&seeded);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(g_StateAtStart.words[i], seeded.words[i]) << i;
}

TEST(Random, KnownSequences) {
  const struct {
    bool reseed;
    uint32_t seed;
    uint32_t firstWords[3];
    uint32_t draws[6];
  } cases[] = {
      {false, 0, {0x26, 0xA2, 0x237},
       {0xCF0C5FEC, 0xE6E40FCE, 0x4D8D590E, 0xEE447205, 0x8CA676E8, 0x53EA9F82}},
      {false, 12345, {0x9DA0, 0x2E3, 0x993},
       {0x9F2E1BC8, 0xEA6D9B00, 0x3610B680, 0x57740F7F, 0x855F164B, 0x7C933449}},
      {true, 12345, {0x1DA03218, 0x4ADC687B, 0x64C31152},
       {0x6F511684, 0x189B1734, 0x8411CF82, 0xA08BEC05, 0x6B6D5B7D, 0x5526DBE1}},
  };
  for (const auto& c : cases) {
    if (c.reseed) {
      // Reseed's expected words come from the same multiply and add, but keep the low 31 bits
      // unshifted: 12345 gives 0x9DA03218, stored as 0x1DA03218.
      EXPECT_EQ(Random_Reseed(c.seed), c.seed);
    } else {
      // The product wraps at 32 bits before the shift. For 12345 the first word is 0x9DA0 = 40352;
      // the next sum is 8638383587, which wraps to 48448995, and >> 16 gives 739 = 0x2E3.
      Random_SetSeed(c.seed);
    }
    EXPECT_EQ(Random_GetSeed(), c.seed);
    RandomState state;
    Random_SaveState(&state);
    EXPECT_EQ(state.index, 0u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(state.words[i], c.firstWords[i]) << "word " << i;
    const std::vector<uint32_t> got = Draw(6);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(got[i], c.draws[i]) << (c.reseed ? "reseed " : "set seed ") << c.seed << " draw " << i;
    }
  }
}

TEST(Random, SetSeedAndReseedDiffer) {
  Random_SetSeed(777);
  const auto a = Draw(4);
  Random_Reseed(777);
  const auto b = Draw(4);
  EXPECT_NE(a, b);
  // Both ways of seeding report the same seed, so the seed alone does not tell which sequence
  // follows.
  EXPECT_EQ(Random_GetSeed(), 777u);
}

TEST(Random, RestoredStateRepeatsDraws) {
  Random_SetSeed(4242);
  Draw(5);  // mid-sequence, index not 0
  RandomState saved;
  Random_SaveState(&saved);
  const auto first = Draw(10);
  Random_SetSeed(1);  // disturb the generator
  Draw(3);
  EXPECT_EQ(Random_RestoreState(&saved), 4242u);
  EXPECT_EQ(Random_GetSeed(), 4242u);
  EXPECT_EQ(Draw(10), first);
}

TEST(Random, DamagedRecordIndexStaysInRange) {
  Random_SetSeed(9);
  RandomState record;
  Random_SaveState(&record);
  record.index = 0xFFFFFFF3u;  // only the low four bits count: index 3
  Random_RestoreState(&record);
  RandomState check;
  Random_SaveState(&check);
  EXPECT_EQ(check.index, 3u);
  Draw(20);  // under ASan: no access outside the 16 words
}

TEST(Random, NextDoubleRange) {
  Random_SetSeed(5);
  for (int i = 0; i < 20000; ++i) {
    const double u = Random_NextDouble(1.0);
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    const double r = Random_NextDouble(10.0);
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 10.0);
  }
  // The draw is u * 2^-32 scaled by x.
  Random_SetSeed(0);
  // Dividing by 2^32 keeps the result below 1 even for the largest word, 0xFFFFFFFF.
  EXPECT_DOUBLE_EQ(Random_NextDouble(1.0), 0xCF0C5FEC / 4294967296.0);
  EXPECT_DOUBLE_EQ(Random_NextDouble(3.0), 0xE6E40FCE / 4294967296.0 * 3.0);
}

TEST(Random, NextBelow) {
  Random_SetSeed(0);
  EXPECT_EQ(Random_NextBelow(1000), 0xCF0C5FECu % 1000u);
  EXPECT_EQ(Random_NextBelow(-7), 0xE6E40FCEu % 7u);  // modulo |n|
  RandomState before, after;
  Random_SaveState(&before);
  EXPECT_EQ(Random_NextBelow(0), 0u);  // no division by zero, no draw
  Random_SaveState(&after);
  // An unchanged index shows that no word was used up, so the next call gets the third word of
  // seed 0.
  EXPECT_EQ(before.index, after.index);
  // The magnitude of INT32_MIN is 2^31, which does not fit an int32_t, so it must be formed in a
  // wider or unsigned type.
  EXPECT_EQ(Random_NextBelow(INT32_MIN), 0x4D8D590Eu % 0x80000000u);
}

TEST(Random, NextBelowReachesPast32Bits) {
  // Above 2^32 every value below n can come, and "one in n" stays one in n.
  const struct {
    int64_t n;
    uint64_t above;  // the share of draws at or past this should be about half
  } cases[] = {{int64_t(1) << 33, uint64_t(1) << 32}, {-(int64_t(3) << 40), uint64_t(3) << 39},
               {INT64_MIN, uint64_t(1) << 62}};
  for (const auto& c : cases) {
    Random_SetSeed(9);
    // Subtracting in unsigned arithmetic gives 2^63 for INT64_MIN, where negating the signed value
    // would overflow.
    const uint64_t magnitude = c.n < 0 ? uint64_t(0) - uint64_t(c.n) : uint64_t(c.n);
    int high = 0;
    for (int i = 0; i < 2000; ++i) {
      const uint64_t r = Random_NextBelow(c.n);
      ASSERT_LT(r, magnitude);
      high += r >= c.above;
    }
    // About 1000 of 2000 draws should land in the upper half. If a single 32-bit word were used,
    // the 2^33 row would count none. The fixed seed makes the count the same on each run.
    EXPECT_GT(high, 850) << c.n;
    EXPECT_LT(high, 1150) << c.n;
  }
  // 2^32 itself still takes one word, as below it.
  Random_SetSeed(0);
  EXPECT_EQ(Random_NextBelow(int64_t(1) << 32), 0xCF0C5FECu);
}

}  // namespace
