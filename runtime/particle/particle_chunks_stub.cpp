#include "runtime/particle/particle_chunks_stub.h"

#include "runtime/platform/console.h"

// Stubs: the owning area reads these chunks when it lands.
bool PSYS_Load(const uint8_t *, uint32_t length, const uint8_t *) {
  g_DebugConsole->Output("PSYS_Load: %u bytes read past (not built yet)\n",
                         length);
  return true;
}
bool PSEM_Load(const uint8_t *, uint32_t length, const uint8_t *) {
  g_DebugConsole->Output("PSEM_Load: %u bytes read past (not built yet)\n",
                         length);
  return true;
}
// Stub: particles bind their shapes when they land.
void ParticleShapes_Bind() {}
