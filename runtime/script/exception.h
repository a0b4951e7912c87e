// Script exceptions: any thrown value travels as a QkKwLException (one RValue);
// runtime errors are thrown as a struct describing the error. What no script
// catch takes ends in Code_HandleUnhandledException, which runs the game's
// handler (exception_unhandled_handler) or shows a fatal report, shuts down and
// exits.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

class CInstance;

// The native exception object: exactly the thrown value. Copying copies the
// value with a counted reference; there is no destructor, so the carried
// reference is not released when the exception object is discarded.
struct QkKwLException {
  RValue value;
  explicit QkKwLException(const RValue& v) { RValue_CopyNew(&value, &v); }
  QkKwLException(const QkKwLException& other) { RValue_CopyNew(&value, &other.value); }
  QkKwLException& operator=(const QkKwLException&) = delete;
};
static_assert(sizeof(QkKwLException) == 16, "the exception object is one value");

// out (released first) becomes the error struct of a runtime error: class
// "QkKwLException", a fresh prototype with its own toString, and the members
// "message", "longMessage", "script", "line" (real) and "stacktrace" (array of
// the entries, innermost first). Each entry string is freed after it is copied.
void ScriptException_BuildValue(RValue* out, const char* message, const char* longMessage, const char* script,
                                int32_t line, char** entries, int32_t count);

// Never returns: runs the game's handler, or writes the JSON form ("-jsonErrors"),
// or shows the fatal report; then shuts down and exits with the status.
[[noreturn]] void Code_HandleUnhandledException(const RValue* value);

// The value a compiled catch takes.
inline RValue* Code_GetCaughtValue(QkKwLException& caught) { return &caught.value; }

// Throws a value as script code's throw does. When a try statement of running
// interpreted code can take it, the value travels as it is. Otherwise an error
// struct is thrown as a QkKwLException; any other value raises "Unable to find a
// handler for exception %s\n" over its string form; a value without a string
// form raises nothing and the call returns.
void Exception_Throw(const RValue* value);
// Makes a ReferenceError object with the message and throws it as above.
void ThrowReferenceError(const char* message);

// The installed unhandled-exception handler (undefined when none).
const RValue* Exception_GetUnhandledHandler();
// The status main returns; set before the last-chance shutdown.
extern int32_t g_ExitStatus;
// The last-chance shutdown, installed by the start-up layer (null: none).
extern void (*g_UnhandledExceptionShutdown)();

// Builtins.
void F_ExceptionUnhandledHandler(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Throw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Registers exception_unhandled_handler, @@throw@@ and the try builtins of
// interpreted code.
void Exception_RegisterBuiltins();
