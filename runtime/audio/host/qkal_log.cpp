/*
 * Formats messages either into a stack buffer for the logger or into one process-wide buffer that
 * holds only the latest error.
 */
#include "runtime/audio/host/qkal_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/audio/host/qkal_host.h"

namespace {
char g_LastError[1024];
}

void QkAL_Log(int level, const char* format, ...) {
  const QkALLoggerFunctions* logger = QkALHost_Logger();
  if (!logger) return;
  char text[1024];
  std::memset(text, 0, sizeof text);
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  logger->log(level, text);
}

QkALResult QkAL_SetLastError(QkALResult code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_LastError, sizeof g_LastError, format, args);
  va_end(args);
  return code;
}

// Returns the live buffer, which the next QkAL_SetLastError overwrites, so copy the text to keep
// it.
const char* QkAL_GetLastError() { return g_LastError; }
