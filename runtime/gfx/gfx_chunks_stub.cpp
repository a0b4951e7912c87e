#include "runtime/gfx/gfx_chunks_stub.h"

#include "runtime/platform/console.h"

// Stubs: the graphics, sprite and font areas read these chunks when they land.
namespace {
bool ReadPast(const char* reader, uint32_t length) {
  g_DebugConsole->Output("%s: %u bytes read past (not built yet)\n", reader, length);
  return true;
}
}  // namespace

bool FEDS_Load(const uint8_t*, uint32_t length, const uint8_t*) { return ReadPast("FEDS_Load", length); }
