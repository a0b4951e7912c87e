// UI layer chunk reader. Stub until UI layers land: the chunk is read past.
#pragma once

#include <cstdint>

bool UILR_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
