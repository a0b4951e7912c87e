// The native dialog: its object, the five layouts, showing and closing, and the
// window's events (keys into the focused field, clicks on fields and buttons,
// hovering, focus, exposure, the window manager's close).
#include "runtime/platform/dialog.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstring>

#include "runtime/platform/console.h"
#include "runtime/platform/dialog_object.h"
#include "runtime/platform/window.h"
#include "runtime/platform/views.h"
#include "runtime/platform/x11_events.h"

namespace {

// One window serves all the dialogs, so their state lives in this single object and laying out a
// new dialog replaces the controls of the last.
DialogObject s_dialog;

constexpr int32_t kErrorWidth = 800, kErrorHeight = 640;
constexpr int32_t kBoxWidth = 480, kBoxHeight = 240;
constexpr int32_t kButtonWidth = 100, kButtonHeight = 40;
constexpr int32_t kFieldHeight = 30;
constexpr uint32_t kBackground = 0xE0E0E0;

// False before creation, after destruction and when no font could be loaded; the functions that
// show a dialog then return without opening one.
bool Ready() { return s_dialog.display != nullptr && s_dialog.font != nullptr; }

// Equal minimum and maximum sizes ask the window manager not to let the user resize the window.
void FixSize(int32_t width, int32_t height) {
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  hints->flags = PMinSize | PMaxSize;
  hints->min_width = hints->max_width = width;
  hints->min_height = hints->max_height = height;
  XSetWMNormalHints(s_dialog.display, s_dialog.window, hints);
  XFree(hints);
}

// New size (only when it changes) and no controls.
void Resize(int32_t width, int32_t height) {
  DialogObject& d = s_dialog;
  if (width != d.width || height != d.height) {
    d.width = width;
    d.height = height;
    FixSize(width, height);
    XResizeWindow(d.display, d.window, unsigned(width), unsigned(height));
  }
  // Old controls hold pointers to callers' text, so they are wiped before a new layout. Resetting
  // focusedField to -1 lets the next AddField give its field the focus.
  for (DialogControl& c : d.controls) c = DialogControl{};
  d.count = 0;
  d.focusedField = -1;
  d.caret = 0;
  d.caretShown = false;
  d.caretCountdown = kDialogCaretPasses;
}

// Returns a cleared slot in the dialog's fixed array, or null when the array is full; the callers
// then leave the control out.
DialogControl* Add(int32_t kind) {
  DialogObject& d = s_dialog;
  if (d.count >= kDialogMaxControls) return nullptr;
  DialogControl* c = &d.controls[d.count++];
  *c = DialogControl{};
  c->kind = kind;
  return c;
}

// A 100 x 40 button with its top-left corner at (x, y).
void AddButton(int32_t x, int32_t y, const char* text, int32_t result) {
  if (DialogControl* c = Add(kDialogButton)) {
    c->x = x;
    c->y = y;
    c->width = kButtonWidth;
    c->height = kButtonHeight;
    c->text = text;
    c->result = result;
  }
}

// A field reaching to 20 pixels from the right edge; the first one takes the
// focus with the caret after its text.
void AddField(int32_t x, int32_t y, char* text, size_t capacity, bool password) {
  DialogObject& d = s_dialog;
  DialogControl* c = Add(kDialogField);
  if (c == nullptr) return;
  c->x = x;
  c->y = y;
  // A login field at x = 110 in the 480-wide box gets 480 - 110 - 20 = 350 pixels.
  c->width = d.width - x - 20;
  c->height = kFieldHeight;
  c->field = text;
  c->capacity = capacity;
  c->password = password;
  // Forces a terminator into the caller's buffer, so the strlen calls here and in OnKey stay
  // inside it.
  if (text != nullptr && capacity > 0) text[capacity - 1] = '\0';
  if (d.focusedField < 0) {
    d.focusedField = d.count - 1;
    c->focused = d.hasFocus;
    d.caret = text != nullptr ? int32_t(std::strlen(text)) : 0;
    const int32_t visible = Dialog_VisibleChars(*c);
    // Scrolls so that the end of the text shows: a caret at 50 with room for 40 characters gives a
    // scroll of 10.
    c->scroll = d.caret > visible ? d.caret - visible : 0;
  }
}

void AddLabel(int32_t x, int32_t y, const char* text, bool centred) {
  if (DialogControl* c = Add(kDialogLabel)) {
    c->x = x;
    c->y = y;
    c->text = text != nullptr ? text : "";
    c->centred = centred;
  }
}

// A modal dialog that the event loop leaves open (the game ended or aborted)
// closes with `leftOpen`.
void Present() {
  DialogObject& d = s_dialog;
  Xutf8SetWMProperties(d.display, d.window, d.title.c_str(), d.title.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
  XClearWindow(d.display, d.window);
  XMapRaised(d.display, d.window);
  Dialog_Draw(d, true);
  // Xlib queues requests, so without a flush the dialog might not appear until later traffic.
  XFlush(d.display);
}

// Callback and user must be stored before events run, because Dialog_Close reads them. A modal
// call stays in the event loop; a non-modal one returns with the dialog open, and later events
// close it.
void Show(const char* title, DialogCallback callback, void* user, bool modal, int32_t leftOpen = 0) {
  DialogObject& d = s_dialog;
  d.callback = callback;
  d.user = user;
  d.active = true;
  d.title = title != nullptr ? title : "";
  Present();
  if (!modal) return;
  Window_ProcessEvents();
  // Still open after the loop means that no button was chosen, so the callback gets leftOpen
  // instead.
  if (d.active) Dialog_Close(leftOpen);
}

// A modal dialog shown over an open one (an error over a question that waits
// for its answer): the open one comes back as it was once the modal one closes.
class ModalOver {
 public:
  // Must be constructed before Resize, which wipes the controls this copy is meant to keep. The
  // copy includes the callback and its user pointer, so the covered dialog can still deliver its
  // answer.
  explicit ModalOver(bool modal) : m_stacked(modal && s_dialog.active) {
    if (m_stacked) m_under = s_dialog;
  }
  ~ModalOver() {
    // If the dialog object was destroyed while the modal one ran, the saved font and graphics
    // context are gone, so nothing is put back.
    if (!m_stacked || !Ready()) return;
    const int32_t width = m_under.width, height = m_under.height;
    s_dialog = m_under;
    // An error box is 800 x 640 and a question 480 x 240, so the hints and the window both return
    // to the saved size.
    FixSize(width, height);
    XResizeWindow(s_dialog.display, s_dialog.window, unsigned(width), unsigned(height));
    for (int32_t i = 0; i < s_dialog.count; ++i) s_dialog.controls[i].dirty = true;
    Present();
  }
  ModalOver(const ModalOver&) = delete;
  ModalOver& operator=(const ModalOver&) = delete;

 private:
  bool m_stacked;
  DialogObject m_under;
};

// The control under a point, or -1.
int32_t ControlAt(int32_t x, int32_t y, int32_t kind) {
  const DialogObject& d = s_dialog;
  for (int32_t i = 0; i < d.count; ++i) {
    const DialogControl& c = d.controls[i];
    // Right and bottom edges are exclusive: the "OK" button of a message at x = 190, 100 wide,
    // covers 190 to 289. The first match wins.
    if (c.kind == kind && x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height) return i;
  }
  return -1;
}

void ScrollToCaret(DialogControl& field) {
  const int32_t visible = Dialog_VisibleChars(field);
  field.scroll = s_dialog.caret > visible ? s_dialog.caret - visible : 0;
}

// Edits happen only at the end of the text, so the caret position is always the text's length
// after a key.
void OnKey(XKeyEvent* key) {
  DialogObject& d = s_dialog;
  if (d.focusedField < 0) return;
  DialogControl& field = d.controls[d.focusedField];
  if (field.field == nullptr || field.capacity == 0) return;
  char text[11] = {};
  KeySym keysym = 0;
  const int n = XLookupString(key, text, 10, &keysym, nullptr);
  const size_t length = std::strlen(field.field);
  // The second range is X's keypad block. The n > 0 test below drops keys that yield no text.
  const bool printable = (keysym >= 32 && keysym <= 126) || (keysym >= 0xFF80 && keysym <= 0xFFB9);
  if (printable && n > 0) {
    const size_t after = length + size_t(n);
    // The second test is strict to leave a byte for the terminator: a capacity of 16 takes 15
    // characters. A key that does not fit changes nothing.
    if (after <= kDialogFieldMaxChars && after < field.capacity) {
      std::memcpy(field.field + length, text, size_t(n));
      field.field[after] = '\0';
    }
  } else if ((keysym == XK_BackSpace || keysym == XK_Delete) && length > 0) {
    field.field[length - 1] = '\0';
  } else {
    return;
  }
  // The caret is hidden while d.caret still names its old place; moving it first would leave the
  // old mark on screen.
  Dialog_DrawCaret(d, false);
  d.caret = int32_t(std::strlen(field.field));
  ScrollToCaret(field);
  field.dirty = true;
  Dialog_Draw(d, false);
}

void OnButtonPress(int32_t x, int32_t y) {
  DialogObject& d = s_dialog;
  const int32_t f = ControlAt(x, y, kDialogField);
  // A click in the field that already has the focus changes nothing. On a change the caret is
  // hidden before focusedField moves, for the same reason as in OnKey.
  if (f >= 0 && f != d.focusedField) {
    if (d.focusedField >= 0) {
      Dialog_DrawCaret(d, false);
      DialogControl& old = d.controls[d.focusedField];
      old.focused = false;
      old.dirty = true;
    }
    d.focusedField = f;
    DialogControl& field = d.controls[f];
    field.focused = d.hasFocus;
    field.dirty = true;
    d.caret = field.field != nullptr ? int32_t(std::strlen(field.field)) : 0;
    ScrollToCaret(field);
  }
  // A press only arms the button; the release over it closes the dialog.
  const int32_t b = ControlAt(x, y, kDialogButton);
  if (b >= 0) {
    d.controls[b].pressed = true;
    d.controls[b].dirty = true;
  }
  Dialog_Draw(d, false);
}

void OnButtonRelease(int32_t x, int32_t y) {
  DialogObject& d = s_dialog;
  const int32_t b = ControlAt(x, y, kDialogButton);
  // OnMotion disarms a button that the pointer leaves, so dragging off it and letting go elsewhere
  // cancels the click.
  if (b < 0 || !d.controls[b].pressed) return;
  d.controls[b].pressed = false;
  d.controls[b].dirty = true;
  // Keep this last: the callback it runs may open another dialog, which rebuilds the controls
  // array.
  Dialog_Close(d.controls[b].result);
}

void OnMotion(int32_t x, int32_t y) {
  DialogObject& d = s_dialog;
  const int32_t over = ControlAt(x, y, kDialogButton);
  for (int32_t i = 0; i < d.count; ++i) {
    DialogControl& c = d.controls[i];
    if (c.kind != kDialogButton) continue;
    const bool hovered = i == over;
    // Only buttons whose state changes are marked, so plain pointer movement does not mark the
    // whole box for redrawing.
    if (c.hovered != hovered) c.dirty = true;
    c.hovered = hovered;
    // A button the pointer leaves while pressed is let go.
    if (!hovered && c.pressed) {
      c.pressed = false;
      c.dirty = true;
    }
  }
  Dialog_Draw(d, false);
}

void OnFocus(bool in) {
  DialogObject& d = s_dialog;
  // Recorded even with no dialog open, so the next one knows whether its first field starts
  // focused.
  d.hasFocus = in;
  if (d.focusedField >= 0) {
    d.controls[d.focusedField].focused = in;
    d.controls[d.focusedField].dirty = true;
  }
  Dialog_ProcessOnce();
}

}  // namespace

DialogObject& Dialog_Object() { return s_dialog; }

bool Dialog_Exists() { return Ready(); }

void Dialog_CreateObject() {
  DialogObject& d = s_dialog;
  // Frees the font and graphics context of an earlier creation, so this may be called again.
  Dialog_DestroyObject();
  if (g_Window.display == nullptr || g_Window.dialogWindow == 0) return;
  d.display = g_Window.display;
  d.window = g_Window.dialogWindow;
  d.font = XLoadQueryFont(d.display, "9x15");
  if (d.font == nullptr) d.font = XLoadQueryFont(d.display, "fixed");
  if (d.font == nullptr) {
    g_Console->Output("Failed to load debug font: dialogs disabled\n");
    // Clearing the display makes Ready false, which turns the dialogs off.
    d.display = nullptr;
    d.window = 0;
    return;
  }
  d.width = kBoxWidth;
  d.height = kBoxHeight;
  FixSize(d.width, d.height);
  XSetWindowBackground(d.display, d.window, Dialog_Pixel(kBackground));
  XGCValues values{};
  values.font = d.font->fid;
  values.foreground = BlackPixel(d.display, DefaultScreen(d.display));
  values.fill_style = FillSolid;
  d.gc = XCreateGC(d.display, d.window, GCFont | GCForeground | GCFillStyle, &values);
  XClearWindow(d.display, d.window);
  d.active = false;
  d.focusedField = -1;
}

void Dialog_DestroyObject() {
  DialogObject& d = s_dialog;
  if (d.display != nullptr) {
    // The window is not destroyed here, since it was taken from g_Window.
    if (d.gc != nullptr) XFreeGC(d.display, d.gc);
    if (d.font != nullptr) XFreeFont(d.display, d.font);
  }
  d = DialogObject{};
}

bool Dialog_IsOpen() { return Ready() && s_dialog.active; }

void Dialog_Close(int32_t result) {
  DialogObject& d = s_dialog;
  // A second close does nothing, so the callback runs at most once per showing.
  if (!d.active) return;
  d.active = false;
  XUnmapWindow(d.display, d.window);
  XFlush(d.display);
  // Taken out and cleared before the call, because the callback may show another dialog in this
  // same object; clearing afterwards would wipe the new dialog's callback.
  const DialogCallback callback = d.callback;
  void* user = d.user;
  d.callback = nullptr;
  d.user = nullptr;
  if (callback != nullptr) callback(user, result);
}

void Dialog_ProcessOnce() {
  DialogObject& d = s_dialog;
  if (!Dialog_IsOpen()) return;
  bool shown = d.caretShown;
  if (d.hasFocus && d.focusedField >= 0) {
    // The caret flips once per kDialogCaretPasses calls: a countdown of 3 runs 2, 1, 0 and flips
    // on the third. The blink rate therefore follows how often this is called.
    if (--d.caretCountdown <= 0) {
      d.caretCountdown = kDialogCaretPasses;
      shown = !shown;
    }
  } else {
    shown = false;
  }
  if (shown != d.caretShown) Dialog_DrawCaret(d, shown);
  Dialog_Draw(d, false);
  XFlush(d.display);
}

void Dialog_HandleEvent(_XEvent* event) {
  if (!Ready() || event == nullptr) return;
  DialogObject& d = s_dialog;
  switch (event->type) {
    case KeyPress:
      if (d.active) OnKey(&event->xkey);
      break;
    case ButtonPress:
      if (d.active) OnButtonPress(event->xbutton.x, event->xbutton.y);
      break;
    case ButtonRelease:
      if (d.active) OnButtonRelease(event->xbutton.x, event->xbutton.y);
      break;
    case MotionNotify:
      if (d.active) OnMotion(event->xmotion.x, event->xmotion.y);
      break;
    case FocusIn:
    case FocusOut:
      OnFocus(event->type == FocusIn);
      break;
    case Expose:
      // X sends exposures in series and count tells how many follow, so only the last one
      // repaints. Clearing removes the caret too, hence the extra draw.
      if (event->xexpose.count == 0 && d.active) {
        XClearWindow(d.display, d.window);
        Dialog_Draw(d, true);
        if (d.caretShown) Dialog_DrawCaret(d, true);
      }
      break;
    case MapNotify:
      // X refuses the focus to a window that is not viewable, so this waits for the map event
      // instead of following XMapRaised.
      XSetInputFocus(d.display, d.window, RevertToParent, CurrentTime);
      break;
    case ClientMessage:
      if (g_Window.wmDeleteWindow != 0 && static_cast<Atom>(event->xclient.data.l[0]) == g_Window.wmDeleteWindow) {
        g_Console->Output("Dialog Window closed\n");
        // Closing by the window manager gives 0, the same result as "NO", "Cancel" or "Ignore".
        Dialog_Close(0);
      }
      break;
    default:
      break;
  }
}

// ---- the five dialogs ----

namespace {
int32_t s_errorResult = 1;
void KeepErrorResult(void*, int32_t result) { s_errorResult = result; }
}  // namespace

// Returns 1 for abort and 0 for ignore; with no dialog available it answers 1.
int32_t Dialog_ShowError(const char* text, bool withIgnore) {
  if (!Ready()) return 1;
  ModalOver over(true);
  Resize(kErrorWidth, kErrorHeight);
  // The label's first baseline sits one line below the top edge.
  AddLabel(20, 20 + s_dialog.font->ascent, text, false);
  AddButton(30, kErrorHeight - 50, "Abort", 1);
  if (withIgnore) AddButton(150, kErrorHeight - 50, "Ignore", 0);
  s_errorResult = 1;
  Show("Code Error...", KeepErrorResult, nullptr, true, 1);
  // Without an "Ignore" button, a window manager close would store 0, so the result is fixed at 1.
  return withIgnore ? s_errorResult : 1;
}

void Dialog_ShowMessage(const char* caption, const char* text, DialogCallback callback, void* user, bool modal) {
  if (!Ready()) return;
  ModalOver over(modal);
  Resize(kBoxWidth, kBoxHeight);
  AddLabel(20, 40, text, false);
  AddButton(kBoxWidth / 2 - 50, kBoxHeight - 50, "OK", 1);
  Show(caption, callback, user, modal);
}

void Dialog_ShowQuestion(const char* caption, const char* text, DialogCallback callback, void* user, bool modal) {
  if (!Ready()) return;
  ModalOver over(modal);
  Resize(kBoxWidth, kBoxHeight);
  AddLabel(20, 40, text, true);
  // 480 * 0.25 - 50 = 70 and 480 * 0.75 - 50 = 310, which centres the 100-wide buttons at 120 and
  // 360.
  AddButton(int32_t(kBoxWidth * 0.25) - 50, kBoxHeight - 60, "YES", 1);
  AddButton(int32_t(kBoxWidth * 0.75) - 50, kBoxHeight - 60, "NO", 0);
  Show(caption, callback, user, modal);
}

// Returns at once, and typing goes straight into both buffers, so they must outlive the call until
// the callback has run.
void Dialog_ShowLogin(char* userName, size_t userCapacity, char* password, size_t passwordCapacity,
                      DialogCallback callback, void* user) {
  if (!Ready()) return;
  Resize(kBoxWidth, kBoxHeight);
  AddLabel(20, 60, "Username", false);
  AddLabel(20, 100, "Password", false);
  // Added before the password field, so the user name starts with the focus.
  AddField(110, 40, userName, userCapacity, false);
  AddField(110, 80, password, passwordCapacity, true);
  AddButton(int32_t(kBoxWidth * 0.25) - 50, kBoxHeight - 60, "OK", 1);
  AddButton(int32_t(kBoxWidth * 0.75) - 50, kBoxHeight - 60, "Cancel", 0);
  Show("Login", callback, user, false);
}

// Typing edits text in place, so after "Cancel" the buffer still holds what was typed; only the
// callback's result tells the two buttons apart.
void Dialog_ShowInput(const char* caption, const char* prompt, char* text, size_t capacity, DialogCallback callback,
                      void* user, bool modal) {
  if (!Ready()) return;
  ModalOver over(modal);
  Resize(kBoxWidth, kBoxHeight);
  AddLabel(20, int32_t(kBoxHeight * 0.25), prompt, false);
  AddField(20, int32_t(kBoxHeight * 0.35), text, capacity, false);
  AddButton(int32_t(kBoxWidth * 0.25) - 50, kBoxHeight - 60, "OK", 1);
  AddButton(int32_t(kBoxWidth * 0.75) - 50, kBoxHeight - 60, "Cancel", 0);
  Show(caption, callback, user, modal);
}

void Dialog_ShowMessage(const char* text) { Dialog_ShowMessage(Window_GetCaption(), text, nullptr, nullptr, true); }

int32_t ErrorForm_Show(const ErrorForm* form) {
  // No form counts as abort, as when no dialog can be shown.
  if (form == nullptr) return 1;
  return Dialog_ShowError(form->text != nullptr ? form->text : "", form->allowIgnore);
}
