// Script-made debug views: a view is an overlay window, a section a collapsing
// group in it, and controls sit in sections. The overlay keeps its views in
// creation order with a current view (where new sections and controls go);
// each view keeps its sections with a current section. A section or control
// made with nothing current first makes a view "Default" (500 by 400, placed
// by ImGui) and a section "Default". Scripts hold views, sections and controls
// as pointer values; the operations that take one only compare it with what
// the lists hold, so a stale or made-up pointer answers false. Main thread.
#pragma once

#include <cstdint>

#include "runtime/debug/views/dbg_control.h"

class DBGSection;

class DBGView : public DBGControl {
 public:
  DBGView(const char* name, bool visible, int32_t x, int32_t y, int32_t width, int32_t height);
  ~DBGView() override;  // destroys its sections
  void Draw() override;

  bool visible;
  bool collapsed = false;
  int32_t x, y;  // first-use position; -1, -1: placed by ImGui
  int32_t width, height;
  DBGSection* firstSection = nullptr;
  DBGSection* lastSection = nullptr;
  DBGSection* currentSection = nullptr;
};

class DBGSection : public DBGControl {
 public:
  DBGSection(const char* name, bool open);
  ~DBGSection() override;  // destroys its controls
  void Draw() override;
  // The controls' values as pretty-printed JSON text (the Copy button), and
  // such text offered to every control (the Paste button); false when the text
  // is not a JSON object.
  char* CopyState() const;  // memory-manager string
  bool PasteState(const char* text);

  DBGControl* firstControl = nullptr;
  DBGControl* lastControl = nullptr;
  DBGView* view = nullptr;
  bool open;
};

DBGView* DebugView_Create(const char* name, bool visible, int32_t x, int32_t y, int32_t width, int32_t height);
DBGSection* DebugSection_Create(const char* name, bool open);
// Appends to the current section of the current view, making the defaults.
void DebugView_AddControl(DBGControl* control);
bool DebugView_Delete(DBGView* view);
bool DebugView_Exists(const DBGView* view);
bool DebugView_SetCurrent(DBGView* view);
bool DebugSection_Delete(DBGSection* section);
bool DebugSection_Exists(const DBGSection* section);
bool DebugSection_SetCurrent(DBGSection* section);
bool DebugControl_Delete(DBGControl* control);
bool DebugControl_Exists(const DBGControl* control);

DBGView* DebugView_First();
DBGView* DebugView_Current();
// Draws every view in list order (the "DebugView" window's content).
void DebugView_DrawAll();
