// Native dialogs drawn with Xlib.
#pragma once

// Whether the native dialog object exists (it is created with the window).
bool Dialog_Exists();
// Shows a modal message dialog with one "OK" button under the window caption.
void Dialog_ShowMessage(const char* text);

// The error form: the text and allow-ignore flag that Code_ErrorDialog fills.
struct ErrorForm {
  const char* text;
  bool allowIgnore;
};
// Shows the error form as a modal dialog titled "Code Error..." with the single
// button "Abort" (allow-ignore is always false) and waits until it closes.
void ErrorForm_Show(const ErrorForm* form);

union _XEvent;
// The dialog object of the hidden dialog window (made and freed with the window).
void Dialog_CreateObject();
void Dialog_DestroyObject();
// An event for the dialog window, handed over by the X event pump.
void Dialog_HandleEvent(_XEvent* event);
// Whether a dialog is open; an open one processes its events and draws itself once.
bool Dialog_IsOpen();
void Dialog_ProcessOnce();
