/*
 * Supplies one shared slot-to-source table, empty at first, and a constant listener mask.
 */
#include "runtime/audio/engine/audio_noise_stub.h"

std::vector<int32_t>& Audio_SourceIdTable() {
  static std::vector<int32_t> table;
  return table;
}

int32_t Audio_GetGlobalListenerMask() { return 1; }
