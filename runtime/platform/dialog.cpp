#include "runtime/platform/dialog.h"

// Stub until native dialogs land: no dialog object exists, so messages go to the console.
bool Dialog_Exists() { return false; }
void Dialog_ShowMessage(const char*) {}
