// Sections: set-up; the frame; input.
#include "runtime/debug/overlay/debug_overlay.h"

#include <imgui.h>

#include <cstring>

#include "runtime/debug/debug_console_hook.h"
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/overlay/debug_timing.h"
#include "runtime/debug/overlay/debug_window.h"
#include "runtime/debug/overlay/overlay_fonts.h"
#include "runtime/debug/overlay/overlay_platform.h"
#include "runtime/debug/overlay/overlay_renderer.h"
#include "runtime/debug/overlay/plot/overlay_plot.h"
#include "runtime/debug/overlay/windows/flexpanel_window.h"
#include "runtime/debug/overlay/windows/fps_window.h"
#include "runtime/debug/overlay/windows/log_window.h"
#include "runtime/debug/overlay/windows/memory_window.h"
#include "runtime/debug/overlay/windows/overlay_windows.h"
#include "runtime/debug/overlay/windows/texture_windows.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/console.h"
#include "runtime/platform/timing.h"
#include "runtime/run/frame.h"

namespace {

struct OverlayState {
  bool initialised = false;  // the ImGui context exists
  // Goes no higher than 1: BeginFrame returns early while it is set, and Draw puts it back to 0
  // after rendering.
  int32_t inFrame = 0;       // an ImGui frame is open
  KwDebugWindowBase* windows = nullptr;
  int32_t lastVertices = 0;
};
OverlayState s_overlay;

// ---- set-up ------------------------------------------------------------------------------

void Init() {
  // The context must exist before the plot context, style and back ends are set up, since those
  // work on the current ImGui context. A second call does nothing, so the log listener is hooked
  // up once.
  if (s_overlay.initialised) return;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext(nullptr);
  OverlayPlot::CreateContext();
  ImGui::StyleColorsDark(nullptr);
  OverlayPlatform_Init();
  ImGui_ImplKwGfx_Init();
  s_overlay.initialised = true;
  // ImGui 1.86 has no docking; gamepad navigation is all there is to turn on.
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
  // The console's text reaches the log window, and whoever listened before.
  DebugConsole_Listen(KwLogWindow_AppendText);
  // The layout (positions, sizes, collapsed states) stays ImGui's own
  // "imgui.ini" in the working directory.
}

// The eight windows in their fixed order: the menu's, the drawing's and the
// settings words'.
void CreateWindows() {
  KwDebugWindowBase* const windows[] = {
      new KwFPSWindow(),        new KwLogWindow(),        KwAudioWindow_Create(),    new KwMemoryView(),
      new KwTextureGroupView(), new KwTextureView(),      new KwFlexPanelView(),     KwDebugViewControl_Create(),
  };
  // Links each window to its successor. With eight windows the loop makes seven links, and the
  // last window keeps the null next that ends every walk of the list.
  for (size_t i = 0; i + 1 < std::size(windows); ++i) windows[i]->next = windows[i + 1];
  s_overlay.windows = windows[0];
}

bool Shown() { return (OverlayFlags & kOverlayShown) != 0; }

// ---- the frame ---------------------------------------------------------------------------

void Draw() {
  ImGui::GetIO().DisplayFramebufferScale = ImVec2(OverlayScale, OverlayScale);
  // Flags are read before the menu bar runs, because the menu items toggle open directly. Reading
  // them later would undo a click made in this frame.
  for (KwDebugWindowBase* w = s_overlay.windows; w != nullptr; w = w->next) w->ReadOpenFlag();
  if (ImGui::BeginMainMenuBar()) {
    DebugOverlay_MenuBar();
    ImGui::EndMainMenuBar();
  }
  for (KwDebugWindowBase* w = s_overlay.windows; w != nullptr; w = w->next) {
    // Tested after the menu, so a window ticked there is drawn in this same frame and one unticked
    // there is already skipped.
    if (!w->open) continue;
    w->PrepareWindow();
    w->Draw();
    w->Refresh();
  }
  ImGui::Render();
  ImGui_ImplKwGfx_RenderDrawData(ImGui::GetDrawData());
  s_overlay.lastVertices = OverlayRenderer_LastVertexCount();
  // Lets the next BeginFrame open a new ImGui frame, now that Render has closed this one.
  s_overlay.inFrame = 0;
  // Closed windows are included, so that unticking one in the menu clears its bit; otherwise the
  // next ReadOpenFlag would open it again.
  for (KwDebugWindowBase* w = s_overlay.windows; w != nullptr; w = w->next) w->StoreOpenFlag();
}

}  // namespace

void DebugOverlay_Install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  g_OverlayBeginFrameHook = DebugOverlay_BeginFrame;
  g_OverlayEndFrameHook = DebugOverlay_EndFrame;
  g_IOCharacterHook = DebugOverlay_AddInputCharacter;
}

void DebugOverlay_BeginFrame() {
  DebugTiming_ResetFrame(Timing_GetMicroseconds());
  TextureSwapCount = 0;
  VertexBatchCount = 0;
  // An empty window list marks the first frame. The context is made before the windows.
  if (s_overlay.windows == nullptr) {
    Init();
    CreateWindows();
  }
  // A frame left open by a hidden overlay is carried on: timing and counters have restarted above,
  // but a second NewFrame without a Render or EndFrame between would break ImGui's call order.
  if (!s_overlay.initialised || s_overlay.inFrame != 0) return;
  // Fonts are merged before NewFrame, since ImGui locks the atlas while a frame is open. Dropping
  // the old texture makes the null test below build a new one.
  if (OverlayFonts_ApplyQueued()) ImGui_ImplKwGfx_DestroyFontsTexture();
  OverlayPlatform_NewFrame();
  if (ImGui_ImplKwGfx_FontTexture() == nullptr) ImGui_ImplKwGfx_CreateFontsTexture();
  ImGui::NewFrame();
  ++s_overlay.inFrame;
}

void DebugOverlay_EndFrame() {
  // Guarantees a "Total" entry for this end of frame even when no scene begin or timing bar
  // started one.
  if (!DebugTiming_FrameBegun()) DebugOverlay_BeginFrame();
  DebugTiming_CloseFrame();
  ++OverlayFrameCount;
  // Stays 0 unless Draw runs below and stores the renderer's count.
  s_overlay.lastVertices = 0;
  // While drawing is off the ImGui frame stays open for the next drawn frame.
  if (s_overlay.initialised && s_overlay.inFrame != 0 && Shown() && g_DrawEventsEnabled) Draw();
  const DebugTimingEntry& total = DebugTiming_Entries()[0];
  // A "Total" of 20000 microseconds gives 1000000 / 20000 = 50 frames a second. When its end is
  // still 0 or equals its start, the previous rate is kept, which also avoids dividing by zero.
  if (total.end > total.start) OverlayFrameRate = float(1000000.0 / double(total.end - total.start));
  // Comes last because DebugTiming_Begin starts a whole new frame when the mark is clear; a bar
  // opened while the windows draw must still join this one.
  DebugTiming_MarkEnded();
}

void DebugOverlay_AddInputCharacter(uint32_t character) {
  if (s_overlay.initialised) ImGui::GetIO().AddInputCharacter(character);
}

// The initialised test goes first, as GetIO needs an existing context.
bool DebugOverlay_IsMouseOver() { return s_overlay.initialised && Shown() && ImGui::GetIO().WantCaptureMouse; }
bool DebugOverlay_IsKeyboardUsed() { return s_overlay.initialised && Shown() && ImGui::GetIO().WantCaptureKeyboard; }

bool DebugOverlay_IsInitialised() { return s_overlay.initialised; }
KwDebugWindowBase* DebugOverlay_Windows() { return s_overlay.windows; }

// Matches the exact name, case included; a null or unknown name gives null.
KwDebugWindowBase* DebugOverlay_FindWindow(const char* name) {
  for (KwDebugWindowBase* w = s_overlay.windows; w != nullptr; w = w->next)
    if (name != nullptr && std::strcmp(w->name, name) == 0) return w;
  return nullptr;
}

int32_t DebugOverlay_LastVertexCount() { return s_overlay.lastVertices; }
