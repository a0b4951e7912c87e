/*
 * Formats a line into a 512-byte stack buffer, cutting longer text, and hands it to the installed
 * printer, if there is one.
 */
#include "extensions/quelnet/client/log.h"

#include <cstdarg>
#include <cstdio>

namespace quelnet {
namespace {
PrintFn g_print = nullptr;
}

void Log_SetPrinter(PrintFn print) { g_print = print; }

void Log(const char* format, ...) {
  if (g_print == nullptr) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_print("quelnet: %s\n", line);
}

}  // namespace quelnet
