// Object definitions chunk reader. Stub until object definitions land: the chunk is read past.
#pragma once

#include <cstdint>

bool OBJT_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
// Empties the object definitions (a fresh id hash table of 512 buckets).
void Object_ResetTable();
