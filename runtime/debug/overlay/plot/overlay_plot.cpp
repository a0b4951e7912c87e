// Sections: context and colours; plot set-up; lines; axes and ticks; drawing.
#include "runtime/debug/overlay/plot/overlay_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace OverlayPlot {
namespace {

// ---- context and colours ------------------------------------------------------------

struct Colormap {
  std::string name;
  // Never empty: AddColormap puts white in an empty map, since ItemColourOf takes a remainder by
  // the size.
  std::vector<ImU32> colours;
};

// A line's colour, kept from the frame its plot first saw it.
struct ItemColour {
  ImGuiID id;
  ImU32 colour;
};

// What outlives the frame for one plot. The number of items also decides which colour the next new
// line gets, so dropping entries would change later colours.
struct PlotMemory {
  ImGuiID id;
  std::vector<ItemColour> items;
};

// Holds copies of the label and points, so a caller's arrays need to last only for the PlotLine
// call.
struct Line {
  std::string label;
  ImU32 colour;
  float weight;
  std::vector<PlotPoint> points;
};

struct AxisSetup {
  // Kept as a pointer, not copied: the string must live until EndPlot draws it.
  const char* label = nullptr;
  int32_t flags = 0;
  bool limited = false;
  double min = 0, max = 1;
};

// Colormaps, styles and plot memories last between frames; the fields from inPlot to nextWeight
// describe one plot and are reset or refilled by BeginPlot.
struct Context {
  std::vector<Colormap> colormaps;
  // Indices into colormaps; empty means map 0, the default.
  std::vector<int32_t> colormapStack;
  ImVec4 style[kStyleColourCount];
  // The values that were replaced, so popping in reverse order brings back the earlier style.
  std::vector<std::pair<StyleColour, ImVec4>> styleStack;
  std::vector<PlotMemory> plots;
  // The plot being built.
  bool inPlot = false;
  // Points into plots, which can move when it grows; BeginPlot looks it up afresh each time.
  PlotMemory* memory = nullptr;
  ImVec2 frameMin, frameMax;
  std::string title;
  AxisSetup axes[2];
  bool legend = false;
  std::vector<Line> lines;
  bool nextColourSet = false;
  ImU32 nextColour = 0;
  float nextWeight = 1.0f;
  PlotSummary last = {};
};

Context* s_context = nullptr;

// The default qualitative colours, in the order lines take them.
constexpr ImU32 kDefaultColours[] = {
    IM_COL32(76, 154, 255, 255), IM_COL32(255, 150, 60, 255),  IM_COL32(90, 200, 90, 255),
    IM_COL32(235, 80, 80, 255),  IM_COL32(170, 120, 230, 255), IM_COL32(200, 150, 100, 255),
    IM_COL32(240, 120, 200, 255), IM_COL32(170, 170, 170, 255), IM_COL32(210, 200, 80, 255),
    IM_COL32(80, 210, 220, 255),
};

Context& Ctx() {
  if (s_context == nullptr) CreateContext();
  return *s_context;
}

// The index needs no check here, because PushColormap turns one out of range into 0 and maps are
// never removed.
const Colormap& CurrentColormap() {
  Context& c = Ctx();
  const int32_t index = c.colormapStack.empty() ? 0 : c.colormapStack.back();
  return c.colormaps[size_t(index)];
}

// The colour a line keeps in its plot: given when first seen, from the
// colormap current then, by the number of lines the plot had seen before.
ImU32 ItemColourOf(const char* label) {
  Context& c = Ctx();
  // Hashed with ImGui's current ID stack. Two lines with the same label in one plot share an
  // entry, and so a colour.
  const ImGuiID id = ImGui::GetID(label);
  for (const ItemColour& item : c.memory->items)
    if (item.id == id) return item.colour;
  const Colormap& map = CurrentColormap();
  // With the ten default colours, the fourth new line takes index 3 and the eleventh wraps to 0.
  // With a three-colour map pushed after four lines were seen, the next takes 4 % 3 = 1. Lines
  // given an explicit colour never get here and are not counted.
  const ImU32 colour = map.colours[c.memory->items.size() % map.colours.size()];
  c.memory->items.push_back({id, colour});
  return colour;
}

}  // namespace

void CreateContext() {
  if (s_context != nullptr) return;
  s_context = new Context();
  Context& c = *s_context;
  c.colormaps.push_back({"Default", std::vector<ImU32>(std::begin(kDefaultColours), std::end(kDefaultColours))});
  c.style[kColFrameBg] = ImVec4(0.16f, 0.29f, 0.48f, 0.54f);
  c.style[kColPlotBg] = ImVec4(0.0f, 0.0f, 0.0f, 0.5f);
}

int32_t AddColormap(const char* name, const ImU32* colours, int32_t count) {
  Context& c = Ctx();
  // A null name is stored as empty and a negative count is treated as zero.
  Colormap map{name != nullptr ? name : "", std::vector<ImU32>(colours, colours + (count > 0 ? count : 0))};
  if (map.colours.empty()) map.colours.push_back(IM_COL32_WHITE);
  c.colormaps.push_back(std::move(map));
  return int32_t(c.colormaps.size()) - 1;
}

int32_t GetColormapIndex(const char* name) {
  // The first of several maps with the same name wins. An unknown or null name gives -1, which
  // PushColormap turns into the default map.
  const Context& c = Ctx();
  for (size_t i = 0; i < c.colormaps.size(); ++i)
    if (name != nullptr && c.colormaps[i].name == name) return int32_t(i);
  return -1;
}

void PushColormap(int32_t colormap) {
  Context& c = Ctx();
  if (colormap < 0 || colormap >= int32_t(c.colormaps.size())) colormap = 0;
  c.colormapStack.push_back(colormap);
}

void PopColormap(int32_t count) {
  Context& c = Ctx();
  while (count-- > 0 && !c.colormapStack.empty()) c.colormapStack.pop_back();
}

void PushStyleColour(StyleColour which, const ImVec4& colour) {
  Context& c = Ctx();
  // The old value must be stored before the next line overwrites it.
  c.styleStack.push_back({which, c.style[which]});
  c.style[which] = colour;
}

void PopStyleColour(int32_t count) {
  Context& c = Ctx();
  while (count-- > 0 && !c.styleStack.empty()) {
    c.style[c.styleStack.back().first] = c.styleStack.back().second;
    c.styleStack.pop_back();
  }
}

// ---- plot set-up --------------------------------------------------------------------

bool BeginPlot(const char* titleId, const ImVec2& size, int32_t) {
  Context& c = Ctx();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // Any negative size, not just -1, takes the available space on that axis.
  const ImVec2 frame(size.x < 0 ? avail.x : size.x, size.y < 0 ? avail.y : size.y);
  c.frameMin = ImGui::GetCursorScreenPos();
  c.frameMax = ImVec2(c.frameMin.x + frame.x, c.frameMin.y + frame.y);
  ImGui::PushID(titleId);
  // Reserves the frame even if the plot turns out to be clipped, so the layout below it stays the
  // same while scrolling. It is also the item that the visibility test asks about.
  ImGui::Dummy(frame);
  ImGui::PopID();
  // inPlot is not set on this path, so after a properly ended plot, line calls and EndPlot do
  // nothing.
  if (!ImGui::IsItemVisible() || frame.x < 1 || frame.y < 1) return false;
  const ImGuiID id = ImGui::GetID(titleId);
  c.memory = nullptr;
  for (PlotMemory& plot : c.plots)
    if (plot.id == id) c.memory = &plot;
  if (c.memory == nullptr) {
    c.plots.push_back({id, {}});
    // Taken after the push, which may have moved the elements.
    c.memory = &c.plots.back();
  }
  const char* hidden = std::strstr(titleId, "##");
  // "Frame time##main" shows "Frame time", and "##audio" shows no title and takes no title row.
  // The id above is still made from the whole string, which keeps plots with equal titles apart.
  c.title.assign(titleId, hidden != nullptr ? size_t(hidden - titleId) : std::strlen(titleId));
  // Labels, limits, legend and pending line style do not carry over, so callers repeat their
  // set-up after each BeginPlot.
  c.axes[0] = AxisSetup{};
  c.axes[1] = AxisSetup{};
  c.legend = false;
  c.lines.clear();
  c.nextColourSet = false;
  c.nextWeight = 1.0f;
  c.inPlot = true;
  return true;
}

// Only switches the legend on; EndPlot draws it as a row at the top right whatever the arguments.
void SetupLegend(LegendLocation, int32_t) { Ctx().legend = true; }

void SetupAxes(const char* xLabel, const char* yLabel, int32_t xFlags, int32_t yFlags) {
  Context& c = Ctx();
  c.axes[kAxisX1].label = xLabel;
  c.axes[kAxisX1].flags = xFlags;
  c.axes[kAxisY1].label = yLabel;
  c.axes[kAxisY1].flags = yFlags;
}

// The condition is not used: the limits hold for the plot being built, and the next BeginPlot
// clears them.
void SetupAxisLimits(Axis axis, double min, double max, Cond) {
  AxisSetup& a = Ctx().axes[axis];
  a.limited = true;
  a.min = min;
  a.max = max;
}

void SetNextLineStyle(const ImVec4& colour, float weight) {
  Context& c = Ctx();
  // A negative alpha, as in kAutoColour, asks for the colormap's colour while still setting the
  // weight.
  c.nextColourSet = colour.w >= 0;
  if (c.nextColourSet) c.nextColour = ImGui::ColorConvertFloat4ToU32(colour);
  c.nextWeight = weight;
}

// ---- lines --------------------------------------------------------------------------

namespace {

// The reference points into c.lines, so it must be finished with before another line is added.
Line& NewLine(const char* label, int32_t count) {
  Context& c = Ctx();
  c.lines.push_back(Line{label != nullptr ? label : "", 0, c.nextWeight, {}});
  Line& line = c.lines.back();
  line.colour = c.nextColourSet ? c.nextColour : ItemColourOf(line.label.c_str());
  line.points.reserve(size_t(count > 0 ? count : 0));
  // The style set by SetNextLineStyle applies to one line only.
  c.nextColourSet = false;
  c.nextWeight = 1.0f;
  return line;
}

template <typename T>
const T& At(const T* base, int32_t index, int32_t stride) {
  // The stride is in bytes, so one field can be read out of an array of structs: index 3 with
  // stride 16 reads at byte 48. The index is widened first, so the product is not computed in 32
  // bits where pointers are wider.
  return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(base) + ptrdiff_t(index) * stride);
}

template <typename T>
void ValueLine(const char* label, const T* values, int32_t count, double xScale, double xStart, int32_t offset,
               int32_t stride) {
  if (!Ctx().inPlot) return;
  Line& line = NewLine(label, count);
  for (int32_t i = 0; i < count; ++i) {
    // Reads a ring buffer in order: with count 5 and offset 3 the elements are 3, 4, 0, 1, 2. The
    // x value follows i, so element 3 lands at xStart.
    const int32_t at = count > 0 ? (offset + i) % count : 0;
    line.points.push_back({xStart + double(i) * xScale, double(At(values, at, stride))});
  }
}

}  // namespace

void PlotLine(const char* label, const float* xs, const float* ys, int32_t count, int32_t, int32_t offset,
              int32_t stride) {
  if (!Ctx().inPlot) return;
  Line& line = NewLine(label, count);
  for (int32_t i = 0; i < count; ++i) {
    // One offset and one stride serve both arrays, so xs and ys must be laid out alike. The loop
    // does not run for a count of zero, so the remainder never divides by it.
    const int32_t at = (offset + i) % count;
    line.points.push_back({double(At(xs, at, stride)), double(At(ys, at, stride))});
  }
}

void PlotLine(const char* label, const double* values, int32_t count, double xScale, double xStart, int32_t,
              int32_t offset, int32_t stride) {
  ValueLine(label, values, count, xScale, xStart, offset, stride);
}

void PlotLine(const char* label, const int32_t* values, int32_t count, double xScale, double xStart, int32_t,
              int32_t offset, int32_t stride) {
  ValueLine(label, values, count, xScale, xStart, offset, stride);
}

void PlotLineG(const char* label, Getter getter, void* data, int32_t count, int32_t) {
  if (!Ctx().inPlot || getter == nullptr) return;
  Line& line = NewLine(label, count);
  // The getter runs here and not in EndPlot, so data need only live through this call.
  for (int32_t i = 0; i < count; ++i) line.points.push_back(getter(i, data));
}

// ---- axes and ticks -----------------------------------------------------------------

namespace {

// The axis range: the limits given, else (or with no limits) the extent of the
// lines' values on that axis; an empty or flat extent is widened around it.
void AxisRange(const Context& c, Axis axis, double* min, double* max) {
  const AxisSetup& a = c.axes[axis];
  // Limits that are no range at all (infinite or reversed) give way to the data.
  if (a.limited && std::isfinite(a.min) && std::isfinite(a.max) && a.min <= a.max) {
    *min = a.min;
    *max = a.max;
  } else {
    *min = INFINITY;
    *max = -INFINITY;
    for (const Line& line : c.lines)
      for (const PlotPoint& p : line.points) {
        const double v = axis == kAxisX1 ? p.x : p.y;
        // A single infinite value would otherwise stretch the axis until nothing could be placed
        // on it.
        if (!std::isfinite(v)) continue;
        *min = std::min(*min, v);
        *max = std::max(*max, v);
      }
    // Still reversed means that no finite value was found, so an empty plot shows 0 to 1.
    if (*min > *max) {
      *min = 0;
      *max = 1;
    }
  }
  // EndPlot divides by the difference of the ends, so equal ones are moved apart: 5 to 5 becomes
  // 4.5 to 5.5.
  if (!(*max > *min)) {
    *min -= 0.5;
    *max += 0.5;
  }
}

// A tick step of 1, 2 or 5 times a power of ten giving about `wanted` ticks.
double TickStep(double range, int wanted) {
  // For a range of 100 and 6 wanted ticks, raw is 16.7, power 10 and fraction 1.67, which picks 2
  // and gives a step of 20. A fraction of 7.5 or more moves on to 1 of the next power of ten.
  const double raw = range / double(wanted > 1 ? wanted : 1);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double fraction = raw / power;
  const double nice = fraction < 1.5 ? 1 : fraction < 3.5 ? 2 : fraction < 7.5 ? 5 : 10;
  return nice * power;
}

// The tick values of a range, at most 64 of them.
template <typename Each>
void ForEachTick(double min, double max, double step, Each each) {
  // Written as a negation so that a NaN step is refused too.
  if (!(step > 0) || !std::isfinite(step)) return;
  // Ticks are whole multiples of the step: from 12 with step 5, the first is 3 * 5 = 15.
  // Multiplying each time avoids the error that repeated addition would gather.
  const double first = std::ceil(min / step);
  for (int i = 0; i < 64; ++i) {
    const double v = (first + i) * step;
    // The small allowance keeps a tick that rounding pushed just past the end of the range.
    if (v > max + step * 1e-9) break;
    each(v);
  }
}

void TickText(double value, double step, char* out, size_t size) {
  // Rounding can leave a tiny value where zero is meant, which could print as "-0".
  if (std::fabs(value) < step * 1e-6) value = 0;
  // Just enough decimals to tell neighbouring ticks apart: a step of 20 uses none, 0.2 one and
  // 0.05 two, up to 9.
  std::snprintf(out, size, "%.*f", step >= 1 ? 0 : std::min(9, int(std::ceil(-std::log10(step)))), value);
}

}  // namespace

// ---- drawing --------------------------------------------------------------------------

void EndPlot() {
  Context& c = Ctx();
  if (!c.inPlot) return;
  c.inPlot = false;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float textHeight = ImGui::GetTextLineHeight();
  double xMin, xMax, yMin, yMax;
  // Ranges come first: every position below depends on them, and they need all the lines.
  AxisRange(c, kAxisX1, &xMin, &xMax);
  AxisRange(c, kAxisY1, &yMin, &yMax);
  draw->AddRectFilled(c.frameMin, c.frameMax, ImGui::GetColorU32(c.style[kColFrameBg]));

  // The plot area leaves room for the title, the tick values and the labels.
  const double yStep = TickStep(yMax - yMin, std::max(2, int((c.frameMax.y - c.frameMin.y) / (2.5f * textHeight))));
  float tickWidth = 0;
  char text[64];
  // A measuring pass: the widest tick text sets the left margin, so it must be known before the
  // plot area. The step is therefore based on the frame's height; the drawing pass uses the same
  // step, so the widths agree.
  ForEachTick(yMin, yMax, yStep, [&](double v) {
    TickText(v, yStep, text, sizeof text);
    tickWidth = std::max(tickWidth, ImGui::CalcTextSize(text).x);
  });
  ImVec2 areaMin(c.frameMin.x + tickWidth + 8, c.frameMin.y + 4);
  ImVec2 areaMax(c.frameMax.x - 6, c.frameMax.y - textHeight - 6);
  if (!c.title.empty()) areaMin.y += textHeight + 2;
  // The y label is written level above the area, not turned along its side, so it costs a row at
  // the top.
  if (c.axes[kAxisY1].label != nullptr) areaMin.y += textHeight + 2;
  if (c.axes[kAxisX1].label != nullptr) areaMax.y -= textHeight + 2;
  // A frame too small for its margins still gets an area of one pixel, not a reversed rectangle.
  if (areaMax.x <= areaMin.x + 1 || areaMax.y <= areaMin.y + 1) areaMax = ImVec2(areaMin.x + 1, areaMin.y + 1);
  // Screen y grows downwards, so yMin maps to the bottom edge: with an area from 100 to 300 and a
  // range of 0 to 10, the value 2.5 lands at 250.
  const auto toScreen = [&](const PlotPoint& p) {
    return ImVec2(areaMin.x + float((p.x - xMin) / (xMax - xMin)) * (areaMax.x - areaMin.x),
                  areaMax.y - float((p.y - yMin) / (yMax - yMin)) * (areaMax.y - areaMin.y));
  };
  draw->AddRectFilled(areaMin, areaMax, ImGui::GetColorU32(c.style[kColPlotBg]));
  const ImU32 grid = IM_COL32(255, 255, 255, 40), textColour = ImGui::GetColorU32(ImGuiCol_Text);
  if (!c.title.empty()) {
    const float width = ImGui::CalcTextSize(c.title.c_str()).x;
    draw->AddText(ImVec2((c.frameMin.x + c.frameMax.x - width) / 2, c.frameMin.y + 3), textColour, c.title.c_str());
  }
  if (c.axes[kAxisY1].label != nullptr)
    draw->AddText(ImVec2(c.frameMin.x + 4, areaMin.y - textHeight - 2), textColour, c.axes[kAxisY1].label);
  if (c.axes[kAxisX1].label != nullptr) {
    const float width = ImGui::CalcTextSize(c.axes[kAxisX1].label).x;
    draw->AddText(ImVec2((areaMin.x + areaMax.x - width) / 2, c.frameMax.y - textHeight - 3), textColour,
                  c.axes[kAxisX1].label);
  }
  ForEachTick(yMin, yMax, yStep, [&](double v) {
    const float y = toScreen({xMin, v}).y;
    draw->AddLine(ImVec2(areaMin.x, y), ImVec2(areaMax.x, y), grid);
    TickText(v, yStep, text, sizeof text);
    draw->AddText(ImVec2(areaMin.x - 4 - ImGui::CalcTextSize(text).x, y - textHeight / 2), textColour, text);
  });
  // Aims at a tick about every 80 pixels, so 640 pixels ask for 8, with a minimum of 2.
  const double xStep = TickStep(xMax - xMin, std::max(2, int((areaMax.x - areaMin.x) / 80)));
  ForEachTick(xMin, xMax, xStep, [&](double v) {
    const float x = toScreen({v, yMin}).x;
    draw->AddLine(ImVec2(x, areaMin.y), ImVec2(x, areaMax.y), grid);
    TickText(v, xStep, text, sizeof text);
    const float width = ImGui::CalcTextSize(text).x;
    // Centred under its grid line, but pushed inwards at the ends so the text stays within the
    // area's width.
    draw->AddText(ImVec2(std::max(areaMin.x, std::min(x - width / 2, areaMax.x - width)), areaMax.y + 2), textColour,
                  text);
  });

  draw->PushClipRect(areaMin, areaMax, true);
  std::vector<ImVec2> screen;
  // Points that are not finite are left out and their neighbours joined directly, so a NaN does
  // not break the line. Fewer than two remaining points draw nothing.
  for (const Line& line : c.lines) {
    screen.clear();
    for (const PlotPoint& p : line.points)
      if (std::isfinite(p.x) && std::isfinite(p.y)) screen.push_back(toScreen(p));
    // Thin lines still cover a pixel.
    if (screen.size() >= 2)
      draw->AddPolyline(screen.data(), int(screen.size()), line.colour, ImDrawFlags_None, std::max(line.weight, 1.0f));
  }
  // Ends the clipping before the border and legend are drawn.
  draw->PopClipRect();
  draw->AddRect(areaMin, areaMax, IM_COL32(255, 255, 255, 90));

  if (c.legend && !c.lines.empty()) {
    // One row at the top right: a swatch and the label of each line.
    const float swatch = textHeight * 0.6f, gap = 8;
    float width = gap;
    // Must add up the same steps as the drawing loop below. With a text height of 15 the swatch is
    // 9, so labels 30 and 50 wide need 8 + 51 + 71 = 130 pixels.
    for (const Line& line : c.lines) width += swatch + 4 + ImGui::CalcTextSize(line.label.c_str()).x + gap;
    ImVec2 at(areaMax.x - width - 4, areaMin.y + 4);
    draw->AddRectFilled(at, ImVec2(at.x + width, at.y + textHeight + 4), IM_COL32(20, 20, 20, 180));
    at.x += gap;
    for (const Line& line : c.lines) {
      const float top = at.y + 2 + (textHeight - swatch) / 2;
      draw->AddRectFilled(ImVec2(at.x, top), ImVec2(at.x + swatch, top + swatch), line.colour);
      at.x += swatch + 4;
      draw->AddText(ImVec2(at.x, at.y + 2), textColour, line.label.c_str());
      at.x += ImGui::CalcTextSize(line.label.c_str()).x + gap;
    }
  }

  PlotSummary& s = c.last;
  s.areaMin = areaMin;
  s.areaMax = areaMax;
  s.xMin = xMin;
  s.xMax = xMax;
  s.yMin = yMin;
  s.yMax = yMax;
  s.lineCount = 0;
  for (const Line& line : c.lines) {
    // The summary's arrays hold 16 lines; further ones are drawn but not recorded.
    if (s.lineCount == 16) break;
    // Labels are cut to 31 characters to fit their slot.
    std::snprintf(s.labels[s.lineCount], sizeof s.labels[0], "%s", line.label.c_str());
    s.colours[s.lineCount] = line.colour;
    // Counts the points given, including those skipped in drawing for not being finite.
    s.pointCounts[s.lineCount] = int32_t(line.points.size());
    s.firstPoints[s.lineCount] = line.points.empty() ? PlotPoint{0, 0} : line.points.front();
    ++s.lineCount;
  }
}

// Refers to the live summary, which the next EndPlot overwrites; copy it to compare two plots.
const PlotSummary& LastPlot() { return Ctx().last; }

}  // namespace OverlayPlot
