// Building and showing the report of a runtime error: its context (action,
// event and object, time-line moment or room creation code), the compiled-code
// call stack, raising it as a script exception or showing it as fatal.
#pragma once

#include <cstdint>

#include "runtime/platform/console.h"
#include "runtime/platform/dialog.h"

// A console that collects text in memory (memory-manager block, owned).
class TErrStreamConsole : public tagIConsole {
 public:
  TErrStreamConsole();
  ~TErrStreamConsole() override;
  TErrStreamConsole(const TErrStreamConsole&) = delete;
  TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;
  bool IsAvailable() override { return true; }
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

  const char* Text() const { return m_text != nullptr ? m_text : ""; }

  uint32_t m_capacity;
  char* m_text;
};

// Builds the report of a message and raises it (QkKwLException) or shows it.
void Code_ReportError(const char* message);
// Shows a report as fatal: dialog (unless headless), console line, error_last,
// error_occurred, abort flag, game end at the end of the frame, audio shut down.
void Code_ShowError(const char* text);
// Lays the text out for the error dialog (underscore header, CR LF line ends,
// tabs as seven blanks) and shows it, or hands it to a connected debugger.
void Code_ErrorDialog(const char* text);
// The error form that Code_ErrorDialog fills (its text stays until the next error).
extern ErrorForm g_ErrorForm;

// Line of a code position in a source text with "#line" directives: the line
// number and, when a directive named one, a memory-manager copy of the file name
// (else null). Tables are built once per text and cached by its address.
bool VM_FindSourceLine(const char* source, int32_t position, int32_t* line, char** fileName);
// The text of the line holding the position (up to its end, at most 254 bytes).
void VM_CopySourceLine(const char* source, int32_t position, char* out, size_t size);
