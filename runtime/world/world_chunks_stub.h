// Background chunk reader. Stub until tilesets land: only what tilemap drawing,
// animation and collision read is kept.
#pragma once

#include <cstdint>

bool BGND_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
