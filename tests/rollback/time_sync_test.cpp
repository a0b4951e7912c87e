#include "runtime/rollback/lib/time_sync.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace Rollback {
namespace {

GameInput At(int32_t frame, uint8_t bits) {
  GameInput input;
  input.Init(&bits, 1);
  input.frame = frame;
  return input;
}

TEST(RollbackTimeSync, RecommendsTheRoundedAverageAdvantage) {
  struct Case {
    std::vector<int32_t> advantages;  // the first entries; the rest of the 40 are `fill`
    int32_t fill, expected;
  } cases[] = {
      {{}, 2, 0},  {{}, 3, 3},  {{}, 12, 9},
      {std::vector<int32_t>(20, 3), 2, 3},      // 100 / 40 = 2.5 rounds up
      {std::vector<int32_t>(19, 3), 2, 0},      // 99 / 40 = 2.475
      {{}, -4, 0},
      // What a forged quality reply can make of them: the sum leaves 32 bits.
      {{}, INT32_MAX, 9},
      {{}, INT32_MIN, 0},
  };
  for (const Case& c : cases) {
    TimeSync sync;
    for (int32_t f = 0; f < 40; f++) {
      int32_t value = f < static_cast<int32_t>(c.advantages.size()) ? c.advantages[f] : c.fill;
      sync.AdvanceFrame(At(f, 0), value);
    }
    EXPECT_EQ(sync.RecommendFrameWait(false), c.expected) << c.fill << " +" << c.advantages.size();
  }
}

TEST(RollbackTimeSync, IdleInputConditionRejectsChangingInputs) {
  TimeSync sync;
  for (int32_t f = 0; f < 40; f++) sync.AdvanceFrame(At(f, f == 34 ? 1 : 0), 5);
  EXPECT_EQ(sync.RecommendFrameWait(false), 5);
  EXPECT_EQ(sync.RecommendFrameWait(true), 0);  // slot 4 differs from slot 0
  TimeSync idle;
  for (int32_t f = 0; f < 40; f++) idle.AdvanceFrame(At(f, 0x02), 5);
  EXPECT_EQ(idle.RecommendFrameWait(true), 5);
}

}  // namespace
}  // namespace Rollback
