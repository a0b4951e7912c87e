// The overlay's line plots: a small immediate-mode plot layer over ImGui's
// draw lists, for the frame-time, audio and memory windows. A plot is a framed
// area with a background, grid lines and tick values on both axes, optional
// axis labels, a legend of its lines in the top right corner, and its lines
// clipped to it. Lines given between BeginPlot and EndPlot are kept and drawn
// by EndPlot, once the axes that fit their data are known.
//
// Colours: a line takes the colour set by SetNextLineStyle, else the next
// colour of the colormap current when the line is first seen in its plot,
// which it keeps from then on (so a colormap pushed for some lines colours
// only those). Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <cstdint>

namespace OverlayPlot {

enum Axis : int32_t { kAxisX1, kAxisY1 };
enum AxisFlags : int32_t { kAxisNone = 0, kAxisNoHighlight = 1, kAxisAutoFit = 2 };
enum Cond : int32_t { kCondOnce, kCondAlways };
enum StyleColour : int32_t { kColFrameBg, kColPlotBg, kStyleColourCount };
enum LegendLocation : int32_t { kLegendNorthEast };
enum LegendFlags : int32_t { kLegendVertical = 0, kLegendHorizontal = 1 };
// The automatic colour of SetNextLineStyle.
inline const ImVec4 kAutoColour(0, 0, 0, -1);

void CreateContext();

// A colormap of qualitative colours (ImGui 0xAABBGGRR); its index.
int32_t AddColormap(const char* name, const ImU32* colours, int32_t count);
int32_t GetColormapIndex(const char* name);
void PushColormap(int32_t colormap);
void PopColormap(int32_t count = 1);
void PushStyleColour(StyleColour which, const ImVec4& colour);
void PopStyleColour(int32_t count = 1);

// size: -1 takes the available width (or height). False (and nothing to end)
// when the plot is clipped away.
bool BeginPlot(const char* titleId, const ImVec2& size, int32_t flags = 0);
void SetupLegend(LegendLocation location, int32_t flags);
void SetupAxes(const char* xLabel, const char* yLabel, int32_t xFlags, int32_t yFlags);
void SetupAxisLimits(Axis axis, double min, double max, Cond cond);
void SetNextLineStyle(const ImVec4& colour, float weight);
// Points read (offset + i) mod count, stride bytes apart.
void PlotLine(const char* label, const float* xs, const float* ys, int32_t count, int32_t flags = 0,
              int32_t offset = 0, int32_t stride = sizeof(float));
// Values at x = xStart + i * xScale.
void PlotLine(const char* label, const double* values, int32_t count, double xScale, double xStart,
              int32_t flags = 0, int32_t offset = 0, int32_t stride = sizeof(double));
void PlotLine(const char* label, const int32_t* values, int32_t count, double xScale, double xStart,
              int32_t flags = 0, int32_t offset = 0, int32_t stride = sizeof(int32_t));
// Points from a getter, called once per index.
struct PlotPoint {
  double x, y;
};
using Getter = PlotPoint (*)(int32_t index, void* data);
void PlotLineG(const char* label, Getter getter, void* data, int32_t count, int32_t flags = 0);
void EndPlot();

// What the last ended plot showed, for tests: its plot area in screen
// pixels, its axis ranges and its lines in drawing order.
struct PlotSummary {
  ImVec2 areaMin, areaMax;
  double xMin, xMax, yMin, yMax;
  int32_t lineCount;
  char labels[16][32];
  ImU32 colours[16];
  int32_t pointCounts[16];
  PlotPoint firstPoints[16];  // each line's first point (0, 0 when it has none)
};
const PlotSummary& LastPlot();

}  // namespace OverlayPlot
