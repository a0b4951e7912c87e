// The particle chunks of the game data: PSEM (emitter assets, each with its
// own particle type) and PSYS (particle-system assets). The data is untrusted:
// every offset, count and field is checked against the chunk, a damaged record
// is left out (an empty entry) and reported once, and the load goes on.
#pragma once

#include <cstddef>
#include <cstdint>

bool PSEM_Load(const uint8_t *chunk, uint32_t length, const uint8_t *block, size_t blockSize);
bool PSYS_Load(const uint8_t *chunk, uint32_t length, const uint8_t *block, size_t blockSize);
