// Called around every modal dialog a script opens (show_message, show_question,
// get_string, get_integer): the main thread is blocked in between, so a service
// that must keep answering (the debugger link) runs its own thread meanwhile.
#pragma once

struct ModalDialogHooks {
  void (*begin)() = nullptr;
  void (*end)() = nullptr;
};
extern ModalDialogHooks g_ModalDialogHooks;

// Declared here for the dialogs; their bodies are above, in the debugger link
// and the run loop. Whether a debugger is connected, and a timeline event for it
// unless the game was built without debugging.
bool Debug_IsConnected();
void Run_DebuggerEvent(const char* text);

// Runs the hooks around a scope.
class ModalDialogScope {
 public:
  ModalDialogScope() {
    if (g_ModalDialogHooks.begin != nullptr) g_ModalDialogHooks.begin();
  }
  ~ModalDialogScope() {
    if (g_ModalDialogHooks.end != nullptr) g_ModalDialogHooks.end();
  }
  ModalDialogScope(const ModalDialogScope&) = delete;
  ModalDialogScope& operator=(const ModalDialogScope&) = delete;
};
