// The engine's own packed page formats. A qoif page is a 12-byte header (magic
// "fioq", u16 width, u16 height, a word not read) and a chunk stream: index,
// short and long runs, three sizes of colour difference and literals, with a
// 64-entry table of recent pixels. A qoz2 page is a 12-byte header (magic "2zoq",
// u16 width, u16 height, u32 unpacked size) over a bzip2 stream whose bytes are a
// whole qoif page.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kQoifHeaderSize = 12;

// Width and height from the header of either form; false for other data or a zero side.
bool QOIF_ReadHeader(const void* data, size_t length, int32_t* width, int32_t* height);

// Decodes a qoif or qoz2 page; pixels (free with QOIF_FreePixels) or null with
// width and height -1 and the reason on the console.
uint8_t* ReadQOIF(const void* data, size_t length, int32_t* width, int32_t* height);
void QOIF_FreePixels(uint8_t* pixels);

// Decodes a chunk stream into `pixelCount` RGBA pixels at `out`. False when the
// stream ends before every pixel was emitted (nothing is read past `length`).
bool QOIF_DecodeStream(const uint8_t* stream, size_t length, uint8_t* out, uint32_t pixelCount);
