// The controls of script-made debug views: each is bound to a debug reference,
// reads the value through it every frame, draws an ImGui widget for it and
// writes the player's edits back through it. Labelled controls draw their
// label in the first of two columns and the widget in the second; full-width
// ones (same-line, button, text, separator) draw in one column. A section can
// copy its controls' values as JSON and paste them back (SaveState,
// LoadState). Button callbacks are queued for the run loop, never run while
// the overlay draws. Main thread only.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

struct DbgRef;
struct json_object;

class DBGControl {
 public:
  DBGControl(const char* label, int32_t fullWidth);
  virtual ~DBGControl();
  DBGControl(const DBGControl&) = delete;
  DBGControl& operator=(const DBGControl&) = delete;

  virtual void Draw() {}
  // Adds the control's value to the object under its reference's name.
  virtual void SaveState(json_object*) {}
  // A value under a name: stored when the name is the control's reference's.
  virtual void LoadState(const char*, json_object*) {}

  DBGControl* next = nullptr;  // links in the owning list
  DBGControl* prev = nullptr;
  int32_t fullWidth;
  int32_t id;   // the next number of one counter every control (views and sections too) advances
  char* label;  // memory-manager string
};

// A control whose one value travels as JSON under its reference's name.
class DBGValueControl : public DBGControl {
 public:
  DBGValueControl(const char* label, DbgRef* ref) : DBGControl(label, 0), ref(ref) {}
  void SaveState(json_object* object) override;
  void LoadState(const char* name, json_object* value) override;
  DbgRef* ref;
};

class DBGSlider : public DBGValueControl {
 public:
  DBGSlider(const char* label, DbgRef* ref, double min, double max, double step)
      : DBGValueControl(label, ref), min(min), max(max), step(step) {}
  void Draw() override;
  double min, max, step;
};

class DBGSliderInt : public DBGSlider {
 public:
  DBGSliderInt(const char* label, DbgRef* ref, int32_t min, int32_t max, int32_t step)
      : DBGSlider(label, ref, min, max, step) {}
  void Draw() override;
};

class DBGDropDown : public DBGValueControl {
 public:
  // From an item text: items name or name:number, separated by commas.
  DBGDropDown(const char* label, DbgRef* ref, const char* itemText);
  // From arrays: count labels and count values (copied).
  DBGDropDown(const char* label, DbgRef* ref, int32_t count, const char* const* labels, const RValue* values);
  ~DBGDropDown() override;
  void Draw() override;
  char* text = nullptr;   // the item text's copy, split in place into the names
  int32_t count = 0;
  const char** names = nullptr;
  int64_t* numbers = nullptr;  // values of an item text
  char** labels = nullptr;     // labels of arrays (copies)
  RValue* values = nullptr;    // values of arrays (copies)
};

class DBGWatch : public DBGControl {
 public:
  DBGWatch(const char* label, DbgRef* ref) : DBGControl(label, 0), ref(ref) {}
  void Draw() override;
  DbgRef* ref;
};

class DBGSameLine : public DBGControl {
 public:
  DBGSameLine() : DBGControl(nullptr, 1) {}
  void Draw() override;
};

class DBGButton : public DBGControl {
 public:
  DBGButton(const char* label, DbgRef* ref, int32_t width, int32_t height)
      : DBGControl(label, 1), ref(ref), width(width), height(height) {}
  void Draw() override;
  DbgRef* ref;
  int32_t width, height;
};

class DBGSprite : public DBGControl {
 public:
  DBGSprite(const char* label, DbgRef* sprite, DbgRef* frame, int32_t width, int32_t height, int32_t fullWidth = 0)
      : DBGControl(label, fullWidth), ref(sprite), frameRef(frame), width(width), height(height) {}
  void Draw() override;
  void SaveState(json_object* object) override;
  void LoadState(const char* name, json_object* value) override;
  DbgRef* ref;
  DbgRef* frameRef;
  int32_t width, height;
};

// Drawn in the one-column layout: it has no label column.
class DBGSpriteButton : public DBGSprite {
 public:
  DBGSpriteButton(DbgRef* callback, DbgRef* sprite, DbgRef* frame, int32_t width, int32_t height, int32_t x, int32_t y,
                  int32_t sourceWidth, int32_t sourceHeight, uint32_t background, uint32_t tint)
      : DBGSprite(nullptr, sprite, frame, width, height, 1), callback(callback), x(x), y(y), sourceWidth(sourceWidth),
        sourceHeight(sourceHeight), background(background), tint(tint) {}
  void Draw() override;
  DbgRef* callback;
  int32_t x, y, sourceWidth, sourceHeight;
  uint32_t background, tint;
};

class DBGTextInput : public DBGValueControl {
 public:
  DBGTextInput(const char* label, DbgRef* ref, const char* type);
  ~DBGTextInput() override;
  void Draw() override;
  char kind;  // 'i' integer, 'r' real, 's' string
  char* buffer;  // 1024 bytes
};

class DBGCheckBox : public DBGValueControl {
 public:
  DBGCheckBox(const char* label, DbgRef* ref) : DBGValueControl(label, ref) {}
  void Draw() override;
  bool checked = false;
};

class DBGColour : public DBGValueControl {
 public:
  DBGColour(const char* label, DbgRef* ref) : DBGValueControl(label, ref) {}
  void Draw() override;
};

class DBGText : public DBGControl {
 public:
  DBGText(const char* label, DbgRef* ref) : DBGControl(label, 1), ref(ref) {}
  void Draw() override;
  DbgRef* ref;  // null: the label is the text
};

class DBGTextSeparator : public DBGControl {
 public:
  DBGTextSeparator(const char* label, DbgRef* ref, int32_t alignment)
      : DBGControl(label, 1), ref(ref), alignment(alignment) {}
  void Draw() override;
  DbgRef* ref;
  int32_t alignment;  // 1 centre, 2 right, any other left
};

// One command line of the log window's history (the label).
class LogText : public DBGControl {
 public:
  explicit LogText(const char* line) : DBGControl(line, 0) {}
};

// The creators the dbg_* builtins call. Each returns null, and makes nothing,
// when a handle it needs is outside the reference table; otherwise the control
// goes to the current section of the current view (made as needed) and the
// overlay is shown with its "DebugView" window open. A null label takes the
// reference's name.
DBGControl* DebugControl_CreateSlider(const char* label, int32_t ref, double min, double max, double step);
DBGControl* DebugControl_CreateSliderInt(const char* label, int32_t ref, int32_t min, int32_t max, int32_t step);
DBGControl* DebugControl_CreateDropDown(const char* label, int32_t ref, const char* itemText);
DBGControl* DebugControl_CreateDropDownFromArrays(const char* label, int32_t ref, int32_t count,
                                                  const char* const* labels, const RValue* values);
DBGControl* DebugControl_CreateWatch(const char* label, int32_t ref);
DBGControl* DebugControl_CreateSameLine();
DBGControl* DebugControl_CreateButton(const char* label, int32_t ref, int32_t width, int32_t height);
DBGControl* DebugControl_CreateSprite(const char* label, int32_t sprite, int32_t frame, int32_t width, int32_t height);
DBGControl* DebugControl_CreateSpriteButton(const char* label, int32_t callback, int32_t sprite, int32_t frame,
                                            int32_t width, int32_t height, int32_t x, int32_t y, int32_t sourceWidth,
                                            int32_t sourceHeight, uint32_t background, uint32_t tint);
DBGControl* DebugControl_CreateTextInput(const char* label, int32_t ref, const char* type);
DBGControl* DebugControl_CreateCheckBox(const char* label, int32_t ref);
DBGControl* DebugControl_CreateColour(const char* label, int32_t ref);
// Without a reference (a handle outside the table) the label is the text.
DBGControl* DebugControl_CreateText(const char* label, int32_t ref);
DBGControl* DebugControl_CreateTextSeparator(const char* label, int32_t ref, int32_t alignment);
