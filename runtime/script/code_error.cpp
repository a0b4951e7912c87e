#include "runtime/script/code_error.h"

#include <cstdarg>
#include <cstdio>

// Stub until the script runtime's error reports land: prints the message and
// returns instead of raising it as a script exception.
void Code_Error(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  std::fprintf(stderr, "%s", message);
}
