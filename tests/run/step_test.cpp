// The step's mouse pass: the enter and leave states of many instances cost what
// the instances do, not the square of their count. The work is counted (the
// pass's look-ups among the instances it has met); its time is bench_mouse_pass's.
#include "run_fixture.h"
#include "runtime/platform/window.h"

using runtest::RunTrace;
using runtest::TheTrace;

namespace {

// The look-ups of one mouse pass.
uint64_t MousePassProbes() {
  const uint64_t before = g_RunMouseStateProbes;
  Run_MouseEvents();
  return g_RunMouseStateProbes - before;
}

TEST_F(RunTrace, TheMouseEnterAndLeavePassGrowsWithTheInstancesNotTheirSquare) {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  b.object(runtest::OBJ_B).on(gamedata::EV_MOUSE, 10, runtest::R_B_STEP).on(gamedata::EV_MOUSE, 11, runtest::R_B_STEP);
  Start(b);
  TheTrace().recordOff = true;
  const bool visible = g_WindowVisible;
  g_WindowVisible = true;
  const auto fill = [](int32_t count) {
    for (int32_t i = 0; i < count; ++i) Instance_CreateDepth(runtest::OBJ_B, 0, nullptr, nullptr, float(i % 300), 10);
  };
  // Each instance has both events, so the pass meets it twice. A list searched
  // for the instances met makes about count^2 comparisons a pass (9 million for
  // 3,000, 144 million for 12,000); a set makes a few per meeting.
  struct Size {
    int32_t instances;
    uint64_t probes = 0;
  } sizes[] = {{3000}, {12000}};
  int32_t made = 0;
  for (Size& s : sizes) {
    fill(s.instances - made);
    made = s.instances;
    s.probes = MousePassProbes();
    SCOPED_TRACE(testing::Message() << s.instances << " instances");
    EXPECT_GE(s.probes, uint64_t(2 * s.instances)) << "every meeting is a look-up";
    EXPECT_LE(s.probes, uint64_t(16 * s.instances));
  }
  g_WindowVisible = visible;
  // Four times the instances: about four times the look-ups (the square would be 16).
  EXPECT_LT(sizes[1].probes, 6 * sizes[0].probes) << sizes[0].probes << " then " << sizes[1].probes;
}

}  // namespace
