#include "runtime/run/room_chunks_stub.h"

#include "runtime/platform/console.h"

// Stub: the language chunk's area reads it when it lands.
bool LANG_Load(const uint8_t*, uint32_t length, const uint8_t*) {
  g_DebugConsole->Output("LANG_Load: %u bytes read past (not built yet)\n", length);
  return true;
}
