// Shortest round-trip text of a double, laid out the engine's own way.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the shortest decimal text that reads back as *value (digits 0), or the
// value to `digits` significant digits (digits > 0). Returns a pointer to the
// terminating NUL, or null when the text does not fit in `size` bytes.
char* Double_FormatShortest(char* buffer, const double* value, int32_t digits, size_t size);

// Lays out the digit string [digits, digitsEnd) (no trailing zeros) of the value
// 0.d1...dk x 10^decpt. Returns the end pointer, or null when it does not fit.
char* Double_FormatDigits(char* buffer, const char* digits, const char* digitsEnd, int32_t decpt,
                          bool negative, size_t size);
