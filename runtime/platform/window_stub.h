// Window, display, clipboard and dialog entry points used by the main loop
// (stubs until the X11 window lands).
#pragma once

// Drains the X event queue; true when a configure event of the game window was
// seen (the monitors-changed mark of this pass).
bool Window_ProcessEvents();
void Window_Destroy();
// Size of the game window's client area.
void Window_GetSize(int* width, int* height);
// True when the GLX visual is double-buffered; Window_SwapBuffers swaps it.
bool Window_IsDoubleBuffered();
void Window_SwapBuffers();

void Display_UpdateMonitors();

// True once the clipboard atoms exist; Clipboard_RequestText asks the owner for text.
bool Clipboard_AtomsExist();
void Clipboard_RequestText();

// An open native dialog processes its events and draws itself once.
bool Dialog_IsOpen();
void Dialog_ProcessOnce();
