// Raising script runtime errors and warnings, and the process-wide error state.
//
// On the main thread, once the variable tables exist, an error is raised as a
// script exception (QkKwLException carrying the error struct) that script code
// can catch; otherwise it is shown at once (console line, dialog) and ends the
// game at the end of the frame.
#pragma once

#include <cstdint>

struct RefString;
struct VMExec;

// Raises a runtime error with a printf-style message (at most 1023 characters).
// Returns only while errors are swallowed or when the error was shown.
void Code_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The one-argument form: the text is the message, not formatted again.
void Code_ErrorText(const char* text);
// The interpreter's error: as Code_Error, but a shown (not raised) report ends
// the process with status -1. While swallowing, the frame leaves its code.
void Code_FatalError(VMExec* frame, const char* format, ...) __attribute__((format(printf, 2, 3)));
// "Warning! - %s(%d) : %s\n" on the runner console, or an error when warnings
// are errors.
void Code_Warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The print entry native extensions get: formatted (1024 bytes) to the runner console.
void Code_ExtensionPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Process-wide error state (main thread only).
extern bool g_CodeErrorSwallow;  // set: Code_Error only sets the error flag
extern bool g_CodeErrorFlag;     // set by every raised error; cleared per code-unit run
extern bool g_CodeErrorAbort;    // set once an error was shown; cleared by the restart
extern bool g_ErrorOccurred;     // the builtin variable error_occurred
extern RefString* g_ErrorLast;   // the builtin variable error_last (one counted reference)
extern bool g_WarningsAreErrors; // debug_event "ErrorOnWarning"
extern int32_t g_CurrentAction;  // zero-based action index (event_action); always 0 here

// Errors can be raised as exceptions once the variable tables exist: the
// variable-id tables call this when they are created (and with false when freed).
void Code_SetVariableTablesReady(bool ready);
bool Code_VariableTablesReady();

// What probing builtins do around a conversion: save the error and swallow
// flags, swallow, and restore both afterwards.
class CodeErrorSwallowScope {
 public:
  CodeErrorSwallowScope() : m_flag(g_CodeErrorFlag), m_swallow(g_CodeErrorSwallow) { g_CodeErrorSwallow = true; }
  ~CodeErrorSwallowScope() {
    g_CodeErrorFlag = m_flag;
    g_CodeErrorSwallow = m_swallow;
  }
  CodeErrorSwallowScope(const CodeErrorSwallowScope&) = delete;
  CodeErrorSwallowScope& operator=(const CodeErrorSwallowScope&) = delete;

 private:
  bool m_flag;
  bool m_swallow;
};
