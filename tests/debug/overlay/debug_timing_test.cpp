// Timing bars: nesting, the per-frame cap, bars opened before the device's
// scene begins, and bars left open at the frame's end.
#include <gtest/gtest.h>

#include <string>

#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/overlay/debug_overlay.h"
#include "runtime/debug/overlay/debug_timing.h"

namespace {

std::string Labels() {
  std::string out;
  for (int32_t i = 0; i < DebugTiming_EntryCount(); ++i) out += std::string(DebugTiming_Entries()[i].label) + ";";
  return out;
}

class DebugTiming : public ::testing::Test {
 protected:
  void SetUp() override {
    g_DebugOverlayFlags[0] = 0;  // hidden: the bars are kept all the same
    if (DebugTiming_FrameBegun()) DebugOverlay_EndFrame();
  }
};

TEST_F(DebugTiming, BarsNestInsideTotal) {
  DebugOverlay_BeginFrame();
  DebugTiming_Begin(0xff0000ffu, "Update");
  DebugTiming_Begin(0xff00ff00u, "Inner");
  EXPECT_EQ(DebugTiming_Depth(), 3);
  DebugTiming_End();
  DebugTiming_End();
  DebugTiming_Begin(0xff00ffffu, "Draw");
  DebugTiming_End();
  DebugOverlay_EndFrame();
  DebugTiming_End();  // nothing open: harmless
  ASSERT_EQ(Labels(), "Total;Update;Inner;Draw;");
  const DebugTimingEntry* e = DebugTiming_Entries();
  EXPECT_EQ(e[0].colour, 0xff000080u);
  EXPECT_EQ(e[1].colour, 0xff0000ffu);
  for (int i = 0; i < 4; ++i) {
    EXPECT_GT(e[i].end, 0) << i;
    EXPECT_GE(e[i].end, e[i].start) << i;
    EXPECT_GE(e[i].start, e[0].start) << i;
    EXPECT_LE(e[i].end, e[0].end) << i;
  }
  EXPECT_GE(e[2].start, e[1].start);  // the inner bar lies inside its parent
  EXPECT_LE(e[2].end, e[1].end);
  EXPECT_GE(e[3].start, e[1].end);
  EXPECT_EQ(DebugTiming_Depth(), 0);
}

TEST_F(DebugTiming, AFrameKeepsAtMostItsCapOfBars) {
  DebugOverlay_BeginFrame();
  for (int i = 0; i < kDebugTimingMaxEntries + 10; ++i) DebugTiming_Begin(0xffffffffu, "bar");
  EXPECT_EQ(DebugTiming_EntryCount(), kDebugTimingMaxEntries);
  EXPECT_EQ(DebugTiming_Depth(), kDebugTimingMaxEntries);
  DebugOverlay_EndFrame();
  EXPECT_EQ(DebugTiming_Depth(), 0);
  // The next frame starts empty again.
  DebugOverlay_BeginFrame();
  EXPECT_EQ(Labels(), "Total;");
  DebugOverlay_EndFrame();
}

TEST_F(DebugTiming, BarBeforeTheSceneBelongsToTheFrame) {
  // The frame-rate wait runs before the device begins its scene.
  DebugTiming_Begin(0xff804040u, "TimingWait");
  EXPECT_TRUE(DebugTiming_FrameBegun());
  DebugTiming_End();
  DebugOverlay_BeginFrame();  // the device's begin of scene
  DebugTiming_Begin(0xff0000ffu, "Update");
  DebugTiming_End();
  DebugOverlay_EndFrame();
  EXPECT_EQ(Labels(), "Total;TimingWait;Update;");
}

TEST_F(DebugTiming, OpenBarsAreAbandonedAtTheFrameEnd) {
  DebugOverlay_BeginFrame();
  DebugTiming_Begin(0xff0000ffu, "Outer");
  DebugTiming_Begin(0xff00ff00u, "Inner");
  DebugOverlay_EndFrame();  // closes only the innermost bar
  const DebugTimingEntry* e = DebugTiming_Entries();
  ASSERT_EQ(Labels(), "Total;Outer;Inner;");
  EXPECT_EQ(e[0].end, 0);
  EXPECT_EQ(e[1].end, 0);
  EXPECT_GT(e[2].end, 0);
  EXPECT_FALSE(DebugTiming_FrameBegun());
  DebugTiming_End();  // a late close finds no open bar
  DebugOverlay_BeginFrame();
  EXPECT_EQ(DebugTiming_Depth(), 1);  // only the new Total
  DebugOverlay_EndFrame();
}

}  // namespace
