// Integer-to-text in any base and the next power of two.
#pragma once

#include <cstdint>

// Room for the longest result: 32 binary digits, a sign and the NUL.
constexpr int kIntToStringBufferSize = 34;

// Writes value in base 2..36 (small letters for digits above 9) into buffer, which
// must hold kIntToStringBufferSize bytes; any other base writes "". Returns buffer.
char* Support_IntToString(int32_t value, char* buffer, int base);

// The smallest power of two >= n; 0 for 0, and 0 when no 32-bit power of two is
// large enough (n above 0x80000000).
uint32_t Support_NextPowerOfTwo(uint32_t n);
