/*
 * Answers dialog requests without showing a dialog: asynchronous calls drop their arguments and
 * modal ones return at once, after a console notice that is printed only once between them.
 */
#include "runtime/platform/dialog_requests_stub.h"

#include "runtime/platform/console.h"

namespace {
void SayNotShown() {
  static bool said = false;
  if (said) return;
  said = true;
  g_Console->Output("Dialogs are not built yet: the dialog is not shown\n");
}
}  // namespace

// Stubs until the native dialogs land.
void Dialog_InputAsync(int, const char*, const char*, const char*) { SayNotShown(); }
void Dialog_QuestionAsync(int, const char*, const char*) { SayNotShown(); }
void Dialog_MessageAsync(int, const char*, const char*) { SayNotShown(); }
void Dialog_LoginAsync(int, const char*, const char*) { SayNotShown(); }

int Dialog_QuestionModal(const char*, const char*) {
  SayNotShown();
  return 0;
}

std::string Dialog_InputModal(const char*, const char*, const char* defaultText) {
  SayNotShown();
  // Null becomes empty text, since a std::string cannot be built from a null pointer.
  return defaultText != nullptr ? defaultText : "";
}
