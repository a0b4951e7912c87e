// Memory figures shown by the debug overlay. Stub until the overlay lands.
#pragma once

#include <cstdint>

// Bytes of the game data block (its size + 128), recorded when the file is read.
extern int64_t g_DebugOverlayGameDataBytes;
