// Stub until the library's tick lands: the steady-clock time of the latest tick,
// which sources take as their start time. Until then it is set by whoever ticks.
#pragma once

#include <cstdint>

int64_t Audio_GetLastTickTime();
void Audio_SetLastTickTime(int64_t nanoseconds);
