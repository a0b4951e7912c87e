// JPEG images in memory through libjpeg: the size from the first frame header,
// and decoding to 32-bit RGBA (grey and RGB get alpha 255; four components are
// taken as they are). Data that ends early is an error, not grey rows.
#pragma once

#include <cstddef>
#include <cstdint>

bool JPEG_ReadHeader(const void* data, size_t length, int32_t* width, int32_t* height);
// Pixels (free with JPEG_FreePixels) or null with width and height -1 and the
// reason on the console.
uint8_t* ReadJPEG(const void* data, size_t length, int32_t* width, int32_t* height);
void JPEG_FreePixels(uint8_t* pixels);
