// Conversions of sprite frame bitmaps: keying out the background colour,
// softening cut-out edges, nearest-pixel resizing, opaque bounds and the
// alpha transfer of sprite_set_alpha_from_sprite.
#pragma once

#include <cstdint>

#include "runtime/sprite/sprite.h"

// A bitmap of the RGBA bytes (rows from the top).
SpriteBitmap SpriteBitmap_FromRGBA(const uint8_t* rgba, int32_t width, int32_t height);
// The rectangle (x, y, width, height) of the source; empty when it does not fit.
SpriteBitmap SpriteBitmap_Cut(const SpriteBitmap& source, int32_t x, int32_t y, int32_t width, int32_t height);
// With keepAlpha the pixels stay as they are; otherwise every alpha becomes 255,
// then the background is keyed out (removeBack) and the edges softened (smooth).
void SpriteBitmap_Convert(SpriteBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha);
// The colour of the bottom-left pixel becomes transparent; transparent pixels
// take the colour of an opaque neighbour so filtering does not bleed the key in.
void SpriteBitmap_RemoveBackground(SpriteBitmap* bitmap);
// Every transparent pixel takes 32 of alpha from each neighbour that has it.
void SpriteBitmap_Soften(SpriteBitmap* bitmap);
// Nearest-pixel resize; nothing without pixels or when the size is the same.
void SpriteBitmap_Resize(SpriteBitmap* bitmap, int32_t width, int32_t height);
// Left, top, right, bottom of the pixels with a non-zero alpha; all 0 when none.
void SpriteBitmap_OpaqueBounds(const SpriteBitmap& bitmap, float out[4]);
// Over the common area each alpha becomes the smaller of itself and the mean of
// the mask pixel's red, green and blue.
void SpriteBitmap_ApplyAlphaMask(SpriteBitmap* bitmap, const SpriteBitmap& mask);
