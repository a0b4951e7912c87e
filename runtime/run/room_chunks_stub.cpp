#include "runtime/run/room_chunks_stub.h"

#include "runtime/platform/console.h"

// Stubs: the owning area reads these chunks when it lands.
bool ROOM_Load(const uint8_t*, uint32_t length, const uint8_t*) {
  g_DebugConsole->Output("ROOM_Load: %u bytes read past (not built yet)\n", length);
  return true;
}
bool LANG_Load(const uint8_t*, uint32_t length, const uint8_t*) {
  g_DebugConsole->Output("LANG_Load: %u bytes read past (not built yet)\n", length);
  return true;
}
// Stubs: there are no room tables or cameras yet.
void Room_ResetTable() {}
void Camera_ResetCurrent() {}
