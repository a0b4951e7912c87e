// Native dialogs drawn with Xlib in the dialog window beside the game window:
// the runtime error dialog, a message box, a yes/no question, a login form and a
// one-line text input. One dialog is shown at a time; showing another replaces
// it. A modal dialog pumps the window's events until it closes; a non-modal one
// is served by the main loop (its events through the X event pump, its caret
// and redrawing through Dialog_ProcessOnce). Closing calls the callback with the
// result of the button pressed (0 when the window is closed). Without the dialog
// window, or without a usable font, dialogs are disabled: the show operations
// return at once without calling the callback. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

using DialogCallback = void (*)(void* user, int32_t result);

// Whether dialogs can be shown (the dialog object exists with its font).
bool Dialog_Exists();

// The runtime error dialog "Code Error...": "Abort" (result 1) and, when asked,
// "Ignore" (result 0); modal. 1 when Abort closed it or Ignore was not offered.
int32_t Dialog_ShowError(const char* text, bool withIgnore);
// A message box with "OK" (result 1).
void Dialog_ShowMessage(const char* caption, const char* text, DialogCallback callback, void* user, bool modal);
// A question with "YES" (1) and "NO" (0).
void Dialog_ShowQuestion(const char* caption, const char* text, DialogCallback callback, void* user, bool modal);
// A login form titled "Login": two fields editing the caller's buffers in place
// (the second shows "*"), "OK" (1) and "Cancel" (0); never modal.
void Dialog_ShowLogin(char* userName, size_t userCapacity, char* password, size_t passwordCapacity,
                      DialogCallback callback, void* user);
// A prompt and one field editing the caller's buffer in place, "OK" (1) and
// "Cancel" (0).
void Dialog_ShowInput(const char* caption, const char* prompt, char* text, size_t capacity, DialogCallback callback,
                      void* user, bool modal);

// A modal message box titled with the window's caption (ShowMessage).
void Dialog_ShowMessage(const char* text);

// The error form: the text and allow-ignore flag that Code_ErrorDialog fills.
struct ErrorForm {
  const char* text;
  bool allowIgnore;
};
// Shows the error form in the error dialog and waits until it closes; 1 when
// Abort closed it or Ignore was not offered, else 0.
int32_t ErrorForm_Show(const ErrorForm* form);

union _XEvent;
// The dialog object of the dialog window (made and freed with the window).
void Dialog_CreateObject();
void Dialog_DestroyObject();
// An event for the dialog window, handed over by the X event pump.
void Dialog_HandleEvent(_XEvent* event);
// Whether a dialog is shown; an open one blinks its caret and redraws what
// changed once per call of Dialog_ProcessOnce.
bool Dialog_IsOpen();
void Dialog_ProcessOnce();
// The dialog shown now closes with this result (its callback runs).
void Dialog_Close(int32_t result);
