/*
 * Formats printf-style messages into 1024-byte stack buffers and passes them on as script errors,
 * warnings or plain console text. An error sets g_CodeErrorFlag first, then ends there while
 * g_CodeErrorSwallow is on, or goes to Code_ReportError. Warnings go to the console unless
 * g_WarningsAreErrors turns them into errors. The readiness of the variable tables is kept here
 * too.
 */
#include "runtime/script/code_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "runtime/platform/console.h"
#include "runtime/script/call_stack.h"
#include "runtime/script/error_report.h"
#include "runtime/script/vm_frame.h"

bool g_CodeErrorSwallow = false;
bool g_CodeErrorFlag = false;
bool g_CodeErrorAbort = false;
bool g_ErrorOccurred = false;
RefString* g_ErrorLast = nullptr;
bool g_WarningsAreErrors = false;
int32_t g_CurrentAction = 0;

namespace {
bool g_VariableTablesReady = false;
constexpr size_t kMessageSize = 1024;
}  // namespace

namespace {

// A null format reads as empty.
void FormatMessage(char (&message)[kMessageSize], const char* format, va_list args) {
  if (format == nullptr) {
    message[0] = '\0';
    return;
  }
  // Longer text is cut to 1023 characters and the terminator.
  std::vsnprintf(message, sizeof message, format, args);
}

}  // namespace

void Code_SetVariableTablesReady(bool ready) { g_VariableTablesReady = ready; }
bool Code_VariableTablesReady() { return g_VariableTablesReady; }

void Code_Error(const char* format, ...) {
  if (g_CodeErrorSwallow) {
    g_CodeErrorFlag = true;
    return;
  }
  g_CodeErrorFlag = true;
  char message[kMessageSize];
  va_list args;
  va_start(args, format);
  FormatMessage(message, format, args);
  va_end(args);
  if (!g_CodeErrorSwallow) Code_ReportError(message);
}

void Code_ErrorText(const char* text) {
  if (g_CodeErrorSwallow) {
    g_CodeErrorFlag = true;
    return;
  }
  g_CodeErrorFlag = true;
  char message[kMessageSize];
  std::snprintf(message, sizeof message, "%s", text != nullptr ? text : "");
  Code_ReportError(message);
}

void Code_FatalError(VMExec* frame, const char* format, ...) {
  g_CodeErrorFlag = true;
  // While errors are swallowed the process lives on and only the frame is handed to VM_LeaveCode;
  // otherwise the process exits even when the report returns.
  if (g_CodeErrorSwallow) {
    VM_LeaveCode(frame);
    return;
  }
  char message[kMessageSize];
  va_list args;
  va_start(args, format);
  FormatMessage(message, format, args);
  va_end(args);
  if (!g_CodeErrorSwallow) Code_ReportError(message);
  std::exit(-1);
}

void Code_Warning(const char* format, ...) {
  const CompiledFrame* top = CallStack_Top();
  const char* name = top != nullptr && top->name != nullptr ? top->name : "<unknown>";
  // Frames count lines from 0, so a stored 11 prints as 12; 0 means that no compiled frame is
  // active.
  const int line = top != nullptr ? top->line + 1 : 0;
  char message[kMessageSize];
  va_list args;
  va_start(args, format);
  FormatMessage(message, format, args);
  va_end(args);
  if (g_WarningsAreErrors) {
    // The finished message goes on as text, so a percent sign in it is not read as a format again.
    Code_ErrorText(message);
    return;
  }
  g_Console->Output("Warning! - %s(%d) : %s\n", name, line, message);
}

void Code_ExtensionPrint(const char* format, ...) {
  char message[kMessageSize];
  va_list args;
  va_start(args, format);
  FormatMessage(message, format, args);
  va_end(args);
  g_Console->Output("%s", message);
}
