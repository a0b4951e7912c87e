// The "DebugView" window (KwDebugViewControl): draws every script-made view,
// each a window of its own; it has no ImGui window itself.
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/overlay/windows/overlay_windows.h"
#include "runtime/debug/views/dbg_view.h"

namespace {

class KwDebugViewControl : public KwDebugWindowBase {
 public:
  KwDebugViewControl() : KwDebugWindowBase("DebugView", kOverlayWindowDebugView) {}
  // The views set up their own windows: nothing is prepared for a window
  // this one does not open.
  void PrepareWindow() override {}
  void Draw() override { DebugView_DrawAll(); }
};

}  // namespace

KwDebugWindowBase* KwDebugViewControl_Create() { return new KwDebugViewControl(); }
