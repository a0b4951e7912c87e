/*
 * Placeholder loaders that leave the chunk and image pointers unread, print the given length to
 * the debug console and return true, so a caller testing the result sees success.
 */
#include "runtime/audio/audio_chunks_stub.h"

#include "runtime/platform/console.h"

// Stubs: the owning area reads these chunks when it lands.
bool SOND_Load(const uint8_t*, uint32_t length, const uint8_t*) {
  g_DebugConsole->Output("SOND_Load: %u bytes read past (not built yet)\n", length);
  return true;
}
bool AGRP_Load(const uint8_t*, uint32_t length, const uint8_t*) {
  g_DebugConsole->Output("AGRP_Load: %u bytes read past (not built yet)\n", length);
  return true;
}
bool AUDO_Load(const uint8_t*, uint32_t length, const uint8_t*) {
  g_DebugConsole->Output("AUDO_Load: %u bytes read past (not built yet)\n", length);
  return true;
}
