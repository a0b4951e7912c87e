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

// Receives a decoded image a band of rows at a time, in order, once each.
class PNG_BandSink {
 public:
  virtual ~PNG_BandSink() = default;
  // Before the first band, once the header is read.
  virtual void Begin(int32_t width, int32_t height) = 0;
  // Rows [y0, y0 + count) as 32-bit RGBA, `rgba` the first.
  virtual void Rows(const uint8_t* rgba, int32_t y0, int32_t count) = 0;
};
// Decodes to 32-bit RGBA as PNG_Decode does (at the full size) without holding
// the whole image: `bandRows` rows at a time (an interlaced image in one band).
// False, after the same console lines, when the data is damaged; the sink may
// have had bands by then.
bool PNG_DecodeBands(const void* bytes, size_t length, int32_t bandRows, PNG_BandSink& sink);
// The decoder keeps nothing between calls, so there is nothing to free.
void PNG_FreeDecoder();
