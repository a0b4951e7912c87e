// Test helper: the texts of the asynchronous message boxes still waiting in the
// request queue (without dialogs none is ever answered), oldest first; and a
// console that notes, at each line, which of them were waiting.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/input/async_queue.h"
#include "runtime/input/input_query.h"
#include "runtime/platform/console.h"

namespace testsupport {

inline std::vector<std::string> PendingMessages() {
  std::vector<std::string> texts;
  // Request ids count up from the start of the game, so their order is the
  // order of the requests.
  for (int32_t id = 0; id < g_AsyncNextRequestId; ++id) {
    Http_WithQueued(
        id,
        [](HTTP_REQ_CONTEXT* entry, void* out) {
          const auto* dialog = dynamic_cast<const DIALOG_REQ_CONTEXT*>(entry);
          if (dialog != nullptr && dialog->kind == kDialogMessage) {
            static_cast<std::vector<std::string>*>(out)->push_back(dialog->second != nullptr ? dialog->second : "");
          }
        },
        &texts);
  }
  return texts;
}

// The pending messages that hold `part` (a file's name, say).
inline std::vector<std::string> PendingMessagesWith(const std::string& part) {
  std::vector<std::string> found;
  for (const std::string& text : PendingMessages())
    if (text.find(part) != std::string::npos) found.push_back(text);
  return found;
}

// Passes every line on to the console it replaces, noting with each the
// messages then waiting.
class ConsoleBesideMessages : public tagIConsole {
 public:
  struct Line {
    std::string text;
    std::vector<std::string> waiting;
  };
  ConsoleBesideMessages() : m_previous(g_Console) { g_Console = this; }
  ~ConsoleBesideMessages() override { g_Console = m_previous; }
  ConsoleBesideMessages(const ConsoleBesideMessages&) = delete;
  ConsoleBesideMessages& operator=(const ConsoleBesideMessages&) = delete;

  bool IsAvailable() override { return true; }
  void Output(const char* format, ...) override {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    lines.push_back({buffer, PendingMessages()});
    if (m_previous != nullptr) m_previous->Output("%s", buffer);
  }

  std::vector<Line> lines;

 private:
  tagIConsole* m_previous;
};

}  // namespace testsupport
