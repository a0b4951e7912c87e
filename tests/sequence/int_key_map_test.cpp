/*
 * Checks IntKeyMap through its capacity, count, lookups and stored hashes. Small fixed cases cover
 * growth, replacement and absent keys, while a long mixed run is compared with std::map. Each test
 * builds its own map, so no state passes between them.
 */
#include "runtime/sequence/int_key_map.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

TEST(IntKeyMap, GrowsFromOneSlotAtSixtyPercent) {
  IntKeyMap<int32_t> map;
  // Capacity after each of eight insertions.
  const int32_t expected[] = {1, 2, 4, 8, 8, 16, 16, 16};
  for (int32_t i = 0; i < 8; ++i) {
    // The expected capacities fit a check made before the key goes in: the fourth insert meets 3
    // keys in 4 slots, over 60%, and doubles to 8; the fifth meets 4 in 8 and stays.
    map.Insert(i, i * 10);
    EXPECT_EQ(map.Capacity(), expected[i]) << "after insertion " << i + 1;
  }
  for (int32_t i = 0; i < 8; ++i) ASSERT_NE(map.Find(i), nullptr) << i;
  EXPECT_EQ(*map.Find(7), 70);
}

TEST(IntKeyMap, InsertingAnExistingKeyReplacesItsValue) {
  IntKeyMap<int32_t> map;
  map.Insert(3, 1);
  map.Insert(4, 2);
  int32_t old = 0;
  bool replaced = false;
  map.Insert(3, 9, &old, &replaced);
  EXPECT_TRUE(replaced);
  EXPECT_EQ(old, 1);
  EXPECT_EQ(map.Count(), 2);
  EXPECT_EQ(*map.Find(3), 9);
}

TEST(IntKeyMap, RemovingKeepsEveryOtherKeyFindable) {
  // Against a reference map under a long random mix of inserts and removals,
  // so that runs of colliding keys and backward shifts are exercised.
  IntKeyMap<int32_t> map;
  std::map<int32_t, int32_t> reference;
  std::mt19937 rng(7);
  for (int step = 0; step < 5000; ++step) {
    // Keys run from -20 to 179, the same range the last loop walks, so negative keys, repeated
    // inserts and removals of absent keys all occur.
    const int32_t key = int32_t(rng() % 200) - 20;
    if (rng() % 3 == 0) {
      EXPECT_EQ(map.Remove(key), reference.erase(key) == 1) << "step " << step;
    } else {
      map.Insert(key, step);
      reference[key] = step;
    }
    ASSERT_EQ(map.Count(), int32_t(reference.size()));
  }
  for (int32_t key = -20; key < 180; ++key) {
    const int32_t* v = map.Find(key);
    auto it = reference.find(key);
    ASSERT_EQ(v != nullptr, it != reference.end()) << key;
    if (v != nullptr) {
      EXPECT_EQ(*v, it->second);
    }
  }
}

TEST(IntKeyMap, RemovingAnAbsentKeyChangesNothing) {
  IntKeyMap<int32_t> map;
  map.Insert(1, 1);
  EXPECT_FALSE(map.Remove(2));
  EXPECT_EQ(map.Count(), 1);
  EXPECT_NE(map.Find(1), nullptr);
}

TEST(IntKeyMap, KeysWhoseHashWouldBeZeroAreStillPresent) {
  // k * 0x9E3779B1 + 1 == 0 (mod 2^31) for these two keys.
  const uint32_t inverse = [] {
    uint32_t x = 1;
    for (int i = 0; i < 5; ++i) x *= 2 - 0x9E3779B1u * x;  // Newton's step for the modular inverse
    return x;
  }();
  // The first product plus one wraps to 0; the second gives 0x80000000, whose low 31 bits are 0.
  const int32_t k1 = int32_t(0xFFFFFFFFu * inverse), k2 = int32_t((0x7FFFFFFFu) * inverse);
  IntKeyMap<int32_t> map;
  map.Insert(k1, 1);
  map.Insert(k2, 2);
  map.Insert(5, 3);
  ASSERT_NE(map.Find(k1), nullptr);
  EXPECT_EQ(*map.Find(k1), 1);
  ASSERT_NE(map.Find(k2), nullptr);
  EXPECT_EQ(*map.Find(k2), 2);
  int32_t present = 0;
  // A present entry is told by a hash above 0, so a key stored with hash 0 would be missed here.
  for (const auto& e : map.Entries()) present += e.hash > 0;
  EXPECT_EQ(present, 3);
}
