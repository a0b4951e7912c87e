#include "runtime/sequence/sequence_chunks_stub.h"

#include "runtime/platform/console.h"

// Stubs: the owning area reads these chunks when it lands.
bool SEQN_Load(const uint8_t*, uint32_t length, const uint8_t*) {
  g_DebugConsole->Output("SEQN_Load: %u bytes read past (not built yet)\n", length);
  return true;
}
bool ACRV_Load(const uint8_t*, uint32_t length, const uint8_t*) {
  g_DebugConsole->Output("ACRV_Load: %u bytes read past (not built yet)\n", length);
  return true;
}
