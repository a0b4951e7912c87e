// The "Audio" window (KwAudioWindow). The first plot switches the audio
// library's debug mode on (it stays on); the y axis spans every sample ever
// plotted, so it never narrows.
#include <cfloat>
#include <cstdio>

#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/overlay/plot/overlay_plot.h"
#include "runtime/debug/overlay/table/overlay_table.h"
#include "runtime/debug/overlay/windows/audio_debug.h"
#include "runtime/debug/overlay/windows/overlay_windows.h"
#include "runtime/platform/memory_manager.h"

namespace {

// The plot's state is shared here because PlotLineG gets no user data: MainMix sets signal and
// channel before it plots a line, and MixSample reads them. The extremes start inverted, so the
// first ordinary sample replaces both.
struct MixPlot {
  AudioDebugSignal signal;
  int32_t channel = 0;
  double minimum = DBL_MAX;
  double maximum = -DBL_MAX;
  bool debugModeOn = false;
};
MixPlot s_mix;

OverlayPlot::PlotPoint MixSample(int32_t index, void*) {
  // The channels of a frame lie side by side: with 2 channels, index 3 of channel 1 is sample 3 *
  // 2 + 1 = 7.
  const double sample = double(s_mix.signal.samples[index * s_mix.signal.channels + s_mix.channel]);
  if (sample < s_mix.minimum) s_mix.minimum = sample;
  if (sample > s_mix.maximum) s_mix.maximum = sample;
  return {double(index), sample};
}

// Colours of the source states 1 to 5; other states have no row.
ImU32 StateColour(int32_t state) {
  static constexpr ImU32 kColours[] = {0xffff00ffu, 0xffffffffu, 0xff00ffffu, 0xffffff00u, 0xff0000ffu};
  // 0 can stand for "no row" because the colours in the table are opaque and so never 0.
  return state >= 1 && state <= 5 ? kColours[state - 1] : 0;
}

class KwAudioWindow : public KwDebugWindowBase {
 public:
  KwAudioWindow() : KwDebugWindowBase("Audio", kOverlayWindowAudio) {}
  void Draw() override;

 private:
  static void MainMix();
  static void Sources();
};

void KwAudioWindow::MainMix() {
  using namespace OverlayPlot;
  SetupLegend(kLegendNorthEast, kLegendHorizontal);
  SetupAxes(nullptr, nullptr, kAxisNoHighlight, kAxisNoHighlight);
  // The frame count is still that of the previous draw's block, since the new one is acquired
  // further down; it is 0 on the first draw.
  SetupAxisLimits(kAxisX1, 0, double(s_mix.signal.frames), kCondAlways);
  const double span = s_mix.maximum - s_mix.minimum;
  // Half the span is added at either end: samples from -0.25 to 0.25 give an axis from -0.5 to
  // 0.5. A flat signal has no span to scale by, so it gets a fixed 0.5 and the axis keeps a
  // height.
  const double pad = span > 1e-6 ? span * 0.5 : 0.5;
  SetupAxisLimits(kAxisY1, s_mix.minimum - pad, s_mix.maximum + pad, kCondAlways);
  SetNextLineStyle(kAutoColour, 0.5f);
  if (!s_mix.debugModeOn) {
    AudioDebug_SwitchOn();
    s_mix.debugModeOn = true;
  }
  // The sample pointer is good only until AudioDebug_ReleaseMix, so the plotting has to stay
  // between the two calls.
  s_mix.signal = AudioDebug_AcquireMix();
  if (s_mix.signal.samples != nullptr) {
    for (s_mix.channel = 0; s_mix.channel < s_mix.signal.channels; ++s_mix.channel) {
      char label[8];
      // At most seven characters: a longer number is cut.
      if (std::snprintf(label, sizeof label, "ch%d", s_mix.channel) < 0) continue;
      PlotLineG(label, MixSample, nullptr, s_mix.signal.frames, 0);
    }
  }
  AudioDebug_ReleaseMix();
  // Closes the plot that Draw began; MainMix must therefore run only after BeginPlot returned
  // true.
  EndPlot();
}

void KwAudioWindow::Sources() {
  static const struct {
    const char* name;
    float width;
  } kColumns[] = {{"source", 45}, {"buffer", 45}, {"syncSource", 70}, {"numQueued", 65},
                  {"gain", 40},   {"name", 100},  {"pos", 80}};
  for (const auto& column : kColumns) ImGui::TableSetupColumn(column.name, ImGuiTableColumnFlags_WidthFixed, column.width);
  ImGui::TableHeadersRow();
  int32_t count = 0;
  AudioDebugSource* sources = AudioDebug_Sources(&count);
  for (int32_t i = 0; i < count; ++i) {
    const AudioDebugSource& s = sources[i];
    const ImU32 colour = StateColour(s.state);
    if (colour == 0) continue;
    const ImVec4 c = ImGui::ColorConvertU32ToFloat4(colour);
    OverlayTable::NextRow();
    // The cells are filled by position: these five, then the name and the play position, must keep
    // the order of kColumns.
    const int32_t numbers[] = {s.sourceId, s.bufferId, s.syncSource, s.queuedBuffers, s.gain};
    for (int32_t n : numbers) OverlayTable::TextCell(c, "%d", n);
    OverlayTable::TextCell(c, "%-10s", s.bufferName != nullptr ? s.bufferName : "none");
    OverlayTable::TextCell(c, "%08x", s.position);
  }
  MemoryManager::Free(sources);
}

void KwAudioWindow::Draw() {
  ImGui::SetNextWindowPos(ImVec2(20, 40), ImGuiCond_Once);
  ImGui::SetNextWindowSize(ImVec2(520, 400), ImGuiCond_Once);
  if (ImGui::Begin("Audio", &open, 0)) {
    if (ImGui::BeginChild("##Audio", ImVec2(0, 0), false, 0)) {
      if (ImGui::CollapsingHeader("Main Mix", ImGuiTreeNodeFlags_DefaultOpen) &&
          OverlayPlot::BeginPlot("##MainMix", ImVec2(-1, 200), 0))
        MainMix();
      if (OverlayTable::BeginTable("Sources", 8, 0, ImVec2(0, 0), 0)) {
        Sources();
        OverlayTable::EndTable();
      }
    }
    // ImGui wants EndChild and End called whatever BeginChild and Begin returned, so both stand
    // outside their conditions.
    ImGui::EndChild();
  }
  StoreCollapsedFlag();
  ImGui::End();
}

}  // namespace

KwDebugWindowBase* KwAudioWindow_Create() { return new KwAudioWindow(); }
