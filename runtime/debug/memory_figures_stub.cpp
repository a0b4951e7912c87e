#include "runtime/debug/memory_figures_stub.h"

// Stub: the overlay reads it when it lands.
int64_t g_DebugOverlayGameDataBytes = 0;
