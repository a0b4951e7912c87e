// GIF images in memory through giflib: the first image, placed on the logical
// screen, with the transparent index of its graphics control block; optionally
// the colour of transparent pixels is filled from their opaque neighbours so that
// filtering at cut-out edges does not bleed a wrong colour in.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The logical screen size; false for data too short to hold it.
bool GIF_ReadHeader(const void* data, size_t length, int32_t* width, int32_t* height);
// Pixels (free with GIF_FreePixels) or null with width and height -1 and the
// reason on the console.
uint8_t* ReadGIF(const void* data, size_t length, int32_t* width, int32_t* height, bool fillTransparentEdges);
void GIF_FreePixels(uint8_t* pixels);
// The edge fill on its own: every pixel with alpha 0 takes the mean colour of
// the pixels with alpha above 0 among its eight neighbours and itself.
void GIF_FillTransparentEdges(uint8_t* pixels, int32_t width, int32_t height);
// The same over the pixels with left <= x < right and top <= y < bottom (clipped
// to the picture); the rest is left alone.
void GIF_FillTransparentEdgesIn(uint8_t* pixels, int32_t width, int32_t height, int32_t left, int32_t top,
                                int32_t right, int32_t bottom);
// The pixels the edge fill has looked at, over the process: its work, counted
// for tests.
extern std::atomic<uint64_t> g_GifEdgeFillPixels;
