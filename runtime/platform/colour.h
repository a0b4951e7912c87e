// Engine colours are 0x00BBGGRR: red in the low byte, blue in bits 16..23.
// Hue, saturation and value run 0..255 (hue 255 = 360 degrees).
#pragma once

#include <cstdint>

void Colour_ToHSV(uint32_t colour, float* hue, float* saturation, float* value);
uint32_t Colour_HSVToRGB(double hue, double saturation, double value);
void Colour_ClampHSV(double* hue, double* saturation, double* value);
// Each channel moves from a towards b by `amount` (0 gives a, 1 gives b).
uint32_t Colour_Merge(uint32_t a, uint32_t b, double amount);
uint32_t Colour_Multiply(uint32_t a, uint32_t b);
uint32_t Colour_Make(uint8_t high, uint8_t middle, uint8_t low);
// (p[0] << 16) | (p[1] << 8) | p[2]
uint32_t Colour_FromByteTriple(const uint8_t* p);
