#include "runtime/platform/window_stub.h"

// Stubs until the X11 window lands: there is no display, no window, no clipboard
// and no open dialog, so every pass sees no events.
bool Window_ProcessEvents() { return false; }
void Window_Destroy() {}
void Window_GetSize(int* width, int* height) {
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = 0;
}
bool Window_IsDoubleBuffered() { return false; }
void Window_SwapBuffers() {}
void Display_UpdateMonitors() {}
bool Clipboard_AtomsExist() { return false; }
void Clipboard_RequestText() {}
bool Dialog_IsOpen() { return false; }
void Dialog_ProcessOnce() {}
