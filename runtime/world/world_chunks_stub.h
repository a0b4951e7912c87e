// World chunk readers (backgrounds, paths, time lines). Stubs until the world builtins land: the chunks are read past.
#pragma once

#include <cstdint>

bool BGND_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
bool PATH_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
bool TMLN_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
// Resets the background, path and time-line tables before a load.
void World_ResetAssetTables();
