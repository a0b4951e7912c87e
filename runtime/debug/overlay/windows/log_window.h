// The "Log" window, the overlay's console: everything the engine prints, and a
// command line on which the player types the name of a builtin, script or
// builtin variable with arguments; the command runs at once and its result is
// printed. The command line keeps a history (up and down arrows) and offers
// completions (tab) in a popup under it.
//
// The log text is one buffer for the process, bounded to OverlayLogMaxBytes
// by dropping whole lines from its front, and touched only under the mutex
// "g_ImGuiTextMutex": the console may print from any thread.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string>

#include "runtime/debug/overlay/debug_window.h"

class LogText;

constexpr int32_t OverlayLogMaxBytes = 10240;

// The console's overlay output: appends a text to the log (any thread).
void KwLogWindow_AppendText(const char* text);
// A copy of the log text (tests and the overlay's picture).
std::string KwLogWindow_Text();
void KwLogWindow_ClearText();

class KwLogWindow : public KwDebugWindowBase {
 public:
  KwLogWindow();
  ~KwLogWindow();
  void Draw() override;
  // Runs one command line split into its arguments (the first names the command).
  static void RunCommand(int32_t count, char** arguments);
  // Rebuilds the completion candidates for the word before the cursor.
  void Search(const char* line, int32_t cursor);
  // The command line's callback (completion, history, the chosen candidate).
  static int InputCallback(ImGuiInputTextCallbackData* data);

  bool scrollToBottom = true;
  bool refocus = true;
  char input[1024] = {};
  bool scrollToSelected = false;
  bool popupOpen = false;
  int32_t chosen = -1;
  int32_t highlighted = -1;
  int32_t lastWordLength = -1;
  ImVector<const char*> candidates;
  LogText* historyFirst = nullptr;  // oldest first
  LogText* historyLast = nullptr;
  LogText* historyCursor = nullptr;
  bool focused = false;
  bool popupFocused = false;

 private:
  void Enter();
  void ClosePopup();
  void DrawPopup(const ImVec2& at, const ImVec2& size);
  bool copyRequested_ = false;
};

// The command line's arguments: whitespace separates them except inside
// double quotes (which stay in the argument); each is terminated in place.
// Returns the count; *arguments is a memory-manager array (freed by the
// caller with MemoryManager::Free), null when there are none.
int32_t Console_SplitArguments(char* line, char*** arguments);
