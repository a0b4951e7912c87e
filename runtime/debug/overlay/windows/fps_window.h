// The "FPS" window: the current frame's timing bars as a chart in the
// window's title bar (one fifteenth of a second across), the title's frame
// figures, and scrolling line plots of the frame time and, when "Stacked" is
// on, the cumulative time of the frame's phases over the last seconds.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <vector>

#include "runtime/debug/overlay/debug_window.h"

// A scrolling buffer of plot points {time, seconds}: appends until full, then
// overwrites the oldest.
struct TimingSeries {
  int32_t maxSize = 2000;
  int32_t offset = 0;
  ImVector<ImVec2> points;

  TimingSeries() { points.reserve(maxSize); }
  void AddPoint(float x, float y);
};

struct DebugTimingEntry;

class KwFPSWindow : public KwDebugWindowBase {
 public:
  KwFPSWindow();
  // Nothing is set up for the next ImGui window while draws are skipped: it
  // would reach whichever window is begun next.
  void PrepareWindow() override;
  void Draw() override;
  // One frame's bars into the series (made again when the number of bars
  // changes), with the time that passed since the last.
  void Record(const DebugTimingEntry* entries, int32_t count, float deltaTime);

  std::vector<TimingSeries> series;  // one per timing entry of the frame
  int32_t seriesCount = 0;
  double maxY = 0;        // top of the plot in seconds; only grows
  float time = 0;         // the plot's x axis: ImGui's delta times summed
  float history = 10.0f;  // seconds shown, 1..30
  bool stacked = false;
  int32_t skipFrames = 5;  // draws to skip after creation
  int32_t colormap = -1;

 private:
  void TitleBarChart(const char* title);
};
