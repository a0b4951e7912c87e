// Native dialogs drawn with Xlib.
#pragma once

// Whether the native dialog object exists (it is created with the window).
bool Dialog_Exists();
// Shows a modal message dialog with one "OK" button under the window caption.
void Dialog_ShowMessage(const char* text);
