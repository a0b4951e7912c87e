#include "runtime/debug/debug_overlay_stub.h"

uint32_t g_DebugOverlayFlags[2] = {0, 0};

// Stub until the profiler lands: there is nothing to dump.
void Profiler_DumpReport() {}
