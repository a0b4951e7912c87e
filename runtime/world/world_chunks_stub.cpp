#include "runtime/world/world_chunks_stub.h"

#include "runtime/platform/console.h"

// Stubs: the owning area reads these chunks when it lands.
bool BGND_Load(const uint8_t*, uint32_t length, const uint8_t*) {
  g_DebugConsole->Output("BGND_Load: %u bytes read past (not built yet)\n", length);
  return true;
}
// Stub: there is no background table yet.
void Background_ResetTable() {}
