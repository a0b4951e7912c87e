// The one native dialog of the process, drawn with core Xlib in the dialog window
// that the game window's creation makes beside it: up to ten controls (buttons,
// text fields, labels) in the 9x15 font, a blinking caret in the focused field,
// and the callback that the closing button's result goes to. Shared by
// dialog.cpp (showing, events) and dialog_draw.cpp (drawing). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "runtime/platform/dialog.h"

enum DialogControlKind : int32_t { kDialogButton = 0, kDialogField = 1, kDialogLabel = 2 };

struct DialogControl {
  int32_t kind = kDialogLabel;
  int32_t x = 0, y = 0, width = 0, height = 0;  // a label: x and the first line's baseline
  std::string text;                              // label or button text
  char* field = nullptr;                         // a field's text: the caller's buffer
  size_t capacity = 0;                           // its size in bytes
  int32_t result = 0;
  int32_t scroll = 0;
  bool focused = false, hovered = false, pressed = false, dirty = true;
  bool password = false;
  bool centred = false;
};

constexpr int32_t kDialogMaxControls = 10;
constexpr int32_t kDialogCharWidth = 9;        // pixels per character cell of the layout
constexpr size_t kDialogFieldMaxChars = 1022;  // typing stops at this many characters
constexpr int32_t kDialogCaretPasses = 15;     // passes between caret toggles

struct DialogObject {
  _XDisplay* display = nullptr;  // null: dialogs disabled
  unsigned long window = 0;
  _XGC* gc = nullptr;
  XFontStruct* font = nullptr;
  DialogControl controls[kDialogMaxControls];
  int32_t count = 0;
  DialogCallback callback = nullptr;
  void* user = nullptr;
  int32_t focusedField = -1;
  int32_t caret = 0;
  bool caretShown = false;
  int32_t caretCountdown = kDialogCaretPasses;
  bool hasFocus = false;
  bool active = false;
  int32_t width = 0, height = 0;
  std::string title;
};

DialogObject& Dialog_Object();

// Drawing (dialog_draw.cpp). The pixel value of an 0xRRGGBB colour in the
// window's colour map.
unsigned long Dialog_Pixel(uint32_t rgb);
void Dialog_Draw(DialogObject& d, bool all);
void Dialog_DrawCaret(DialogObject& d, bool shown);
// Visible characters of a field of this width.
int32_t Dialog_VisibleChars(const DialogControl& field);
// The lines a label of this text breaks into, at most `limit` characters each:
// at a line break, else after the last blank, comma or full stop that fits, else
// at the limit.
std::vector<std::string> Dialog_WrapLines(const std::string& text, size_t limit);
