#include "runtime/platform/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/platform/dialog.h"

ConsoleFileSetting g_OutputFile;
ConsoleFileSetting g_DebugOutputFile;
ConsoleLogHook g_ConsoleLogHook = nullptr;

namespace {
// Both consoles live for the whole process; the debug console is switched to a
// writing console in place, so its address never changes.
TConsole s_mainConsole(true);
DummyConsole s_dummyConsole;
TConsole s_debugWritingConsole(true);
}  // namespace

tagIConsole* g_Console = &s_mainConsole;
tagIConsole* g_DebugConsole = &s_dummyConsole;

void Console_EnableDebugOutput() { g_DebugConsole = &s_debugWritingConsole; }

size_t Console_FoldLineEnds(const char* in, char* out) {
  size_t n = 0;
  for (size_t i = 0; in[i] != '\0'; ++i) {
    char c = in[i];
    char next = in[i + 1];
    if ((c == '\r' && next == '\n') || (c == '\n' && next == '\r')) {
      out[n++] = '\n';
      ++i;
    } else {
      out[n++] = c;
    }
  }
  out[n] = '\0';
  return n;
}

void TConsole::Output(const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);

  if (g_ConsoleLogHook != nullptr) g_ConsoleLogHook(text);

  // Opened and closed per call so the file is complete at any moment.
  const ConsoleFileSetting& file = m_debugFlag ? g_DebugOutputFile : g_OutputFile;
  if (file.on) {
    if (FILE* f = std::fopen(file.path.c_str(), "a+")) {
      std::fputs(text, f);
      std::fclose(f);
    }
  }

  char folded[4096];
  Console_FoldLineEnds(text, folded);
  std::fputs(folded, stdout);
  std::fflush(stdout);
}

void ShowMessage(const char* text) {
  if (Dialog_Exists()) {
    Dialog_ShowMessage(text);
    return;
  }
  g_Console->Output("ShowMessage: %s\n", text);
}

void ShowMessage(const char* title, const char* text) {
  if (Dialog_Exists()) {
    Dialog_ShowMessage(title, text, nullptr, nullptr, true);
    return;
  }
  g_Console->Output("ShowMessage: %s\n", text);
}
