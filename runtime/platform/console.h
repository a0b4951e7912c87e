// Console sinks: every text line the engine prints goes through one of these.
#pragma once

#include <string>

class tagIConsole {
 public:
  virtual ~tagIConsole() = default;
  virtual bool IsAvailable() = 0;
  virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// Discards everything.
class DummyConsole : public tagIConsole {
 public:
  bool IsAvailable() override { return true; }
  void Output(const char*, ...) override {}
};

// Writes to standard output (line ends folded) and appends to the output file that
// its debug flag selects: set, the "-debugoutput" file; clear, the "-output" file.
class TConsole : public tagIConsole {
 public:
  explicit TConsole(bool debug_flag) : m_debugFlag(debug_flag) {}
  bool IsAvailable() override { return true; }
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

 private:
  bool m_debugFlag;
};

// The output file pairs, set by the command-line parser.
struct ConsoleFileSetting {
  bool on = false;
  std::string path;
};
extern ConsoleFileSetting g_OutputFile;       // "-output"
extern ConsoleFileSetting g_DebugOutputFile;  // "-debugoutput"

// The main console and the start-up trace console. The debug console discards
// until Console_EnableDebugOutput switches it to writing (once, never back).
extern tagIConsole* g_Console;
extern tagIConsole* g_DebugConsole;
void Console_EnableDebugOutput();

// Optional hook that receives every formatted text (the debug overlay's log).
using ConsoleLogHook = void (*)(const char* text);
extern ConsoleLogHook g_ConsoleLogHook;

// Folds each "\r\n" and "\n\r" pair into one "\n", scanning left to right.
// Returns the folded length; `out` needs room for strlen(in) + 1 bytes.
size_t Console_FoldLineEnds(const char* in, char* out);

// Shows a message to the user: a dialog once the window exists, else the console.
void ShowMessage(const char* text);
// The same box titled `title` (the interaction builtins' own caption).
void ShowMessage(const char* title, const char* text);
