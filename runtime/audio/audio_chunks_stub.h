// Audio chunk readers. Stubs until the audio front end lands: the chunks are read past.
#pragma once

#include <cstdint>

bool SOND_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
bool AGRP_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
bool AUDO_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
