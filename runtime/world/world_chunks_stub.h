// Background and tag chunk readers. Stubs until backgrounds and asset tags land:
// the chunks are read past.
#pragma once

#include <cstdint>

bool BGND_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
bool TAGS_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
// Empties the background table before a load.
void Background_ResetTable();
