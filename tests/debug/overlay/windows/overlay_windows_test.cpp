// The memory, texture and flex-panel windows drawn without a device: the
// memory histories and their plots, the collector's buttons, the width a
// texture page is shown at, and the flex-panel preview of the default
// description, of broken JSON and of a description the import refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "debug/overlay/imgui_frames.h"
#include "runtime/debug/overlay/plot/overlay_plot.h"
#include "runtime/debug/overlay/windows/flexpanel_window.h"
#include "runtime/debug/overlay/windows/memory_window.h"
#include "runtime/debug/overlay/windows/texture_windows.h"
#include "runtime/platform/memory_manager.h"

namespace {

class OverlayWindows : public ::testing::Test {
 protected:
  void SetUp() override { MemoryManager::Init(); }
};

TEST_F(OverlayWindows, MemoryHistoriesKeep999ValuesAndThePlotFollowsTheLastThousandDraws) {
  ImGuiFrames frames;
  KwMemoryView window;
  window.open = true;
  for (int i = 0; i < 1500; ++i) frames.Frame([&] { window.Draw(); });
  EXPECT_EQ(window.frames, 1500);
  EXPECT_EQ(window.allocatedHistory.Size, 999);
  EXPECT_EQ(window.freeHistory.Size, 999);
  EXPECT_EQ(window.touchedHistory.Size, 999);
  EXPECT_EQ(window.collectedHistory.Size, 999);
  // The memory graph (the window's first-use size shows it whole) runs over
  // the last thousand draws.
  const OverlayPlot::PlotSummary& plot = OverlayPlot::LastPlot();
  EXPECT_EQ(plot.xMin, 499);
  EXPECT_EQ(plot.xMax, 1499);
  ASSERT_EQ(plot.lineCount, 2);
  EXPECT_STREQ(plot.labels[0], "alloc");
  EXPECT_STREQ(plot.labels[1], "free");
  EXPECT_EQ(plot.pointCounts[0], 999);
}

TEST_F(OverlayWindows, ATexturePageIsShownAtHalfThePowerOfTwoAboveItsWidth) {
  const struct {
    float content;
    int32_t shown;
  } cases[] = {{600, 512}, {512, 256}, {513, 512}, {1, 0}, {300, 256}};
  for (const auto& c : cases) EXPECT_EQ(KwTextureView_DisplayWidth(c.content), c.shown) << c.content;
}

TEST_F(OverlayWindows, FlexPanelPreviewOfTheDefaultAndOfBrokenDescriptions) {
  ImGuiFrames frames;
  KwFlexPanelView window;
  window.open = true;
  frames.Frame([&] { window.Draw(); });
  EXPECT_EQ(window.error, nullptr);  // "ok"
  // One panel, its column, a header, two bodies, the bar and its four squares.
  EXPECT_EQ(window.drawnNodes, 10);
  // A missing closing brace: json-c's description of the error.
  const size_t length = std::strlen(window.source);
  const std::string whole = window.source;
  window.source[whole.rfind('}')] = ' ';
  window.Parse();
  ASSERT_NE(window.error, nullptr);
  EXPECT_STRNE(window.error, "ok");
  std::memcpy(window.source, whole.c_str(), length + 1);
  window.Parse();
  EXPECT_EQ(window.error, nullptr);
  // A key the flex panels do not know: the import's message.
  std::snprintf(window.source, 16384, "{ \"colour\": 3 }");
  window.Parse();
  ASSERT_NE(window.error, nullptr);
  EXPECT_NE(std::string(window.error).find("colour"), std::string::npos) << window.error;
}

TEST_F(OverlayWindows, AFlexTreeWiderThanThePreviewIsScaledToFit) {
  ImGuiFrames frames(800, 600);
  KwFlexPanelView window;
  window.open = true;
  std::snprintf(window.source, 16384, "{ \"width\": 2000, \"height\": 100, \"nodes\": [ { \"flex\": 1 } ] }");
  window.needsParse = true;
  frames.Frame([&] { window.Draw(); });
  frames.Frame([&] { window.Draw(); });
  EXPECT_LT(window.drawnScale, 1.0f);
  EXPECT_GT(window.drawnScale, 0.0f);
}

// A finite but huge size (as typed in the editor) lays the tree out past what
// an int holds: the preview's extent saturates instead of converting it with
// undefined behaviour (UBSan stops here otherwise), and the tree is drawn
// scaled right down.
TEST_F(OverlayWindows, AHugeFlexTreeSaturatesThePreviewsExtent) {
  ImGuiFrames frames(800, 600);
  KwFlexPanelView window;
  window.open = true;
  std::snprintf(window.source, 16384, "{ \"width\": 1e30, \"height\": 1e30, \"nodes\": [ { \"flex\": 1 } ] }");
  window.needsParse = true;
  frames.Frame([&] { window.Draw(); });
  frames.Frame([&] { window.Draw(); });
  EXPECT_EQ(window.error, nullptr);
  EXPECT_GT(window.drawnScale, 0.0f);
  EXPECT_LT(window.drawnScale, 1e-6f);
}

}  // namespace
