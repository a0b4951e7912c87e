// The "FlexPanel" window: a workbench for the flex-panel layout of UI layers.
// The left column edits a JSON description of a flex-panel tree, the right
// draws the laid-out tree as coloured rectangles; every edit reads the JSON
// into the window's own node through the flexpanel import, and a status line
// shows "ok" or the first error.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/debug/overlay/debug_window.h"

namespace flex {
class Node;
}

class KwFlexPanelView : public KwDebugWindowBase {
 public:
  KwFlexPanelView();
  ~KwFlexPanelView();
  void Draw() override;
  // Reads the source into the root node (made on the first parse).
  void Parse();

  char* source;               // the JSON text being edited (memory-manager buffer)
  int64_t sourceSize = 16384;
  flex::Node* root = nullptr;
  const char* error = nullptr;  // null shows "ok"
  bool needsParse = true;
  // What the last draw showed: nodes drawn and the scale of the preview.
  int32_t drawnNodes = 0;
  float drawnScale = 1.0f;

 private:
  std::string errorText_;
};

// The default description the window starts with.
extern const char* const kFlexPanelDefaultSource;
