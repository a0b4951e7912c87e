// MurmurHash3, x86 32-bit variant, for the name-keyed hash maps. The maps use
// seed 0 and keep the low 31 bits of the result (kMurmurNameMask).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kMurmurNameMask = 0x7FFFFFFFu;

uint32_t Hash_MurmurHash3(const void* bytes, size_t length, uint32_t seed);
