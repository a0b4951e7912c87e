// Reducing an RGBA frame to 256 colours for GIF capture: the fixed 3-3-2
// palette, and a self-organising (NeuQuant) network trained on the frame.
#pragma once

#include <cstdint>
#include <vector>

struct GifPaletteEntry {
  uint8_t red, green, blue;
};

// The fixed palette: index r * 32 + g * 4 + b (r, g in 0..7, b in 0..3).
GifPaletteEntry GifFixedPaletteColour(int32_t index);
uint8_t GifFixedPaletteIndex(uint8_t red, uint8_t green, uint8_t blue);

// A trained palette and its index of every pixel.
struct GifQuantised {
  GifPaletteEntry palette[256];
  std::vector<uint8_t> indices;
};

// Trains a network on `pixelCount` RGBA pixels (alpha ignored) sampling every
// `samplingFactor`-th pixel, and maps every pixel to the nearest palette entry.
// Needs at least 503 pixels (the largest sampling step); false otherwise.
bool Gif_Quantise(const uint8_t* rgba, int32_t pixelCount, int32_t samplingFactor, GifQuantised* out);

// Fewer pixels than this cannot be stepped through by the sampler.
constexpr int32_t kGifMinQuantisedPixels = 503;
