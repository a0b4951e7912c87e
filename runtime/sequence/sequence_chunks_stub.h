// Sequence and animation-curve chunk readers. Stubs until sequences land: the chunks are read past.
#pragma once

#include <cstdint>

bool SEQN_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
bool ACRV_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
