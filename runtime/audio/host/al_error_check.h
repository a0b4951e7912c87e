// The check that follows every call of the library into the software audio layer:
// a pending AL error is taken, logged with where it happened, and returned. It
// never changes the caller's result.
#pragma once

#include <cstdint>
#include <source_location>

int32_t Audio_CheckALError(const char* action, const char* file, const char* function, int line);

// The same, with the caller's line.
inline int32_t Audio_CheckALStep(const char* action, const char* file, const char* function,
                                 std::source_location where = std::source_location::current()) {
  return Audio_CheckALError(action, file, function, int(where.line()));
}
