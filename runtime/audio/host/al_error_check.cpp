/*
 * Fetches the AL error code once, logs it at level 2 only when it is not 0, and returns it either
 * way.
 */
#include "runtime/audio/host/al_error_check.h"

#include "runtime/audio/al/al_error.h"
#include "runtime/audio/host/qkal_log.h"

int32_t Audio_CheckALError(const char* action, const char* file, const char* function, int line) {
  int32_t code = qkalGetError();
  if (code != 0)
    QkAL_Log(2, "OpenAL Error: %d (%s)\n    After: %s\n    In file: %s\n    In function: %s\n    On line: %d\n", code,
             qkalGetString(code), action, file, function, line);
  return code;
}
