// The interface every built-in overlay window implements. Each window has a
// bit in the overlay's settings words: OverlayFlags says whether it is open,
// OverlayCollapsedFlags whether it is collapsed. Both are applied to the window
// every frame and read back from it, so the words always mirror the windows
// and a script or switch that changes a word changes the window on the next
// frame. Windows are made on the first overlay frame and live until exit.
#pragma once

#include <cstdint>

class KwDebugWindowBase {
 public:
  KwDebugWindowBase(const char* name, uint32_t bit);
  KwDebugWindowBase(const KwDebugWindowBase&) = delete;
  KwDebugWindowBase& operator=(const KwDebugWindowBase&) = delete;

  // open = the window's bit in OverlayFlags (bit 30 aside).
  virtual void ReadOpenFlag();
  // The collapsed state from OverlayCollapsedFlags and the overlay's alpha for
  // the next ImGui window.
  virtual void PrepareWindow();
  // The window's content.
  virtual void Draw() = 0;
  // After Draw; nothing in any window.
  virtual void Refresh() {}
  // Called by Draw while its ImGui window is current: the window's collapsed
  // state into OverlayCollapsedFlags.
  virtual void StoreCollapsedFlag();
  // open back into OverlayFlags.
  virtual void StoreOpenFlag();

  KwDebugWindowBase* next = nullptr;
  char* name;  // memory-manager string
  bool open = false;
  uint32_t bit;

 protected:
  // The overlay never destroys its windows (they live until the process
  // ends); a window made on its own frees what it holds.
  ~KwDebugWindowBase();
};
