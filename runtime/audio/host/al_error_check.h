// The check that follows every call of the library into the software audio layer:
// a pending AL error is taken, logged with where it happened, and returned. It
// never changes the caller's result.
#pragma once

#include <cstdint>

int32_t Audio_CheckALError(const char* action, const char* file, const char* function, int line);

// The same, with the caller's line. (The builtin rather than std::source_location:
// clang's builds over this standard library lack the latter.)
inline int32_t Audio_CheckALStep(const char* action, const char* file, const char* function,
                                 int line = __builtin_LINE()) {
  return Audio_CheckALError(action, file, function, line);
}
