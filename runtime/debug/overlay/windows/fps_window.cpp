/*
 * Each draw past the first few turns the frame's timing entries into one point per series, then
 * draws the same entries as bars in the title bar and the series as scrolling lines. Entry 0 is
 * plotted as the whole frame and the later entries as its phases, whose times are summed so that
 * their lines stack. Recording comes before the window is begun, so the history goes on while the
 * window is collapsed, and the series match the entry count by the time they are plotted.
 */
#include "runtime/debug/overlay/windows/fps_window.h"

#include <cmath>
#include <cstdio>

#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/overlay/debug_timing.h"
#include "runtime/debug/overlay/plot/overlay_plot.h"
#include "runtime/platform/window.h"

namespace {

// A series as a plot line: x and y of its points, 8 bytes apart.
void PlotSeries(const char* label, const TimingSeries& s) {
  // An empty series has no first point to take addresses from, so it is passed as null with a size
  // of 0. The offset tells the plot where the oldest point is once the buffer has wrapped.
  const ImVec2* points = s.points.Size > 0 ? s.points.Data : nullptr;
  OverlayPlot::PlotLine(label, points != nullptr ? &points->x : nullptr, points != nullptr ? &points->y : nullptr,
                        s.points.Size, 0, s.offset, sizeof(ImVec2));
}

// A bar's length in seconds; a bar left open has none.
float Seconds(const DebugTimingEntry& entry) {
  // Entry times are in microseconds: a bar from 1000 to 17000 gives 0.016. An end that is not
  // after the start counts as no time.
  return entry.end > entry.start ? float(double(entry.end - entry.start) / 1e6) : 0.0f;
}

}  // namespace

void TimingSeries::AddPoint(float x, float y) {
  if (points.Size < maxSize) {
    points.push_back(ImVec2(x, y));
  } else {
    // When full, `offset` is the oldest point: the 2001st point replaces index 0 and moves the
    // offset to 1. At 60 points a second, 2000 points hold about 33 seconds, enough for the
    // longest history of 30.
    points[offset] = ImVec2(x, y);
    offset = (offset + 1) % maxSize;
  }
}

KwFPSWindow::KwFPSWindow() : KwDebugWindowBase("FPS", kOverlayWindowFPS) {}

void KwFPSWindow::Record(const DebugTimingEntry* entries, int32_t count, float deltaTime) {
  if (series.empty() || seriesCount != count) {
    series.clear();
    // At least one series is made even for no entries; otherwise the vector would stay empty and
    // be rebuilt on every call.
    series.resize(size_t(count > 0 ? count : 1));
    seriesCount = count;
    // The colormap is registered once and its index kept, so later rebuilds of the series do not
    // add another.
    if (colormap < 0) {
      ImVector<ImU32> colours;
      colours.push_back(0xffffffffu);
      for (int32_t i = 1; i < count; ++i) colours.push_back(entries[i].colour);
      colours.push_back(0xffffffffu);
      colormap = OverlayPlot::AddColormap("FPS", colours.Data, colours.Size);
    }
  }
  time += deltaTime;
  if (count > 0) series[0].AddPoint(time, Seconds(entries[0]));
  float sum = 0;
  for (int32_t i = 1; i < count; ++i) {
    // The sum so far is stored, not the phase's own time: phases of 2, 3 and 5 ms are plotted at
    // 2, 5 and 10 ms.
    sum += Seconds(entries[i]);
    series[i].AddPoint(time, sum);
  }
  // The axis grows to the next power of ten of the phases' sum, while that
  // is short of a thirtieth of a second.
  if (count < 2 || sum < 1.0f / 30.0f) {
    // A sum of 0.008 gives 0.01 and one of 0.016 gives 0.1, which is also the highest the axis can
    // reach under this limit. A sum of 0 gives a logarithm of minus infinity and a power of 0, so
    // maxY is left alone.
    const double m = double(std::pow(10.0f, std::ceil(std::log10(sum))));
    if (m > maxY) maxY = m;
  }
}

void KwFPSWindow::TitleBarChart(const char* title) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  // The clip rectangle is not intersected with the current one, which would cut off the title bar.
  ImGui::PushClipRect(pos, ImVec2(pos.x + size.x, pos.y + size.y), false);
  const ImVec2 text = ImGui::CalcTextSize(title, nullptr, false, -1.0f);
  // From the next multiple of 75 pixels after the title to 75 pixels short of the right edge.
  const int32_t start = (int32_t(text.x) + 75) / 75 * 75;
  const float x0 = pos.x + float(start);
  const int32_t width = int32_t(size.x - 75.0f - float(start));
  const float y0 = pos.y + ImGui::GetStyle().FramePadding.y;
  const float height = float(int32_t(text.y));
  const DebugTimingEntry* entries = DebugTiming_Entries();
  const int64_t frameStart = DebugTiming_FrameStart();
  const auto at = [&](int64_t t) { return x0 + float(double(t - frameStart) / g_DebugTimingSpan * double(width)); };
  // Entry 0 is left out: as the whole frame it would cover the phases.
  for (int32_t i = 1; i < DebugTiming_EntryCount(); ++i)
    draw->AddRectFilled(ImVec2(at(entries[i].start), y0), ImVec2(at(entries[i].end), y0 + height), entries[i].colour);
  for (int32_t k = 0; k <= 4; ++k) {
    const float x = x0 + float(k * (width / 4));
    draw->AddLine(ImVec2(x, y0), ImVec2(x, y0 + height), 0xffffffffu, 1.0f);
  }
  ImGui::PopClipRect();
}

void KwFPSWindow::PrepareWindow() {
  // This uses the same counter as Draw, so the base class prepares a window only when Draw will go
  // on to begin one.
  if (skipFrames == 0) KwDebugWindowBase::PrepareWindow();
}

void KwFPSWindow::Draw() {
  if (skipFrames > 0) {
    --skipFrames;
    return;
  }
  const int32_t count = DebugTiming_EntryCount();
  const DebugTimingEntry* entries = DebugTiming_Entries();
  Record(entries, count, ImGui::GetIO().DeltaTime);

  ImGui::SetNextWindowSize(ImVec2(float(Window_GetWidth()) * 0.8f, -1.0f), ImGuiCond_FirstUseEver);
  char title[256];
  // ImGui takes the window's identity from the part after "###", so the changing figures do not
  // make a new window each frame.
  std::snprintf(title, sizeof title, "FPS - tswaps=%d, vbatches=%d, %dfps###%s", TextureSwapCount, VertexBatchCount,
                int(OverlayFrameRate), name);
  const bool visible = ImGui::Begin(title, &open, 0);
  // Drawn even when Begin returns false, since a collapsed window still shows its title bar.
  TitleBarChart(title);
  if (visible) {
    ImGui::BeginGroup();
    ImGui::Checkbox("Stacked", &stacked);
    ImGui::SameLine(0, -1);
    ImGui::Text("       ");
    ImGui::SameLine(0, -1);
    ImGui::SliderFloat("History", &history, 1, 30, "%.1f s", 0);
    ImGui::EndGroup();
    OverlayPlot::PushStyleColour(OverlayPlot::kColFrameBg, ImVec4(0.2f, 0.2f, 0.2f, OverlayAlpha));
    OverlayPlot::PushStyleColour(OverlayPlot::kColPlotBg, ImVec4(0.2f, 0.2f, 0.2f, OverlayAlpha));
    if (OverlayPlot::BeginPlot("##Scrolling", ImVec2(-1, 200), 0)) {
      using namespace OverlayPlot;
      SetupLegend(kLegendNorthEast, kLegendHorizontal);
      SetupAxes(nullptr, nullptr, kAxisNoHighlight, kAxisNoHighlight);
      SetupAxisLimits(kAxisX1, double(time - history), double(time), kCondAlways);
      SetupAxisLimits(kAxisY1, 0, maxY, kCondAlways);
      SetNextLineStyle(kAutoColour, 0.5f);
      if (stacked) {
        PushColormap(colormap);
        // Labels come from the current entries and points from the series; the indices agree
        // because Record has just matched the series to this count.
        for (int32_t i = 1; i < count; ++i) PlotSeries(entries[i].label, series[i]);
        PopColormap(1);
      }
      if (count > 0) PlotSeries("FrameTime", series[0]);
      EndPlot();
    }
    OverlayPlot::PopStyleColour(2);
  }
  StoreCollapsedFlag();
  ImGui::End();
}
