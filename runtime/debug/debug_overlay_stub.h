// Debug overlay settings written by the command line (stubs until the overlay lands).
#pragma once

#include <cstdint>

// [0] the overlay flags, [1] the collapsed-window flags; 0x40000002 opens the overlay.
extern uint32_t g_DebugOverlayFlags[2];

// Writes the profile dump when "-profiledump" asked for one.
void Profiler_DumpReport();
