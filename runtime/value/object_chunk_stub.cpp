#include "runtime/value/object_chunk_stub.h"

#include "runtime/platform/console.h"

// Stubs: the owning area reads these chunks when it lands.
bool OBJT_Load(const uint8_t*, uint32_t length, const uint8_t*) {
  g_DebugConsole->Output("OBJT_Load: %u bytes read past (not built yet)\n", length);
  return true;
}
// Stub: there are no object definitions yet.
void Object_ResetTable() {}
