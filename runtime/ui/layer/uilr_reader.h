// The UILR chunk of the game data: every top-level layer record becomes a UI
// layer in the registry. The chunk is untrusted: counts, offsets, strings and
// the shape of the tree are checked, and a damaged record is reported on the
// console and skipped, never followed.
#pragma once

#include <cstddef>
#include <cstdint>

// chunk and length: the body after the chunk header; block: the whole game data
// (offsets count from its first byte). Always true: damage is skipped, not fatal.
bool UILR_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize);
// Reads the kept chunk again (game restart, after the old layers are gone).
void UILR_Reload();
// Forgets the kept chunk (the game data is going away).
void UILR_Forget();
