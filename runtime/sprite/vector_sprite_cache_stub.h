// The cache of rasterised vector-sprite frames and the anti-aliasing switches
// vector-sprite drawing reads. Stub until vector sprites draw: the settings are
// kept and read back, and the cache never holds an entry.
#pragma once

#include <cstdint>

struct VectorSpriteSettings {
  bool swfAntialias = false;
  float swfAntialiasLevel = 1.0f;
  bool svgAntialias = false;
  float svgAntialiasLevel = 1.0f;
  float pruneFraction = 0.01f;  // share of the cache the spare-time pruning frees
  int64_t pruneAge = 1800;      // frames an entry may go unused
};
extern VectorSpriteSettings g_VectorSpriteSettings;

constexpr int32_t kVectorSpriteCacheDefaultLimit = 33554432;

// A changed limit restarts the most-used count; a lower limit below the bytes in
// use evicts from the oldest entry on (each costing its size plus 72 bytes of
// bookkeeping) until the rest fits.
void VectorSpriteCache_SetLimit(int32_t bytes);
int32_t VectorSpriteCache_GetLimit();
int32_t VectorSpriteCache_GetUsed();
int32_t VectorSpriteCache_GetMaxUsed();
// Frames since the oldest entry was last used; -1 when the cache is empty.
int64_t VectorSpriteCache_GetOldestEntryAge();
// Start-up values (a new game, tests).
void VectorSpriteCache_Reset();
