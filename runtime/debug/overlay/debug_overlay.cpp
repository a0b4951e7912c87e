#include "runtime/debug/overlay/debug_overlay.h"

#include <imgui.h>

#include <cstdio>
#include <deque>
#include <string>

#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/overlay/debug_timing.h"
#include "runtime/debug/overlay/overlay_fonts.h"
#include "runtime/debug/overlay/overlay_platform.h"
#include "runtime/debug/overlay/overlay_renderer.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/console.h"
#include "runtime/platform/timing.h"
#include "runtime/platform/window.h"

namespace {

constexpr size_t kLogLines = 512;

struct OverlayState {
  bool initialised = false;
  bool inFrame = false;
  int64_t frameStart = 0;
  int64_t lastFrame = 0;
  float frames[kOverlayFrameHistory] = {};
  int32_t frameCount = 0;
  int32_t frameNext = 0;
  std::deque<std::string> log;
  std::string partial;
  int32_t lastVertices = 0;
  ConsoleLogHook previousHook = nullptr;
};

OverlayState s_overlay;

// Console text for the log window, one entry per line.
void LogHook(const char* text) {
  if (s_overlay.previousHook != nullptr) s_overlay.previousHook(text);
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c != '\n') {
      s_overlay.partial += *c;
      continue;
    }
    s_overlay.log.push_back(s_overlay.partial);
    s_overlay.partial.clear();
    if (s_overlay.log.size() > kLogLines) s_overlay.log.pop_front();
  }
}

bool Shown() { return (g_DebugOverlayFlags[0] & kOverlayShown) != 0; }

void Init() {
  if (s_overlay.initialised) return;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::StyleColorsDark();
  ImGuiIO& io = ImGui::GetIO();
  // The layout (window positions, sizes, collapsed states) is ImGui's own
  // "imgui.ini" in the working directory: read at set-up, written a few
  // seconds after a change.
  io.IniFilename = "imgui.ini";
  io.BackendRendererName = "orvolith-gl";
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
  OverlayPlatform_Init();
  s_overlay.initialised = true;
}

void RecordFrame() {
  const int64_t now = Timing_GetMicroseconds();
  s_overlay.frames[s_overlay.frameNext] = float(now - s_overlay.frameStart);
  s_overlay.frameNext = (s_overlay.frameNext + 1) % kOverlayFrameHistory;
  if (s_overlay.frameCount < kOverlayFrameHistory) ++s_overlay.frameCount;
}

void MenuBar() {
  if (!ImGui::BeginMainMenuBar()) return;
  if (ImGui::BeginMenu("Windows")) {
    bool frameTime = (g_DebugOverlayFlags[0] & kOverlayWindowFrameTime) != 0;
    bool log = (g_DebugOverlayFlags[0] & kOverlayWindowLog) != 0;
    if (ImGui::MenuItem("Frame time", nullptr, &frameTime)) g_DebugOverlayFlags[0] ^= kOverlayWindowFrameTime;
    if (ImGui::MenuItem("Log", nullptr, &log)) g_DebugOverlayFlags[0] ^= kOverlayWindowLog;
    ImGui::EndMenu();
  }
  if (ImGui::MenuItem("Close overlay")) g_DebugOverlayFlags[0] &= ~kOverlayShown;
  ImGui::EndMainMenuBar();
}

// This frame's timing bars in the window's title bar, after the title (from
// the next multiple of 75 pixels), the chart's width spanning a fifteenth of a
// second, with white lines at the quarters. Drawn also when collapsed.
void TitleBarChart(const char* title) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  ImGui::PushClipRect(pos, ImVec2(pos.x + size.x, pos.y + size.y), false);
  const ImVec2 text = ImGui::CalcTextSize(title, nullptr, false, -1.0f);
  // The title follows the collapse arrow; the chart starts after both.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float titleEnd = text.x + ImGui::GetFontSize() + style.FramePadding.x * 2 + style.ItemInnerSpacing.x;
  const float x0 = pos.x + float((int(titleEnd) + 75) / 75 * 75);
  const int32_t width = int32_t(size.x - 75.0f - (x0 - pos.x));
  const float y0 = pos.y + style.FramePadding.y;
  const float height = float(int(text.y));
  const DebugTimingEntry* entries = DebugTiming_Entries();
  const int64_t start = DebugTiming_FrameStart();
  const auto at = [&](int64_t t) { return x0 + float(double(t - start) / kDebugTimingSpan * double(width)); };
  for (int32_t i = 1; i < DebugTiming_EntryCount(); ++i) {
    draw->AddRectFilled(ImVec2(at(entries[i].start), y0), ImVec2(at(entries[i].end), y0 + height), entries[i].colour);
  }
  for (int k = 0; k <= 4; ++k) {
    const float x = x0 + float(k * (width / 4));
    draw->AddLine(ImVec2(x, y0), ImVec2(x, y0 + height), 0xffffffffu, 1.0f);
  }
  ImGui::PopClipRect();
}

// Frame times as bars (one per frame, oldest left) against a 60 Hz budget line.
void FrameTimeWindow() {
  bool open = true;
  ImGui::SetNextWindowPos(ImVec2(10, 30), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(300, 160), ImGuiCond_FirstUseEver);
  const bool visible = ImGui::Begin("Frame time", &open);
  TitleBarChart("Frame time");
  if (visible) {
    float frames[kOverlayFrameHistory];
    const int32_t count = DebugOverlay_FrameTimes(frames, kOverlayFrameHistory);
    float worst = 0, sum = 0;
    for (int32_t i = 0; i < count; ++i) {
      worst = frames[i] > worst ? frames[i] : worst;
      sum += frames[i];
    }
    ImGui::Text("%.2f ms average, %.2f ms worst", count > 0 ? double(sum / float(count)) / 1000.0 : 0.0,
                double(worst) / 1000.0);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float height = avail.y > 20 ? avail.y : 20;
    const float scale = 33333.0f;  // the graph's top: two 60 Hz frames
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(origin, ImVec2(origin.x + avail.x, origin.y + height), IM_COL32(20, 20, 20, 255));
    const float barWidth = avail.x / float(kOverlayFrameHistory);
    for (int32_t i = 0; i < count; ++i) {
      const float h = (frames[i] > scale ? scale : frames[i]) / scale * height;
      const float x = origin.x + float(kOverlayFrameHistory - count + i) * barWidth;
      const ImU32 colour = frames[i] > 16667.0f ? IM_COL32(230, 60, 60, 255) : IM_COL32(60, 200, 90, 255);
      draw->AddRectFilled(ImVec2(x, origin.y + height - h), ImVec2(x + barWidth, origin.y + height), colour);
    }
    const float budget = origin.y + height - 16667.0f / scale * height;
    draw->AddLine(ImVec2(origin.x, budget), ImVec2(origin.x + avail.x, budget), IM_COL32(255, 255, 0, 255));
    ImGui::Dummy(ImVec2(avail.x, height));
  }
  ImGui::End();
  if (!open) g_DebugOverlayFlags[0] &= ~kOverlayWindowFrameTime;
}

void LogWindow() {
  bool open = true;
  ImGui::SetNextWindowPos(ImVec2(10, 200), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(400, 200), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Log", &open)) {
    if (ImGui::Button("Clear")) s_overlay.log.clear();
    ImGui::BeginChild("lines");
    for (const std::string& line : s_overlay.log) ImGui::TextUnformatted(line.c_str());
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
  }
  ImGui::End();
  if (!open) g_DebugOverlayFlags[0] &= ~kOverlayWindowLog;
}

void OpenImGuiFrame() {
  if (!Shown()) return;
  Init();
  if (s_overlay.inFrame) return;
  if (OverlayFonts_ApplyQueued()) OverlayRenderer_DropFontTexture();
  OverlayPlatform_NewFrame();
  if (!OverlayRenderer_EnsureFontTexture()) return;
  ImGui::NewFrame();
  s_overlay.inFrame = true;
}

}  // namespace

void DebugOverlay_Install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  g_OverlayBeginFrameHook = DebugOverlay_BeginFrame;
  g_OverlayEndFrameHook = DebugOverlay_EndFrame;
  s_overlay.previousHook = g_ConsoleLogHook;
  g_ConsoleLogHook = LogHook;
  g_IOCharacterHook = DebugOverlay_AddInputCharacter;
}

void DebugOverlay_AddInputCharacter(uint32_t character) {
  if (s_overlay.initialised && character != 0) ImGui::GetIO().AddInputCharacter(character);
}

void DebugOverlay_BeginFrame() {
  // Bars opened before the device began its scene (the frame-rate wait)
  // belong to this frame: a begun frame keeps them.
  if (!DebugTiming_FrameBegun()) {
    s_overlay.frameStart = Timing_GetMicroseconds();
    DebugTiming_ResetFrame(s_overlay.frameStart);
  }
  OpenImGuiFrame();
}

void DebugOverlay_EndFrame() {
  if (!DebugTiming_FrameBegun()) DebugOverlay_BeginFrame();
  DebugTiming_EndFrame();
  RecordFrame();
  s_overlay.lastVertices = 0;
  if (!Shown()) return;
  OpenImGuiFrame();
  if (!s_overlay.inFrame) return;
  MenuBar();
  if ((g_DebugOverlayFlags[0] & kOverlayWindowFrameTime) != 0) FrameTimeWindow();
  if ((g_DebugOverlayFlags[0] & kOverlayWindowLog) != 0) LogWindow();
  ImGui::GetStyle().Alpha = g_DebugOverlayAlpha > 0.2f ? g_DebugOverlayAlpha : 0.2f;
  ImGui::Render();
  s_overlay.inFrame = false;
  s_overlay.lastVertices = OverlayRenderer_Draw(ImGui::GetDrawData());
}

bool DebugOverlay_IsMouseOver() { return s_overlay.initialised && Shown() && ImGui::GetIO().WantCaptureMouse; }
bool DebugOverlay_IsKeyboardUsed() { return s_overlay.initialised && Shown() && ImGui::GetIO().WantCaptureKeyboard; }

int32_t DebugOverlay_FrameTimes(float* out, int32_t capacity) {
  const int32_t count = s_overlay.frameCount < capacity ? s_overlay.frameCount : capacity;
  const int32_t first = (s_overlay.frameNext - s_overlay.frameCount + kOverlayFrameHistory) % kOverlayFrameHistory;
  for (int32_t i = 0; i < count; ++i)
    out[i] = s_overlay.frames[(first + s_overlay.frameCount - count + i) % kOverlayFrameHistory];
  return count;
}

bool DebugOverlay_IsInitialised() { return s_overlay.initialised; }
int32_t DebugOverlay_LogLineCount() { return int32_t(s_overlay.log.size()); }
int32_t DebugOverlay_LastVertexCount() { return s_overlay.lastVertices; }
