// The frame-time window: its first draws skipped, the plot's top growing with
// the phases' sum, the series made again when the number of bars changes, the
// scrolling buffer overwriting its oldest points, and the plots it shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "debug/overlay/imgui_frames.h"
#include "runtime/debug/overlay/debug_timing.h"
#include "runtime/debug/overlay/plot/overlay_plot.h"
#include "runtime/debug/overlay/windows/fps_window.h"
#include "runtime/platform/memory_manager.h"

namespace {

// A frame's bars: "Total" over the whole, then phases of the given milliseconds
// one after another.
std::vector<DebugTimingEntry> Bars(std::initializer_list<double> phases) {
  std::vector<DebugTimingEntry> bars;
  int64_t at = 1000;
  bars.push_back({at, 0, 0xff000080u, "Total"});
  const char* labels[] = {"Update", "Draw", "Clear", "Garbage Collector"};
  size_t i = 0;
  for (double ms : phases) {
    const int64_t length = int64_t(ms * 1000);
    bars.push_back({at, at + length, 0xff0000ffu + uint32_t(i), labels[i % 4]});
    at += length;
    ++i;
  }
  bars[0].end = at + 10;
  return bars;
}

class FPSWindow : public ::testing::Test {
 protected:
  void SetUp() override { MemoryManager::Init(); }
};

TEST_F(FPSWindow, TheTopOfThePlotGrowsToTheNextPowerOfTenOfShortFrames) {
  KwFPSWindow window;
  const struct {
    std::initializer_list<double> phases;
    double maxY;
  } frames[] = {
      {{0.4, 0.3}, 0.001},   // 0.7 ms
      {{8, 4}, 0.1},         // 12 ms
      {{30, 10}, 0.1},       // 40 ms: a thirtieth of a second or more changes nothing
      {{2}, 0.1},            // never shrinks
  };
  for (const auto& f : frames) {
    const std::vector<DebugTimingEntry> bars = Bars(f.phases);
    window.Record(bars.data(), int32_t(bars.size()), 0.016f);
    EXPECT_FLOAT_EQ(float(window.maxY), float(f.maxY)) << bars.size();
  }
}

TEST_F(FPSWindow, SeriesAreCumulativeAndMadeAgainWhenTheBarCountChanges) {
  KwFPSWindow window;
  const std::vector<DebugTimingEntry> three = Bars({5, 3});
  for (int i = 0; i < 4; ++i) window.Record(three.data(), 3, 0.5f);
  ASSERT_EQ(window.seriesCount, 3);
  EXPECT_EQ(window.series[1].points.Size, 4);
  EXPECT_FLOAT_EQ(window.series[1].points[3].y, 0.005f);
  EXPECT_FLOAT_EQ(window.series[2].points[3].y, 0.008f);  // the phases up to it
  EXPECT_FLOAT_EQ(window.series[0].points[3].y, 0.00801f);
  EXPECT_FLOAT_EQ(window.series[0].points[3].x, 2.0f);  // the delta times summed
  const std::vector<DebugTimingEntry> four = Bars({5, 3, 1});
  window.Record(four.data(), 4, 0.5f);
  ASSERT_EQ(window.seriesCount, 4);
  EXPECT_EQ(window.series[1].points.Size, 1);  // history restarted
}

TEST_F(FPSWindow, TheScrollingBufferOverwritesItsOldestPoints) {
  TimingSeries series;
  series.maxSize = 3;
  for (int i = 0; i < 5; ++i) series.AddPoint(float(i), float(i * 10));
  ASSERT_EQ(series.points.Size, 3);
  EXPECT_EQ(series.offset, 2);
  // Read from the offset, the points run oldest first.
  std::vector<float> xs;
  for (int i = 0; i < 3; ++i) xs.push_back(series.points[(series.offset + i) % 3].x);
  EXPECT_EQ(xs, (std::vector<float>{2, 3, 4}));
}

TEST_F(FPSWindow, FirstDrawsAreSkippedThenThePlotsShowTheFrame) {
  ImGuiFrames frames;
  KwFPSWindow window;
  window.open = true;
  DebugTiming_ResetFrame(0);
  DebugTiming_Begin(0xff0000ffu, "Update");
  DebugTiming_End();
  DebugTiming_CloseFrame();
  for (int i = 0; i < 5; ++i) {
    frames.Frame([&] { window.Draw(); });
    EXPECT_EQ(ImGui::GetIO().MetricsRenderWindows, 0) << i;
  }
  window.stacked = true;
  for (int i = 0; i < 3; ++i) frames.Frame([&] { window.Draw(); });
  EXPECT_GE(ImGui::GetIO().MetricsRenderWindows, 1);
  const OverlayPlot::PlotSummary& plot = OverlayPlot::LastPlot();
  ASSERT_EQ(plot.lineCount, 2);
  EXPECT_STREQ(plot.labels[0], "Update");
  EXPECT_STREQ(plot.labels[1], "FrameTime");
  EXPECT_EQ(plot.pointCounts[1], 3);
  // The x axis shows the last `history` seconds.
  EXPECT_NEAR(plot.xMax - plot.xMin, window.history, 1e-4);
  EXPECT_NEAR(plot.xMax, window.time, 1e-4);
  DebugTiming_MarkEnded();
}

}  // namespace
