#include "runtime/platform/dialog.h"

// Stub until native dialogs land: no dialog object exists, so messages go to the console.
bool Dialog_Exists() { return false; }
void Dialog_ShowMessage(const char*) {}
// Stub until native dialogs land: the error form is not shown.
void ErrorForm_Show(const ErrorForm*) {}
// Stubs until native dialogs land: no dialog object is made, none is ever open.
void Dialog_CreateObject() {}
void Dialog_DestroyObject() {}
void Dialog_HandleEvent(_XEvent*) {}
bool Dialog_IsOpen() { return false; }
void Dialog_ProcessOnce() {}
