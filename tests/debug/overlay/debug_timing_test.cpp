// Timing bars and frame figures: nesting, the per-frame cap, the device's
// begin of scene starting the frame afresh, bars left open at the frame's end,
// and the counters and rate each frame keeps.
#include <gtest/gtest.h>

#include <string>

#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/overlay/debug_overlay.h"
#include "runtime/debug/overlay/debug_timing.h"
#include "runtime/platform/timing.h"
#include "runtime/script/builtin_variables.h"

namespace {

std::string Labels() {
  std::string out;
  for (int32_t i = 0; i < DebugTiming_EntryCount(); ++i) out += std::string(DebugTiming_Entries()[i].label) + ";";
  return out;
}

class DebugTiming : public ::testing::Test {
 protected:
  void SetUp() override {
    OverlayFlags = 0;  // hidden: the bars are kept all the same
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

TEST_F(DebugTiming, TheSceneBeginStartsTheFrameAfresh) {
  // A bar opened before the device begins its scene begins a frame of its
  // own; the begin of scene then starts the frame again, from "Total".
  DebugTiming_Begin(0xff804040u, "TimingWait");
  EXPECT_TRUE(DebugTiming_FrameBegun());
  DebugTiming_End();
  DebugOverlay_BeginFrame();  // the device's begin of scene
  DebugTiming_Begin(0xff0000ffu, "Update");
  DebugTiming_End();
  DebugOverlay_EndFrame();
  EXPECT_EQ(Labels(), "Total;Update;");
}

TEST_F(DebugTiming, FramesKeepTheirFiguresWhetherOrNotTheOverlayIsShown) {
  const int32_t ended = OverlayFrameCount;
  DebugOverlay_BeginFrame();
  TextureSwapCount = 7;
  VertexBatchCount = 9;
  Timing_Sleep(300, true);
  DebugOverlay_EndFrame();
  EXPECT_EQ(OverlayFrameCount, ended + 1);
  // The rate of the work between the frame's begin and its end.
  const DebugTimingEntry& total = DebugTiming_Entries()[0];
  ASSERT_GT(total.end, total.start);
  EXPECT_FLOAT_EQ(OverlayFrameRate, float(1000000.0 / double(total.end - total.start)));
  // fps_real reads that rate.
  if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
  RValue fps;
  RValue_SetUndefined(&fps);
  ASSERT_TRUE(g_BuiltinVariables[BuiltinVariable_Find("fps_real")].getter(nullptr, 0, &fps));
  EXPECT_EQ(fps.real, double(OverlayFrameRate));
  // The counters start again with every frame; the rate and count are kept.
  const float rate = OverlayFrameRate;
  DebugOverlay_BeginFrame();
  EXPECT_EQ(TextureSwapCount, 0);
  EXPECT_EQ(VertexBatchCount, 0);
  EXPECT_EQ(OverlayFrameRate, rate);
  EXPECT_EQ(OverlayFrameCount, ended + 1);
  DebugOverlay_EndFrame();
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
