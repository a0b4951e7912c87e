// The step's mouse pass: the enter and leave states of many instances cost what
// the instances do, not the square of their count.
#include <time.h>

#include <algorithm>

#include "run_fixture.h"
#include "runtime/platform/window.h"

using runtest::RunTrace;
using runtest::TheTrace;

namespace {

int64_t CpuMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// The least CPU time of a few mouse passes.
int64_t MousePassCost() {
  int64_t best = INT64_MAX;
  for (int run = 0; run < 3; ++run) {
    const int64_t start = CpuMicroseconds();
    Run_MouseEvents();
    best = std::min(best, CpuMicroseconds() - start);
  }
  return std::max<int64_t>(best, 1);
}

TEST_F(RunTrace, TheMouseEnterAndLeavePassGrowsWithTheInstancesNotTheirSquare) {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  b.object(runtest::OBJ_B).on(gamedata::EV_MOUSE, 10, runtest::R_B_STEP).on(gamedata::EV_MOUSE, 11, runtest::R_B_STEP);
  Start(b);
  TheTrace().recordOff = true;
  const bool visible = g_WindowVisible;
  g_WindowVisible = true;
  constexpr int32_t kFew = 3000, kMany = 4 * kFew;
  const auto fill = [](int32_t count) {
    for (int32_t i = 0; i < count; ++i) Instance_CreateDepth(runtest::OBJ_B, 0, nullptr, nullptr, float(i % 300), 10);
  };
  fill(kFew);
  const int64_t few = MousePassCost();
  fill(kMany - kFew);
  const int64_t many = MousePassCost();
  g_WindowVisible = visible;
  // Four times the instances: about four times the cost (the square would be 16).
  EXPECT_LT(many, 9 * few) << few << " us for " << kFew << " instances, " << many << " us for " << kMany;
}

}  // namespace
