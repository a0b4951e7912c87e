/*
 * Carries a window's open and collapsed states between the window object, ImGui and the shared
 * settings words, masking out kOverlayShown so that no window can change whether the whole overlay
 * shows.
 */
#include "runtime/debug/overlay/debug_window.h"

#include <imgui.h>

#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/platform/engine_string.h"

KwDebugWindowBase::KwDebugWindowBase(const char* windowName, uint32_t windowBit)
    : name(EngineString_Dup(windowName, __FILE__, __LINE__)), bit(windowBit) {}

KwDebugWindowBase::~KwDebugWindowBase() { EngineString_Free(name); }

void KwDebugWindowBase::ReadOpenFlag() {
  // A window with bit 0 has no flag, so open keeps its current value.
  if (bit != 0) open = (bit & OverlayFlags & ~kOverlayShown) != 0;
}

void KwDebugWindowBase::PrepareWindow() {
  // ImGuiCond_Always makes the settings word win over the state ImGui remembers.
  ImGui::SetNextWindowCollapsed((bit & OverlayCollapsedFlags & ~kOverlayShown) != 0, ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(OverlayAlpha);
}

void KwDebugWindowBase::StoreCollapsedFlag() {
  const uint32_t windowBit = bit & ~kOverlayShown;
  if (ImGui::IsWindowCollapsed()) {
    OverlayCollapsedFlags |= windowBit;
  } else {
    OverlayCollapsedFlags &= ~windowBit;
  }
}

void KwDebugWindowBase::StoreOpenFlag() {
  if (bit == 0) return;
  const uint32_t windowBit = bit & ~kOverlayShown;
  if (open) {
    OverlayFlags |= windowBit;
  } else {
    OverlayFlags &= ~windowBit;
  }
}
