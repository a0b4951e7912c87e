// Turns the frame advantages recorded with each sent input into the number of
// frames this peer should wait so that its peer can catch up.
#pragma once

#include <cstdint>

#include "runtime/rollback/lib/game_input.h"

namespace Rollback {

class TimeSync {
 public:
  static constexpr int32_t kFrameWindow = 40;
  static constexpr int32_t kInputWindow = 10;
  static constexpr int32_t kMaxFrameAdvantage = 9;

  void AdvanceFrame(const GameInput& input, int32_t advantage);
  // 0 to 9 frames; 0 for averages under 3 and, when idle input is required,
  // while the recent inputs differ.
  int32_t RecommendFrameWait(bool requireIdleInput);

 private:
  int32_t _advantages[kFrameWindow] = {};
  GameInput _last_inputs[kInputWindow];
};

}  // namespace Rollback
