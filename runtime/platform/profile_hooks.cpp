/*
 * Holds the shared profiler switch and hook pointers, all initially off.
 */
#include "runtime/platform/profile_hooks.h"

bool g_ProfilerActive = false;
void (*g_ProfilerPushHook)(int32_t, int32_t) = nullptr;
void (*g_ProfilerPopHook)() = nullptr;
