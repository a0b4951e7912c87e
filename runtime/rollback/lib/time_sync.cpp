#include "runtime/rollback/lib/time_sync.h"

#include <cmath>

#include "runtime/rollback/lib/support.h"

namespace Rollback {

namespace {
int32_t Mod(int32_t value, int32_t n) { return ((value % n) + n) % n; }
}  // namespace

void TimeSync::AdvanceFrame(const GameInput& input, int32_t advantage) {
  _last_inputs[Mod(input.frame, kInputWindow)] = input;
  _advantages[Mod(input.frame, kFrameWindow)] = advantage;
}

int32_t TimeSync::RecommendFrameWait(bool requireIdleInput) {
  // A peer's forged reports can make every advantage huge: 64 bits hold their sum.
  int64_t sum = 0;
  for (int32_t value : _advantages) sum += value;
  const long average = lroundf(static_cast<float>(sum) / 40.0f);
  if (average < 3) return 0;  // differences of up to 2 frames are not corrected
  if (requireIdleInput) {
    for (int32_t p = 1; p < kInputWindow; p++) {
      // Slots never filled compare as equal blanks.
      GameInput a = _last_inputs[p], b = _last_inputs[0];
      if (a.size == 0) a.size = 1;
      if (b.size == 0) b.size = 1;
      if (!a.Equal(b, true)) {
        RollbackLog("iteration %d:  rejecting due to input stuff at position %d...!!!\n", static_cast<int32_t>(average),
                    p);
        return 0;
      }
    }
  }
  return average < kMaxFrameAdvantage ? static_cast<int32_t>(average) : kMaxFrameAdvantage;
}

}  // namespace Rollback
