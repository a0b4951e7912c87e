// PNG images in memory: the header size and decoding to 32-bit RGBA (bytes R, G,
// B, A, rows top to bottom). Damaged data gives a console line and null.
#pragma once

#include <cstddef>
#include <cstdint>

// True when the bytes start with the PNG signature.
bool PNG_IsPNG(const void* bytes, size_t length);
// Width and height from the IHDR chunk; false when the header is not readable.
bool PNG_ReadHeader(const void* bytes, size_t length, int32_t* width, int32_t* height);
// Decoded pixels from the memory manager (free with PNG_FreePixels), or null with
// width and height -1. With `halve` set the image is reduced by the texture scale.
uint8_t* PNG_Decode(const void* bytes, size_t length, int32_t* width, int32_t* height, int32_t halve);
void PNG_FreePixels(uint8_t* pixels);
// The decoder keeps nothing between calls, so there is nothing to free.
void PNG_FreeDecoder();
