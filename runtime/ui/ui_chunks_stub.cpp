#include "runtime/ui/ui_chunks_stub.h"

#include "runtime/platform/console.h"

// Stubs: the owning area reads these chunks when it lands.
bool UILR_Load(const uint8_t*, uint32_t length, const uint8_t*) {
  g_DebugConsole->Output("UILR_Load: %u bytes read past (not built yet)\n", length);
  return true;
}
