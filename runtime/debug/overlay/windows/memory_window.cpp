/*
 * Samples the memory figures and the collector's statistics at each draw, keeps them in four
 * bounded histories and shows them as tables and graphs. Draw takes the samples first, even when
 * the window is collapsed, and passes the current figures to the section methods, while the graphs
 * read the histories kept in the window. The frame counter rises at the end of each draw, in step
 * with the samples, and places the graphs' x range.
 */
#include "runtime/debug/overlay/windows/memory_window.h"

#include <cstdio>
#include <string_view>

#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/overlay/plot/overlay_plot.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/value/gc.h"

namespace {

constexpr int32_t kHistory = 1000;

// Keeps at most kHistory - 1 values: the oldest goes before a new one comes.
template <typename T>
void Add(ImVector<T>& history, T value) {
  // Erasing the front moves the rest down, so index 0 stays the oldest value. At 999 values one
  // goes and one comes, leaving 999.
  if (history.Size >= kHistory - 1) history.erase(history.begin());
  history.push_back(value);
}

// A label in the first column, its value in the second.
template <typename... Args>
void Row(const char* label, const char* format, Args... args) {
  // Expects two columns and starts in the first; the two steps bring the next row back there.
  ImGui::TextUnformatted(label);
  ImGui::NextColumn();
  ImGui::Text(format, args...);
  ImGui::NextColumn();
}

// Called with one figure at a time. Other keys are ignored, and a figure that is not reported
// keeps its default of 0.
void MemoryFigure(void* user, const char* key, int64_t value) {
  auto* usage = static_cast<MemoryUsage*>(user);
  const std::string_view name(key);
  if (name == "totalUsed") usage->allocated = value;
  if (name == "free") usage->free = value;
  if (name == "peakUsage") usage->peak = value;
}

}  // namespace

MemoryUsage Memory_GetUsage() {
  MemoryUsage usage;
  MemoryManager::ReportUsage(MemoryFigure, &usage, true);
  return usage;
}

// Two histories over the last thousand draws, the y axis fitted to them.
template <typename T>
void KwMemoryView::HistoryPlot(const char* title, const char* yLabel, const char* firstLabel,
                               const ImVector<T>& first, const char* secondLabel, const ImVector<T>& second) const {
  // The range stays at 0 to 1000 until frames passes 1000, then slides: at 1500 it runs from 500
  // to 1500.
  const int32_t start = frames - kHistory > 0 ? frames - kHistory : 0;
  using namespace OverlayPlot;
  // EndPlot belongs only to a plot that was begun, hence the early return.
  if (!BeginPlot(title, ImVec2(-1, 200), 0)) return;
  SetupLegend(kLegendNorthEast, kLegendHorizontal);
  SetupAxes("frames", yLabel, kAxisNoHighlight | kAxisAutoFit, kAxisNoHighlight | kAxisAutoFit);
  SetupAxisLimits(kAxisX1, start, start + kHistory, kCondAlways);
  SetNextLineStyle(kAutoColour, 0.5f);
  // The stride is the element size, as the histories hold either doubles or 32-bit integers.
  PlotLine(firstLabel, first.Data, first.Size, 1, start, 0, 0, sizeof(T));
  PlotLine(secondLabel, second.Data, second.Size, 1, start, 0, 0, sizeof(T));
  EndPlot();
}

KwMemoryView::KwMemoryView() : KwDebugWindowBase("Memory", kOverlayWindowMemory) {
  // Add stops at 999 values, so with this room its pushes need no further allocation.
  allocatedHistory.reserve(kHistory);
  freeHistory.reserve(kHistory);
  touchedHistory.reserve(kHistory);
  collectedHistory.reserve(kHistory);
}

void KwMemoryView::MemorySection(const MemoryUsage& usage) {
  ImGui::Columns(2, nullptr, true);
  const double mb = 1048576.0;
  // The casts match the format's types whatever int64_t is on the platform. 2621440 bytes show as
  // 0x00280000 and 2.50MB.
  Row("Allocated memory", "%lld (0x%08llx) bytes %.2fMB", static_cast<long long>(usage.allocated),
      static_cast<unsigned long long>(usage.allocated), double(usage.allocated) / mb);
  Row("Free memory", "%lld (0x%08llx) bytes %.2fMB", static_cast<long long>(usage.free),
      static_cast<unsigned long long>(usage.free), double(usage.free) / mb);
  // Back to one column, so that the graph gets the full width.
  ImGui::Columns(1, nullptr, true);
  HistoryPlot("Memory Graph", "MB", "alloc", allocatedHistory, "free", freeHistory);
}

void KwMemoryView::CollectorSection(const GCStats& stats) {
  // The statistics were read at the start of Draw, so a collection requested here cannot show in
  // these rows before the next draw.
  if (ImGui::Button("Force Collection")) GC_RequestCollection();
  ImGui::SameLine(0, -1);
  if (ImGui::Button("Toggle GC")) GC_Enable(!GC_IsEnabled());
  ImGui::Columns(2, nullptr, true);
  Row("GC Enabled", "%s", GC_IsEnabled() ? "true" : "false");
  Row("Objects Touched", "%d", stats.objectsTouched);
  Row("Objects Collected", "%d", stats.objectsCollected);
  Row("Traversal Time", "%lld", static_cast<long long>(stats.traversalTime));
  Row("Collection Time", "%d", int32_t(stats.collectionTime));
  Row("GC Frame", "%d", stats.gcFrame);
  Row("Generation Collected", "%d", stats.generationCollected);
  for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) {
    char label[32];
    std::snprintf(label, sizeof label, "Generation %d", g);
    Row(label, "%d", stats.objectsInGeneration[g]);
  }
  ImGui::Columns(1, nullptr, true);
  HistoryPlot("GC graph", "num objects", "touched", touchedHistory, "collected", collectedHistory);
}

void KwMemoryView::Draw() {
  const MemoryUsage usage = Memory_GetUsage();
  // Add deduces its type from both arguments, so each value must already have the element type of
  // its history.
  Add(allocatedHistory, double(usage.allocated) / 1048576.0);
  Add(freeHistory, double(usage.free) / 1048576.0);
  GCStats stats{};
  GC_GetStats(&stats);
  Add(touchedHistory, stats.objectsTouched);
  Add(collectedHistory, stats.objectsCollected);
  ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
  if (ImGui::Begin("Memory", &open, 0)) {
    ImGui::Columns(1, nullptr, true);
    // The part from ## on counts for the widget's id but is not shown.
    if (ImGui::CollapsingHeader("Memory##header", ImGuiTreeNodeFlags_DefaultOpen)) MemorySection(usage);
    if (ImGui::CollapsingHeader("Garbage Collector##header", ImGuiTreeNodeFlags_DefaultOpen)) CollectorSection(stats);
  }
  StoreCollapsedFlag();
  // End is due whatever Begin returned.
  ImGui::End();
  ++frames;
}
