// The overlay's main menu bar: the windows, the script-made views, the scale
// and transparency, and the version banner.
#include <imgui.h>

#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/overlay/debug_overlay.h"
#include "runtime/debug/overlay/debug_window.h"
#include "runtime/debug/views/dbg_view.h"
#include "runtime/platform/game_header.h"

namespace {

void WindowsMenu() {
  // EndMenu may be called only when BeginMenu returned true, hence the early return while the menu
  // is closed.
  if (!ImGui::BeginMenu("Debug")) return;
  // Each item toggles the window's open in place; StoreOpenFlag copies it to OverlayFlags at the
  // end of the overlay's Draw.
  for (KwDebugWindowBase* w = DebugOverlay_Windows(); w != nullptr; w = w->next)
    ImGui::MenuItem(w->name, nullptr, &w->open, true);
  ImGui::EndMenu();
}

void ViewsMenu() {
  if (!ImGui::BeginMenu("Views")) return;
  // The link has a more general type, so the cast relies on this list holding nothing but DBGView
  // objects.
  for (DBGView* v = DebugView_First(); v != nullptr; v = static_cast<DBGView*>(v->next))
    ImGui::MenuItem(v->label != nullptr ? v->label : "", nullptr, &v->visible, true);
  ImGui::EndMenu();
}

void SystemMenu() {
  if (!ImGui::BeginMenu("System")) return;
  if (ImGui::BeginMenu("Scale")) {
    static const struct {
      const char* label;
      float scale;
    } kScales[] = {{"x0.5", 0.5f}, {"x1", 1}, {"x2", 2}, {"x3", 3}, {"x4", 4}};
    for (const auto& s : kScales) {
      // Any scale up to 0.5 shows as x0.5.
      const bool selected = s.scale == 0.5f ? OverlayScale <= 0.5f : OverlayScale == s.scale;
      // A scale of 0.25 ticks x0.5, while 1.5 matches no row and ticks none. The display size
      // follows a new scale at the next OverlayPlatform_NewFrame.
      if (ImGui::MenuItem(s.label, nullptr, selected)) OverlayScale = s.scale;
    }
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("Alpha")) {
    static const struct {
      const char* label;
      float alpha;
    } kAlphas[] = {{"0.5", 0.5f}, {"0.8", 0.8f}, {"1.0", 1}};
    for (const auto& a : kAlphas) {
      const bool selected = a.alpha == 0.5f ? OverlayAlpha <= 0.5f : OverlayAlpha == a.alpha;
      // The menu runs before the windows are prepared, so a new alpha already applies to the
      // windows drawn in this frame.
      if (ImGui::MenuItem(a.label, nullptr, selected)) OverlayAlpha = a.alpha;
    }
    ImGui::EndMenu();
  }
  ImGui::EndMenu();
}

}  // namespace

void DebugOverlay_MenuBar() {
  WindowsMenu();
  ViewsMenu();
  SystemMenu();
  // The runner's version, and the game's when one is loaded, 400 pixels from the bar's end.
  ImGui::SameLine(ImGui::GetWindowWidth() - 400, -1);
  ImGui::Text("Corvantis v%d.%d.%d.%d", 2026, 0, 999, 32908);
  if (g_GameHeader.loaded) {
    // Offset 0 continues right after the runner's version instead of at a fixed column.
    ImGui::SameLine(0, -1);
    ImGui::Text(" - v%d.%d.%d.%d %s", g_Options.versionMajor, g_Options.versionMinor, g_Options.versionRevision,
                g_Options.versionBuild, g_GameHeader.projectName != nullptr ? g_GameHeader.projectName : "");
  }
}
