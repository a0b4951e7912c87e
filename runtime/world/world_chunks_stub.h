// Background chunk reader. Stub until backgrounds land: the chunk is read past.
#pragma once

#include <cstdint>

bool BGND_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
// Empties the background table before a load.
void Background_ResetTable();
