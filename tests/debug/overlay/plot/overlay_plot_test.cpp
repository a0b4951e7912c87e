// The overlay's plot layer: axis ranges from limits or from the data, a line's
// colour kept from the plot's first sight of it, and points read from a
// scrolling buffer's offset.
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "debug/overlay/imgui_frames.h"
#include "runtime/debug/overlay/plot/overlay_plot.h"

using namespace OverlayPlot;

namespace {

TEST(OverlayPlot, AxesTakeTheirLimitsOrFitTheData) {
  ImGuiFrames frames;
  const double values[] = {2, 8, 5};
  const struct {
    bool limitX, limitY;
    double yMin, yMax;  // limits given to y
    double xFrom, xTo, yFrom, yTo;  // the ranges drawn
  } cases[] = {
      {true, true, -1, 20, 0, 10, -1, 20},
      {true, false, 0, 0, 0, 10, 2, 8},           // y fits the values
      {false, false, 0, 0, 3, 5, 2, 8},           // x fits the values' positions 3, 4, 5
      {true, true, DBL_MAX, -DBL_MAX, 0, 10, 2, 8},  // reversed limits give way to the data
      {true, true, 4, 4, 0, 10, 3.5, 4.5},        // a flat range is widened
  };
  for (const auto& c : cases) {
    frames.Frame([&] {
      ImGui::Begin("plots");
      ASSERT_TRUE(BeginPlot("##p", ImVec2(-1, 200)));
      if (c.limitX) SetupAxisLimits(kAxisX1, 0, 10, kCondAlways);
      if (c.limitY) SetupAxisLimits(kAxisY1, c.yMin, c.yMax, kCondAlways);
      PlotLine("v", values, 3, 1, 3);
      EndPlot();
      ImGui::End();
    });
    const PlotSummary& s = LastPlot();
    EXPECT_EQ(s.xMin, c.xFrom) << (&c - cases);
    EXPECT_EQ(s.xMax, c.xTo) << (&c - cases);
    EXPECT_EQ(s.yMin, c.yFrom) << (&c - cases);
    EXPECT_EQ(s.yMax, c.yTo) << (&c - cases);
    EXPECT_GT(s.areaMax.x, s.areaMin.x);
  }
}

TEST(OverlayPlot, ALineKeepsTheColourItWasFirstGiven) {
  ImGuiFrames frames;
  const ImU32 mine[] = {0xff111111u, 0xff222222u, 0xff333333u};
  const int32_t map = AddColormap("mine", mine, 3);
  EXPECT_EQ(GetColormapIndex("mine"), map);
  const float ys[] = {1, 2};
  const float xs[] = {0, 1};
  // First frame: only "total", from the default colours. Later frames add two
  // lines under the pushed colormap: they take its colours from the index of
  // their first sight (1 and 2); "total" keeps its own.
  ImU32 first = 0;
  for (int frame = 0; frame < 3; ++frame) {
    frames.Frame([&] {
      ImGui::Begin("plots");
      ASSERT_TRUE(BeginPlot("##colours", ImVec2(-1, 200)));
      if (frame > 0) {
        PushColormap(map);
        PlotLine("a", xs, ys, 2);
        PlotLine("b", xs, ys, 2);
        PopColormap();
      }
      PlotLine("total", xs, ys, 2);
      EndPlot();
      ImGui::End();
    });
    const PlotSummary& s = LastPlot();
    if (frame == 0) {
      first = s.colours[0];
      continue;
    }
    ASSERT_EQ(s.lineCount, 3);
    EXPECT_EQ(s.colours[0], 0xff222222u);
    EXPECT_EQ(s.colours[1], 0xff333333u);
    EXPECT_EQ(s.colours[2], first);
  }
  // A colour set for the next line is that line's, once.
  frames.Frame([&] {
    ImGui::Begin("plots");
    ASSERT_TRUE(BeginPlot("##set", ImVec2(-1, 200)));
    SetNextLineStyle(ImVec4(1, 0, 0, 1), 0.5f);
    PlotLine("red", xs, ys, 2);
    PlotLine("other", xs, ys, 2);
    EndPlot();
    ImGui::End();
  });
  EXPECT_EQ(LastPlot().colours[0], 0xff0000ffu);
  EXPECT_NE(LastPlot().colours[1], 0xff0000ffu);
}

TEST(OverlayPlot, PointsAreReadFromTheOffsetOnwards) {
  ImGuiFrames frames;
  // A full buffer whose oldest point is at index 2.
  const int32_t values[] = {40, 50, 10, 20, 30};
  frames.Frame([&] {
    ImGui::Begin("plots");
    ASSERT_TRUE(BeginPlot("##ring", ImVec2(-1, 200)));
    SetupAxes("frames", "num objects", kAxisAutoFit, kAxisAutoFit);
    PlotLine("ring", values, 5, 1, 0, 0, 2);
    EndPlot();
    ImGui::End();
  });
  // The oldest value comes first, at the first x.
  EXPECT_EQ(LastPlot().firstPoints[0].x, 0);
  EXPECT_EQ(LastPlot().firstPoints[0].y, 10);
  EXPECT_EQ(LastPlot().yMin, 10);
  EXPECT_EQ(LastPlot().yMax, 50);
  // A getter is asked for each index in order.
  std::vector<int32_t> asked;
  frames.Frame([&] {
    ImGui::Begin("plots");
    ASSERT_TRUE(BeginPlot("##getter", ImVec2(-1, 200)));
    PlotLineG(
        "g", [](int32_t i, void* data) {
          static_cast<std::vector<int32_t>*>(data)->push_back(i);
          return PlotPoint{double(i), double(i * i)};
        },
        &asked, 4);
    EndPlot();
    ImGui::End();
  });
  EXPECT_EQ(asked, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(LastPlot().yMax, 9);
}

}  // namespace
